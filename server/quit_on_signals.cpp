/*
 * Carries a termination signal from the handler to the Qt event loop through a socket pair. The
 * constructor opens the pair and watches its read end before installing the handlers, and the
 * destructor undoes this in reverse.
 */
#include "server/quit_on_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace server {

int QuitOnSignals::s_writeEnd = -1;

QuitOnSignals::QuitOnSignals(QObject *parent) : QObject(parent)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        qFatal("cannot create the signal socket pair");
    s_writeEnd = ends[0];
    m_readEnd = ends[1];
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        if (::read(m_readEnd, &byte, 1) == 1)
            QCoreApplication::quit();
    });

    struct sigaction action = {};
    action.sa_handler = &QuitOnSignals::onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where the platform allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

QuitOnSignals::~QuitOnSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // The notifier goes before its descriptor is closed, so it does not watch a closed one.
    delete m_notifier;
    ::close(m_readEnd);
    ::close(s_writeEnd);
    s_writeEnd = -1;
}

// Only async-signal-safe calls are allowed here; write is one, QCoreApplication::quit is not.
void QuitOnSignals::onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(s_writeEnd, &byte, 1);
}

} // namespace server
