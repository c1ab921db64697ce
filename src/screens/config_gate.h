#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class BackendClient;
class Clipboard;
class DeviceChannel;
class MessageBar;

// Asks the backend for the app configuration before anything else is shown and blocks the
// client for maintenance or a required update. Failing to fetch it leaves the client open.
class ConfigGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per process, made at start-up")
    Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
    Q_PROPERTY(bool blocked READ blocked NOTIFY stateChanged)
    Q_PROPERTY(bool updateRequired READ updateRequired NOTIFY stateChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(QString downloadLink READ downloadLink NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString body READ body NOTIFY stateChanged)
    Q_PROPERTY(QString footer READ footer CONSTANT)
public:
    ConfigGate(BackendClient &backend, DeviceChannel &device, Clipboard &clipboard,
               MessageBar &messages, QString siteFilingNumber, QObject *parent = nullptr);

    bool checking() const { return m_checking; }
    bool blocked() const { return m_blocked; }
    bool updateRequired() const { return m_updateRequired; }
    QString notice() const { return m_notice; }
    QString downloadLink() const { return m_downloadLink; }
    // Texts of the blocked screen.
    QString title() const;
    QString body() const;
    QString footer() const;

    QCoro::Task<> checkAppConfig();

    // The request every configuration fetch sends.
    static Json configRequest();

public slots:
    // Runs the first check; called when the gate is first shown.
    void start();
    // The blocked screen's retry: back to checking and fetch again.
    void retry();
    // The blocked screen's download button: open the link, or copy it when that fails.
    void openDownload();

signals:
    void stateChanged();

private:
    BackendClient &m_backend;
    DeviceChannel &m_device;
    Clipboard &m_clipboard;
    MessageBar &m_messages;
    QString m_siteFilingNumber;
    bool m_checking = true;
    bool m_blocked = false;
    bool m_updateRequired = false;
    QString m_notice;
    QString m_downloadLink;
};
