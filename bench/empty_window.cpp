// The start-up baseline: an empty Qt Quick window started the way the client starts it
// (a QML engine loading a window), ending the moment its first frame is on screen.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window { width: 1200; height: 780; visible: true; color: \"#F7F3EA\" }\n");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] { std::_Exit(0); },
                     Qt::DirectConnection);
    return app.exec();
}
