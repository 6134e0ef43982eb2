#pragma once
// The ends of the windowed program that come from outside it: SIGTERM (a
// shutdown, kill), SIGHUP (a logout, the terminal it came from closed), SIGINT
// (Ctrl+C in that terminal), SIGQUIT (Ctrl+\) and the desktop session ending.
// Each makes the emergency stop of a run under way (the window's own stop,
// WindowRun: the command on the line is sent whole first, then each train its
// stop), ends a recording under way as ESC does (its log kept), and then the
// program quits: the run or the recording goes on inside a handler of the
// event loop, and the loop ends when that handler has returned. Nothing asks
// a question meanwhile. With nothing under way the program quits at once.
//
// QCoreApplication::aboutToQuit needs nothing: it comes once the event loop
// has ended, when no run or recording can be under way any more.
//
// Closing the main window is no business of this class: during a run the
// window makes the stop first and closes after (WindowRun), during a recording
// it closes the recording window, which ends the recording as ESC does (Form1),
// and the program quits with its last window, as Qt does.
//
// A signal's handler only writes a byte into a pipe, which is safe whenever
// the signal comes; the event loop reads it and ends the program. Only one
// ProgramEnd may exist at a time, after the application object; the signals'
// previous actions come back when it is destroyed.
#include <csignal>
#include <memory>

#include "base/EscapeKey.h"

class QSocketNotifier;

namespace ferovia {

class Form1;

class ProgramEnd {
public:
    // window: the main window, whose emergency stop stops a run; escape: the
    // ESC that a recording polls. Both must outlive this object.
    ProgramEnd(Form1& window, EscapeLatch& escape);
    ~ProgramEnd();
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

    // What a signal or the session's end does, from the event loop.
    void end();

private:
    static constexpr int kSignals = 4;

    Form1& window_;
    EscapeLatch& escape_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[kSignals];
};

}  // namespace ferovia
