#pragma once

#include <QChar>
#include <QString>
#include <optional>

// The environment that decides where the client keeps its own small files: the user
// folder variables, the temporary folder and the path separator of the platform. Passed
// in rather than read inside, so the folder rules can be checked for any platform.
struct FolderEnvironment
{
    std::optional<QString> localAppData; // LOCALAPPDATA; nullopt when not set
    std::optional<QString> userProfile;  // USERPROFILE
    std::optional<QString> home;         // HOME
    QString tempFolder;
    QChar separator = QLatin1Char('/');

    // The running process's variables and temporary folder, with the platform's separator.
    static FolderEnvironment fromProcess();

    // Joins path parts with the separator.
    QString join(std::initializer_list<QString> parts) const;
};
