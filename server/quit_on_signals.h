#pragma once

#include <QObject>

class QSocketNotifier;

namespace server {

// Quits the application's event loop on SIGTERM or SIGINT, so that main returns and the
// database is closed in order. The signal handler only writes a byte to a socket pair;
// the quit happens on the event loop.
class QuitOnSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignals(QObject *parent = nullptr);
    ~QuitOnSignals() override;

private:
    static void onSignal(int signalNumber);

    static int s_writeEnd;
    int m_readEnd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace server
