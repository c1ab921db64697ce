#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class BackendClient;
class Clipboard;
class DeviceChannel;
class DialogService;
class MessageBar;

// The account page's "检查更新" command: compares the current version with the latest one
// and offers the download. Never blocks the client. Owned by the page that runs it, so a
// page that goes away drops late answers.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    UpdateCheck(BackendClient &backend, DeviceChannel &device, Clipboard &clipboard,
                MessageBar &messages, DialogService &dialogs, QObject *parent = nullptr);

    QCoro::Task<> checkForUpdate();

public slots:
    void start();

private:
    BackendClient &m_backend;
    DeviceChannel &m_device;
    Clipboard &m_clipboard;
    MessageBar &m_messages;
    DialogService &m_dialogs;
};
