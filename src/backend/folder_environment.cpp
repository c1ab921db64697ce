/*
 * Captures the process's folder variables, temporary folder and separator as a plain value that
 * builds paths.
 */
#include "backend/folder_environment.h"

#include <QDir>
#include <QStringList>

namespace {

std::optional<QString> variable(const char *name)
{
    // Keeps a variable set to empty distinct from an unset one.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

FolderEnvironment FolderEnvironment::fromProcess()
{
    FolderEnvironment environment;
    environment.localAppData = variable("LOCALAPPDATA");
    environment.userProfile = variable("USERPROFILE");
    environment.home = variable("HOME");
    // Qt returns this path with forward slashes, so it is converted to match the separator below.
    environment.tempFolder = QDir::toNativeSeparators(QDir::tempPath());
    environment.separator = QDir::separator();
    return environment;
}

QString FolderEnvironment::join(std::initializer_list<QString> parts) const
{
    return QStringList(parts).join(separator);
}
