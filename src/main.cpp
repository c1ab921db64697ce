#include "app/app_logging.h"
#include "app/application.h"
#include "app/application_identity.h"
#include "app/command_line_answer.h"
#include "app/student_command_line.h"
#include "screens/ui_setup.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Veltrano_UiPlugin)

namespace {

// For the start-up benchmark: quit once the first frame of the window is on screen.
void quitAfterFirstFrame(QQuickWindow *window)
{
    QObject::connect(window, &QQuickWindow::frameSwapped, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    setApplicationIdentity();
    const StudentCommandLine commandLine(StudentCommandLine::argumentsOf(argc, argv));
    if (commandLine.request() != StudentCommandLine::Request::RunClient) {
        QCoreApplication app(argc, argv);
        return answerCommandLine(commandLine);
    }
    QGuiApplication app(argc, argv);
    prepareUi();

    Application application;
    QCoro::connect(application.start(), &application, [&application] {
        QQuickWindow *window = application.window();
        if (!window) {
            qCCritical(lcStartup) << "the main window could not be created";
            QCoreApplication::exit(1);
            return;
        }
        if (qEnvironmentVariableIsSet("VELTRANO_EXIT_AFTER_FIRST_FRAME"))
            quitAfterFirstFrame(window);
    });
    return app.exec();
}
