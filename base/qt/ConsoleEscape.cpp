/*
 * Presses the latch from two sources: a SIGINT handler reached through a file-scope pointer, and a
 * Qt notifier that reads standard input and looks for ESC bytes. The destructor restores default
 * SIGINT handling and clears the pointer.
 */
#include "base/qt/ConsoleEscape.h"

#include <unistd.h>
#include <csignal>

namespace ferovia {

namespace {
// File-scope because a signal handler takes no context, so only one instance may exist at a time.
EscapeLatch* gLatch = nullptr;
void onInterrupt(int)
{
    if (gLatch) gLatch->press();
}
}  // namespace

ConsoleEscape::ConsoleEscape(EscapeLatch& latch) : latch_(latch)
{
    gLatch = &latch;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);

    notifier_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readInput(); });
}

ConsoleEscape::~ConsoleEscape()
{
    signal(SIGINT, SIG_DFL);
    gLatch = nullptr;
}

void ConsoleEscape::readInput()
{
    char buffer[256];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // End of input (or an error): nothing more will come from there.
        notifier_->setEnabled(false);
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == 0x1B) latch_.press();
    }
}

}  // namespace ferovia
