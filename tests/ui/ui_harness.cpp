/*
 * Wires the application's services to a fake backend, device host, clipboard and clock, gathers
 * pointers to them in one struct and hands that to the QML root. The constructor opens no window;
 * load() creates the root and sets the window pointer that finding, clicking, resizing and
 * screenshots then work on. loadSignedIn() scripts its answers, calls load() itself and drives the
 * sign-in form, so a test calls one of the two. Waits that time out in load() and resize() only
 * warn.
 */
#include "ui/ui_harness.h"

#include "app/application.h"
#include "screens/ui_setup.h"
#include "support/fake_video_engine.h"
#include "ui/window_probe.h"

#include <QtTest>

namespace {

FolderEnvironment foldersIn(const QTemporaryDir &dir)
{
    FolderEnvironment environment;
    environment.home = dir.path();
    environment.tempFolder = dir.path();
    return environment;
}

QCoro::Task<QList<SubtitleCue>> noSubtitles(QString)
{
    co_return QList<SubtitleCue>();
}

} // namespace

// Members are built in the order the header declares them, not the order written here. The clock
// must stay declared before the guard, and the folders and sign-in completion before the session
// gate, since each is passed on during construction. The engine is declared after the services, so
// it is destroyed before them.
UiHarness::UiHarness(std::chrono::milliseconds noticeTime)
    : guard(backend.client, account, clock, noticeTime),
      gate(backend.client, device, clipboard, messages, QStringLiteral("测试备案号")),
      studyPages({clock, backend.client, account, device, messages, clipboard, progressQueues,
                  catalogue, classLearning, guard, policy, &noSubtitles, dialogs, danmakuPreference}),
      sessionStore(device, foldersIn(folders)),
      sessionGate({backend.client, device, sessionStore, signInCompletion, messages, foldersIn(folders),
                   QStringLiteral("windows")},
                  QStringLiteral("测试备案号"))
{
    host.answer(QStringLiteral("getApplicationDataPath"), folders.path());
    Application::connectBootstrap(signInCompletion, catalogue, policy, classLearning);
    // The lambda keeps this pointer, so the harness must stay at one address while a page can
    // still ask for an engine.
    const VideoEngineFactory scriptedEngine = [this](const QUrl &source) {
        return std::unique_ptr<VideoEngine>(
            std::make_unique<FakeVideoEngine>(source, FakeVideoEngine::Script{}, clock));
    };
    studyPages.setEngineFactory(scriptedEngine);
    liveRooms.setEngineFactory(scriptedEngine);
    services.configGate = &gate;
    services.sessionGate = &sessionGate;
    services.account = &account;
    services.catalogue = &catalogue;
    services.policyHolder = &policy;
    services.watermarkText = &watermarkText;
    services.classLearning = &classLearning;
    services.studyPages = &studyPages;
    services.liveRooms = &liveRooms;
    services.securityGuard = &guard;
    services.messageBar = &messages;
    services.dialogs = &dialogs;
    services.backend = &backend.client;
    services.device = &device;
    services.clipboard = &clipboard;
    services.sessionStore = &sessionStore;
    services.clock = &clock;
    services.siteFilingNumber = QStringLiteral("测试备案号");
    prepareUi();
}

QQuickWindow *UiHarness::load()
{
    // Initial properties reach only roots created afterwards, so this has to precede load().
    engine.setInitialProperties({{QStringLiteral("services"), QVariant::fromValue(&services)}});
    engine.load(QUrl(QString::fromUtf8(appRootUrl)));
    // The result is null when the QML fails to load or its root is not a window.
    window = engine.rootObjects().isEmpty() ? nullptr
                                            : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (window) {
        window->resize(1000, 700);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the window was not exposed");
        // The layers above the screens (dialogs, message bar, guard) follow the first frame.
        if (!QTest::qWaitFor([this] { return find(QStringLiteral("guardOverlay")) != nullptr; }))
            qWarning("the window's layers were not made");
    }
    return window;
}

bool UiHarness::loadSignedIn(Json signInAnswer)
{
    // Scripted before load(), because the root may ask for its configuration as soon as it exists.
    backend.transport->answer("getAppConfig", {{"success", true}, {"config", Json::object()}});
    backend.transport->answer("loginAppAccount", std::move(signInAnswer));
    backend.transport->answer("logoutAppSession", {{"success", true}});
    host.answer(QStringLiteral("getInstallDeviceId"), QStringLiteral("DV00000000000000AA"));
    if (!load() || !QTest::qWaitFor([this] { return sessionGate.signInForm() != nullptr; }))
        return false;
    SignInForm *form = sessionGate.signInForm();
    form->setPhone("13800001234");
    form->setPassword("pw");
    form->setAgreed(true);
    // Runs the event loop until the sign-in task ends; its outcome is judged by the portal
    // showing, not by a result here.
    QCoro::waitFor(form->signIn());
    return QTest::qWaitFor([this] {
        const QQuickItem *shell = find(QStringLiteral("portalShell"));
        // find() also returns hidden items, so existence alone would not prove that the portal is
        // showing.
        return shell && shell->isVisible();
    });
}

QQuickItem *UiHarness::find(const QString &objectName) const
{
    return WindowProbe::find(window, objectName);
}

void UiHarness::click(const QQuickItem *item)
{
    WindowProbe::click(window, item);
}

void UiHarness::resize(int width, int height)
{
    // Needs a window from a successful load().
    window->resize(width, height);
    if (!QTest::qWaitFor([this, width, height] {
            return window->contentItem()->size() == QSizeF(width, height);
        }))
        qWarning("the window did not take the size %dx%d", width, height);
}

void UiHarness::screenshot(const QString &name) const
{
    WindowProbe::screenshot(window, name);
}
