#pragma once

#include "backend/account_summary.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/policy_holder.h"
#include "catalogue/watermark_text_source.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "screens/config_gate.h"
#include "screens/live_rooms.h"
#include "screens/session_gate.h"
#include "screens/study_pages.h"
#include "security/security_guard.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class BackendClient;
class Clipboard;
class Clock;
class DeviceChannel;
class SessionStore;

// The process-wide objects that the window's screens bind to, handed to the root once.
// Tests build their own set around fakes.
class AppServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per process, made at start-up")
    Q_PROPERTY(ConfigGate *configGate MEMBER configGate CONSTANT)
    Q_PROPERTY(SessionGate *sessionGate MEMBER sessionGate CONSTANT)
    Q_PROPERTY(SecurityGuard *securityGuard MEMBER securityGuard CONSTANT)
    Q_PROPERTY(MessageBar *messageBar MEMBER messageBar CONSTANT)
    Q_PROPERTY(DialogService *dialogs MEMBER dialogs CONSTANT)
    Q_PROPERTY(AccountSummary *account MEMBER account CONSTANT)
    Q_PROPERTY(CatalogueStore *catalogue MEMBER catalogue CONSTANT)
    Q_PROPERTY(PolicyHolder *policyHolder MEMBER policyHolder CONSTANT)
    Q_PROPERTY(WatermarkTextSource *watermarkText MEMBER watermarkText CONSTANT)
    Q_PROPERTY(ClassLearningHolder *classLearning MEMBER classLearning CONSTANT)
    Q_PROPERTY(StudyPages *studyPages MEMBER studyPages CONSTANT)
    Q_PROPERTY(LiveRooms *liveRooms MEMBER liveRooms CONSTANT)
public:
    using QObject::QObject;

    ConfigGate *configGate = nullptr;
    SessionGate *sessionGate = nullptr;
    SecurityGuard *securityGuard = nullptr;
    MessageBar *messageBar = nullptr;
    DialogService *dialogs = nullptr;
    AccountSummary *account = nullptr;
    CatalogueStore *catalogue = nullptr;
    PolicyHolder *policyHolder = nullptr;
    WatermarkTextSource *watermarkText = nullptr;
    ClassLearningHolder *classLearning = nullptr;
    StudyPages *studyPages = nullptr;
    LiveRooms *liveRooms = nullptr;

    // For the view models that QML creates; not visible to QML itself.
    BackendClient *backend = nullptr;
    DeviceChannel *device = nullptr;
    Clipboard *clipboard = nullptr;
    SessionStore *sessionStore = nullptr;
    Clock *clock = nullptr; // the console's "now"; the system clock when unset
    QString siteFilingNumber;
};

// The root QML file of the window, compiled into the application.
inline constexpr char appRootUrl[] = "qrc:/Veltrano/Ui/AppRoot.qml";
