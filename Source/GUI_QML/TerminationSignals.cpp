/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary close on the event loop. The handler writes
 * the signal's number as one byte into a socket pair, and the notifier on the other end calls
 * onSignal, which runs outside the handler and so may use Qt. The pair and the received flag are
 * shared by the process: one instance at a time holds the handlers, and its destructor resets both
 * for a later one.
 */
#include "GUI_QML/TerminationSignals.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Core/Application/Application.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/MainWindow.h"
#include "Platform/Logger.h"

namespace qml {

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the event loop: a handler may do little more than write(2).
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_received = 0;

void onTerminationSignal(int number)
{
    if (g_received) {
        // The orderly end is already under way and another request came: stop now.
        ::signal(number, SIG_DFL);
        ::raise(number);
        // The signal is blocked while its own handler runs, so the raised one takes effect once
        // this returns.
        return;
    }
    g_received = 1;
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        LOG_WARNING("Termination signals are not caught: a logout ends the program without saving its picture");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignal);

    // Handlers go in last, when the pair and the notifier are there to take the byte.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // Defaults return before the descriptors close, so no handler writes to a closed one.
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_received = 0;
}

void TerminationSignals::onSignal()
{
    char byte = 0;
    // The socket does not block, so the loop ends once it is empty; the failing read leaves the
    // last number in byte.
    while (::read(g_pipe[0], &byte, 1) > 0) {
    }
    LOG_INFO("Asked to stop by signal %d: closing as the window's close button does", int(byte));
    if (DMVDeclarativeView* view = DMVDeclarativeView::instance()) {
        QCloseEvent request;
        QCoreApplication::sendEvent(view, &request);
        return;
    }
    if (core::Application* application = ApplicationWrapper::coreApplication())
        application->killApp();
    else
        QCoreApplication::quit();
}

} // namespace qml
