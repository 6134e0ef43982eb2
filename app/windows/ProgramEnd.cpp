#include "app/windows/ProgramEnd.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>

#include "app/windows/Form1.h"
#include "base/StationLineGuard.h"

namespace ferovia {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The pipe's end that the handler writes into; -1 when no ProgramEnd exists.
volatile sig_atomic_t gWakeUp = -1;

void onEndSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // The pipe never blocks; when it is full, a byte already waits to say it.
    if (gWakeUp >= 0 && ::write(gWakeUp, &byte, 1) < 0) {
    }
    errno = saved;
}

}  // namespace

ProgramEnd::ProgramEnd(Form1& window, EscapeLatch& escape) : window_(window), escape_(escape)
{
    static_assert(std::size(kEndSignals) == kSignals);
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe the signals keep their actions: the program is no
        // worse than without this class.
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        char bytes[16];
        while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        end();
    });
    gWakeUp = pipe_[1];
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // A call that the signal interrupts goes on: the event loop takes the byte.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignals; ++i) sigaction(kEndSignals[i], &action, &previous_[i]);

#ifndef QT_NO_SESSIONMANAGER
    // The desktop session ends: the session manager asks the program to save
    // its work before it ends it, and sends SIGTERM to one that lingers.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, notifier_.get(),
                         [this](QSessionManager&) { end(); });
    }
#endif
}

ProgramEnd::~ProgramEnd()
{
    if (pipe_[1] < 0) return;
    for (int i = 0; i < kSignals; ++i) sigaction(kEndSignals[i], &previous_[i], nullptr);
    gWakeUp = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void ProgramEnd::end()
{
    if (lineInUse(LineUse::itineraryRun)) window_.emergencyStop();
    if (lineInUse(LineUse::handsetRecording)) escape_.press();
    QCoreApplication::exit(0);
}

}  // namespace ferovia
