#pragma once

#include "backend/folder_environment.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class DeviceChannel;

// The installation's identifier sent with sign-in, resume and live-class authorisation:
// the host's own identifier when it has one, else "DV" and 16 upper-case hexadecimal digits
// kept in the file `device_id` of the client's data folder.

// The identifier; never fails. Without a host identifier it reads the current file, then
// the older locations (copying a valid one over), else makes and stores a new one; when
// the files cannot be used it gives a fresh identifier without storing it.
QCoro::Task<QString> installDeviceId(DeviceChannel &device,
                                     FolderEnvironment environment = FolderEnvironment::fromProcess());

// A freshly made identifier from 8 cryptographically random bytes.
QString newInstallDeviceId();

// True for "DV" followed by 16 upper-case hexadecimal digits.
bool isInstallDeviceId(const QString &text);

// The client's data folder: LOCALAPPDATA\Veltrano, else USERPROFILE\AppData\Local\Veltrano,
// else HOME (USERPROFILE when HOME is not set) \.veltrano_app, else <temp>\veltrano_app.
QString deviceIdFolder(const FolderEnvironment &environment);
QString deviceIdFilePath(const FolderEnvironment &environment);
// Where earlier versions kept the file, in the order they are tried; never the current path.
QStringList olderDeviceIdFiles(const FolderEnvironment &environment);
