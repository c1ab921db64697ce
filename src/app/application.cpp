/*
 * Builds the client's long-lived objects, wires them to one another and opens the QML window. The
 * constructor creates the services, then installs the callbacks by which sign-in answers and
 * playback progress travel between them. It also gathers pointers to the services in m_services,
 * which start() hands to the QML root. start() puts the engine factories and the native handler in
 * place before it loads the interface.
 */
#include "app/application.h"

#include "app/build_settings.h"
#include "app/media_backend_options.h"
#include "backend/https_transport.h"
#include "core/app_version.h"
#include "core/clock.h"
#include "media/media_backend.h"
#include "media/mpv_engine_factory.h"
#include "playback/subtitle_fetcher.h"
#include "progress/progress_queue.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQuickWindow>

namespace {

// The build settings hold the timeouts as plain millisecond counts; connecting, headers and body
// each get their own limit.
std::unique_ptr<BackendTransport> transportFromBuild()
{
    HttpsTransport::Settings settings;
    settings.endpoint = QUrl(QString::fromUtf8(BuildSettings::backendUrl));
    settings.extraCaFile = QString::fromUtf8(BuildSettings::backendCaFile);
    settings.connectTimeout = std::chrono::milliseconds(BuildSettings::connectTimeoutMs);
    settings.headersTimeout = std::chrono::milliseconds(BuildSettings::headersTimeoutMs);
    settings.bodyTimeout = std::chrono::milliseconds(BuildSettings::bodyTimeoutMs);
    return std::make_unique<HttpsTransport>(std::move(settings));
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order of this list. A
// member passed to another's constructor, as m_backend is to m_guard, must therefore be declared
// first.
Application::Application(QObject *parent)
    : QObject(parent),
      m_device(&m_host),
      m_backend(transportFromBuild()),
      m_guard(m_backend, m_account, Clock::system()),
      m_configGate(m_backend, m_device, m_clipboard, m_messages,
                   QString::fromUtf8(BuildSettings::siteFilingNumber)),
      m_catalogue(m_backend, m_messages),
      m_watermarkText(m_account, Clock::system()),
      m_classLearning(m_backend),
      m_sessionStore(m_device),
      m_progressQueues(m_backend, m_device, Clock::system()),
      m_danmakuPreference(m_device),
      m_studyPages({Clock::system(), m_backend, m_account, m_device, m_messages, m_clipboard,
                    m_progressQueues, m_catalogue, m_classLearning, m_guard, m_policy,
                    verifiedSubtitleLoader(QString::fromUtf8(BuildSettings::backendCaFile), Clock::system()),
                    m_dialogs, m_danmakuPreference}),
      m_liveRooms({m_backend, m_account, m_device, m_catalogue, Clock::system()}),
      m_signInCompletion(m_backend, m_account),
      m_sessionGate({m_backend, m_device, m_sessionStore, m_signInCompletion, m_messages},
                    QString::fromUtf8(BuildSettings::siteFilingNumber)),
      m_pictureNetwork(QString::fromUtf8(BuildSettings::backendCaFile))
{
    // The QML engine must have its factory before it loads anything, and it does not take
    // ownership of it.
    m_engine.setNetworkAccessManagerFactory(&m_pictureNetwork);
    connectBootstrap(m_signInCompletion, m_catalogue, m_policy, m_classLearning);
    connectProgressQueues();
    m_services.configGate = &m_configGate;
    m_services.sessionGate = &m_sessionGate;
    m_services.account = &m_account;
    m_services.catalogue = &m_catalogue;
    m_services.policyHolder = &m_policy;
    m_services.watermarkText = &m_watermarkText;
    m_services.classLearning = &m_classLearning;
    m_services.securityGuard = &m_guard;
    m_services.messageBar = &m_messages;
    m_services.dialogs = &m_dialogs;
    m_services.studyPages = &m_studyPages;
    m_services.liveRooms = &m_liveRooms;
    m_services.backend = &m_backend;
    m_services.device = &m_device;
    m_services.clipboard = &m_clipboard;
    m_services.sessionStore = &m_sessionStore;
    m_services.clock = &Clock::system();
    m_services.siteFilingNumber = QString::fromUtf8(BuildSettings::siteFilingNumber);
}

Application::~Application() = default;

// Routes a sign-in answer from completion to the catalogue, whose two sinks pass the watermark
// policy and class learning parts on to their holders. The lambdas capture by reference, so the
// catalogue and both holders must live as long as the callbacks can be called.
void Application::connectBootstrap(SignInCompletion &completion, CatalogueStore &catalogue,
                                   PolicyHolder &policy, ClassLearningHolder &classLearning)
{
    CatalogueStore::BootstrapSinks sinks;
    sinks.watermarkPolicy = [&policy](const Json &value) { policy.applyBootstrap(value); };
    sinks.classLearning = [&classLearning](const Json &value, bool pending) {
        classLearning.applyBootstrap(value, pending);
    };
    catalogue.setBootstrapSinks(std::move(sinks));
    completion.setCatalogueSink([&catalogue](const Json &answer) { catalogue.applyCatalogue(answer); });
}

// The account's queue is flushed on the gate's timer (respecting its back-off) and right
// after sign-in (ignoring it); delivered records reach the catalogue through the gate.
void Application::connectProgressQueues()
{
    // flush() is a coroutine, but this callback is not. QCoro::connect lets the flush run on
    // without blocking the timer, and the empty continuation drops its text result.
    m_sessionGate.setPeriodicFlush([this](const QString &phone) {
        QCoro::connect(m_progressQueues.queueFor(phone).flush(false), this, [](const QString &) {});
    });
    m_signInCompletion.setForcedProgressFlush([this](const QString &phone) {
        QCoro::connect(m_progressQueues.queueFor(phone).flush(true), this, [](const QString &) {});
    });
    m_sessionGate.setLocalProgressSink([this](const SessionGate::LocalProgress &progress) {
        m_catalogue.applyLocalProgress(progress.courseId, progress.lessonId, progress.positionMs,
                                       progress.durationMs, progress.occurredAtMs,
                                       progress.completed);
    });
    connect(&m_progressQueues, &ProgressQueues::progressSynchronised, &m_sessionGate,
            &SessionGate::onProgressEvent);
    // With m_messages as the context object, the connection ends when the message bar is
    // destroyed.
    connect(&m_progressQueues, &ProgressQueues::queueFileSetAside, &m_messages,
            [this] { m_messages.show(ProgressQueue::setAsideText); });
}

// A coroutine: if enabling the screen guard suspends, the caller gets control back before a window
// exists. This object must stay alive until the rest has run.
QCoro::Task<> Application::start()
{
    m_backend.setAppVersion(currentVersion);
    MediaBackend::registerOptions(mediaBackendOptions());
    // Lessons and live rooms share one factory, built with the same CA file as the backend
    // transport.
    const VideoEngineFactory engines = mpvEngineFactory(QString::fromUtf8(BuildSettings::backendCaFile));
    m_studyPages.setEngineFactory(engines);
    m_liveRooms.setEngineFactory(engines);
    co_await m_device.enableScreenGuard(); // without window protection the client still runs
    m_device.setNativeHandler([this](const QString &method, const QVariant &arguments) {
        m_guard.handleNativeCall(method, arguments);
    });

    // Initial properties apply when the root object is created, so they must be set before load().
    m_engine.setInitialProperties({{QStringLiteral("services"), QVariant::fromValue(&m_services)}});
    m_engine.load(QUrl(QString::fromUtf8(appRootUrl)));
    // If loading produced no window, the host gets none and the icon step is skipped.
    if (QQuickWindow *shown = window()) {
        m_host.setWindow(shown);
        // Set once the first frame is on screen: looking the icon up in the icon theme and
        // decoding it took a noticeable part of start-up, and only the window manager shows it.
        connect(shown, &QQuickWindow::frameSwapped, this, &Application::setWindowIcon,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
}

// Runs once, on the GUI thread. frameSwapped can be emitted from the render thread, so start()
// uses a queued, single-shot connection.
void Application::setWindowIcon()
{
    // The installed theme icon, or the brand image when the client runs from its build folder.
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QGuiApplication::desktopFileName(),
                                                    QIcon(QStringLiteral(":/brand/logo.jpg"))));
}

// Looks only at the first root object. Null before loading, after a failed load, or when that root
// is not a QQuickWindow.
QQuickWindow *Application::window() const
{
    const QList<QObject *> roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}
