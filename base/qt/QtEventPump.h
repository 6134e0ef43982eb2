#pragma once
// The clock and event pump of the running program, on Qt's event loop. Waits
// that let events run sleep in the event dispatcher until the deadline or the
// next event, so no wait spins a processor.
#include <QElapsedTimer>
#include <QTimer>

#include "base/Clock.h"

namespace ferovia {

class QtEventPump : public Clock, public EventPump {
public:
    QtEventPump();

    double now() override;
    double timeOfDay() override;

    void yield() override;
    void waitUntil(double deadline, bool letEventsRun) override;
    void idle(double maxSeconds) override;

private:
    // Sleeps in the dispatcher until an event comes or seconds have passed.
    void waitForEvents(double seconds);

    QElapsedTimer elapsed_;
    QTimer wake_;
};

// The running program's one clock and event pump, which its windows and its
// operations share. Made at the first call, which comes after the
// application object; kept until the program ends.
QtEventPump& programEventPump();

}  // namespace ferovia
