#include "app/application_identity.h"

#include "app/build_settings.h"
#include "core/app_version.h"

#include <QGuiApplication>

void setApplicationIdentity()
{
    QGuiApplication::setApplicationName(QStringLiteral("veltrano-student"));
    QGuiApplication::setOrganizationName(QStringLiteral("Veltrano"));
    QGuiApplication::setApplicationVersion(currentVersion);
    // The desktop matches the window to its menu entry (and icon) by this name.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(BuildSettings::desktopFileName));
}
