#pragma once

#include "app/system_clipboard.h"
#include "backend/account_summary.h"
#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "backend/sign_in_completion.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/class_learning_holder.h"
#include "catalogue/policy_holder.h"
#include "catalogue/watermark_text_source.h"
#include "core/dialog_service.h"
#include "core/message_bar.h"
#include "host/device_channel.h"
#include "interactions/danmaku_preference.h"
#include "host/linux/linux_device_host.h"
#include "progress/progress_queues.h"
#include "screens/app_services.h"
#include "screens/config_gate.h"
#include "screens/picture_network_factory.h"
#include "screens/session_gate.h"
#include "security/security_guard.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

// The composition root: creates the process-wide objects once, in dependency order, and
// runs the start-up steps that end in the window being shown.
class Application : public QObject
{
    Q_OBJECT
public:
    explicit Application(QObject *parent = nullptr);
    ~Application() override;

    QCoro::Task<> start();

    QQuickWindow *window() const;

    // Hands the parts of the sign-in answer that other holders keep to those holders, and the
    // answer itself to the catalogue. Tests that build their own set of objects wire it alike.
    static void connectBootstrap(SignInCompletion &completion, CatalogueStore &catalogue,
                                 PolicyHolder &policy, ClassLearningHolder &classLearning);

private:
    void connectProgressQueues();
    void setWindowIcon();

    LinuxDeviceHost m_host;
    DeviceChannel m_device;
    BackendClient m_backend;
    AccountSummary m_account;
    MessageBar m_messages;
    DialogService m_dialogs;
    SystemClipboard m_clipboard;
    SecurityGuard m_guard;
    ConfigGate m_configGate;
    CatalogueStore m_catalogue;
    PolicyHolder m_policy;
    WatermarkTextSource m_watermarkText;
    ClassLearningHolder m_classLearning;
    SessionStore m_sessionStore;
    ProgressQueues m_progressQueues;
    DanmakuPreference m_danmakuPreference;
    StudyPages m_studyPages;
    LiveRooms m_liveRooms;
    SignInCompletion m_signInCompletion;
    SessionGate m_sessionGate;
    AppServices m_services;
    // Outlives the engine, which only borrows it.
    PictureNetworkFactory m_pictureNetwork;
    QQmlApplicationEngine m_engine;
};
