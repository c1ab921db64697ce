// The start-up baseline: an empty Qt Quick window started the way the client starts,
// quitting after its first frame is on screen.
#include <QGuiApplication>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(1200, 780);
    window.setColor(QColor(0xF7, 0xF3, 0xEA));
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return app.exec();
}
