/*
 * Starts the client, or answers a command-line request and ends. Only a request to run the client
 * goes on to create the GUI application, claim the single instance and prepare the interface; a
 * launch that cannot claim it asks the running client to show itself and exits. The window is
 * checked once the asynchronous start completes.
 */
#include "app/app_logging.h"
#include "app/application.h"
#include "app/application_identity.h"
#include "app/command_line_answer.h"
#include "app/student_command_line.h"
#include "app/single_instance.h"
#include "media/malloc_arenas.h"
#include "screens/ui_setup.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// For the start-up benchmark: end the process the moment the first frame of the window is
// on screen, without clean-up, so that the figure is start-up alone (the baseline window
// ends the same way).
void exitAtFirstFrame(QQuickWindow *window)
{
    // The direct connection exits in the thread that emits the signal, which may be the render
    // thread, without waiting for the GUI event loop.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] { std::_Exit(0); },
                     Qt::DirectConnection);
}

void raiseWindow(QQuickWindow *window)
{
    if (!window)
        return;
    window->show();
    // Clears the minimized flag alone, so a maximized window comes back maximized.
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    window->requestActivate();
}

} // namespace

int main(int argc, char *argv[])
{
    limitMallocArenas();
    setApplicationIdentity();
    const StudentCommandLine commandLine(StudentCommandLine::argumentsOf(argc, argv));
    if (commandLine.request() != StudentCommandLine::Request::RunClient) {
        // A core application needs no display, so these requests also work in a plain terminal
        // session.
        QCoreApplication app(argc, argv);
        return answerCommandLine(commandLine);
    }
    QGuiApplication app(argc, argv);
    const std::unique_ptr<SingleInstance> instance = SingleInstance::forCurrentUser();
    if (!instance->claim()) {
        instance->askRunningToRaise(std::chrono::seconds(5)); // the running client takes over
        return 0;
    }
    prepareUi();

    // Declared after app and instance, so it is destroyed before both.
    Application application;
    QObject::connect(instance.get(), &SingleInstance::raiseRequested, &application,
                     [&application] { raiseWindow(application.window()); });
    QCoro::connect(application.start(), &application, [&application] {
        QQuickWindow *window = application.window();
        if (!window) {
            qCCritical(lcStartup) << "the main window could not be created";
            QCoreApplication::exit(1);
            return;
        }
        if (qEnvironmentVariableIsSet("VELTRANO_EXIT_AFTER_FIRST_FRAME"))
            exitAtFirstFrame(window);
    });
    return app.exec();
}
