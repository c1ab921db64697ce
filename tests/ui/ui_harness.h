#pragma once

#include "backend/account_summary.h"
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
#include "progress/progress_queues.h"
#include "screens/app_services.h"
#include "screens/config_gate.h"
#include "screens/live_rooms.h"
#include "screens/session_gate.h"
#include "screens/study_pages.h"
#include "security/security_guard.h"
#include "support/fake_clipboard.h"
#include "support/fake_device_host.h"
#include "support/fake_transport.h"
#include "support/virtual_clock.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <chrono>

// The real window (AppRoot) built around fakes, for tests that click and read the screen.
// Time is virtual: timed rules, and the scripted video engines of the study and live pages,
// move only when the test runs the clock.
class UiHarness
{
public:
    explicit UiHarness(std::chrono::milliseconds noticeTime = std::chrono::seconds(3));

    // Loads the root; the configuration answer must be scripted before.
    QQuickWindow *load();
    // Loads the root and signs in through the form as 13800001234 with this sign-in answer;
    // true once the portal shows.
    bool loadSignedIn(Json signInAnswer);

    // The visible item tree is searched, popups and the overlay layer included: items made
    // by repeaters have a visual parent but no object parent.
    QQuickItem *find(const QString &objectName) const;
    void click(const QQuickItem *item);
    // Resizes the window and waits until its content has the new size: the window system
    // answers a resize later, and what is clicked next must be where the new layout puts it.
    void resize(int width, int height);
    // Saves the window to $VELTRANO_SCREENSHOT_DIR/<name>.png when that variable is set.
    void screenshot(const QString &name) const;

    FakeBackend backend;
    FakeDeviceHost host;
    DeviceChannel device{&host};
    AccountSummary account;
    FakeClipboard clipboard;
    MessageBar messages;
    DialogService dialogs;
    VirtualClock clock;
    SecurityGuard guard;
    ConfigGate gate;
    QTemporaryDir folders; // stands in for the user's folders (device id, legacy file)
    CatalogueStore catalogue{backend.client, messages};
    PolicyHolder policy;
    WatermarkTextSource watermarkText{account, clock};
    ClassLearningHolder classLearning{backend.client};
    ProgressQueues progressQueues{backend.client, device, clock};
    DanmakuPreference danmakuPreference{device};
    StudyPages studyPages;
    LiveRooms liveRooms{{backend.client, account, device, catalogue, clock}};
    SessionStore sessionStore;
    SignInCompletion signInCompletion{backend.client, account};
    SessionGate sessionGate;
    AppServices services;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};
