#pragma once

#include "host/device_host.h"

#include <QPointer>
#include <QWindow>

class RecorderWatch;
class ScreenSaverInhibitor;
class SessionSecretStore;

// The native side of the device channel on Linux desktops.
//
// - enableScreenGuard starts the recorder watch and answers false: no Linux window system
//   lets an application keep its window out of screen captures.
// - the session lives in the system secret store; the data folder and the pictures folder
//   come from XDG.
// - getInstallDeviceId has no handler, so the client keeps its own identifier file.
// - setKeepScreenOn uses the session bus screen saver service; setFullscreen the window
//   given with setWindow; openUrl hands web addresses to the desktop.
// - a recorder that starts or stops becomes onSecurityRisk {type: "screen_record"} or
//   {type: "screen_record_stopped"}.
class LinuxDeviceHost : public DeviceHost
{
    Q_OBJECT
public:
    // Watches the real process list.
    explicit LinuxDeviceHost(QObject *parent = nullptr);
    // Takes ownership of `recorderWatch`.
    explicit LinuxDeviceHost(RecorderWatch *recorderWatch, QObject *parent = nullptr);

    void setWindow(QWindow *window);

    QCoro::Task<DeviceReply> invoke(QString method, QVariantMap arguments) override;

private:
    DeviceReply enableScreenGuard();
    DeviceReply setFullscreen(const QVariantMap &arguments);
    DeviceReply openUrl(const QVariantMap &arguments);
    DeviceReply applicationDataPath() const;
    DeviceReply picturesPath() const;
    DeviceReply documentsPath() const;

    RecorderWatch *m_recorderWatch;
    SessionSecretStore *m_secrets;
    ScreenSaverInhibitor *m_screenSaver;
    QPointer<QWindow> m_window;
};
