#pragma once

#include "app/config_gate.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "security/security_guard.h"

#include <QObject>

// The process-wide objects that the window's screens bind to, handed to the root once.
// Tests build their own set around fakes.
class AppServices : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConfigGate *configGate MEMBER configGate CONSTANT)
    Q_PROPERTY(SecurityGuard *securityGuard MEMBER securityGuard CONSTANT)
    Q_PROPERTY(MessageBar *messageBar MEMBER messageBar CONSTANT)
    Q_PROPERTY(DialogService *dialogs MEMBER dialogs CONSTANT)
public:
    using QObject::QObject;

    ConfigGate *configGate = nullptr;
    SecurityGuard *securityGuard = nullptr;
    MessageBar *messageBar = nullptr;
    DialogService *dialogs = nullptr;
};

// The root QML file of the window, compiled into the application.
inline constexpr char appRootUrl[] = "qrc:/Veltrano/Ui/AppRoot.qml";
