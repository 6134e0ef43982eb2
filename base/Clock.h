#pragma once
// Time and waiting, behind two small interfaces so that every timing of the
// system runs on a virtual clock in tests.

namespace ferovia {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a monotonic clock: waits and durations never go wrong at
    // midnight or when the time of day is changed.
    virtual double now() = 0;
    // Seconds since midnight, local time, for the time stamps of the recording log.
    virtual double timeOfDay() = 0;
};

class EventPump {
public:
    virtual ~EventPump() = default;
    // Let pending window events run once.
    virtual void yield() = 0;
    // Return at the first reading of the clock that is at least deadline. With
    // letEventsRun, window events run meanwhile; without, the thread is held.
    virtual void waitUntil(double deadline, bool letEventsRun) = 0;
    // Between two passes of a polling loop: wait until a byte arrives, a window
    // event is pending, or maxSeconds have passed, whichever comes first. Runs
    // the events that are pending.
    virtual void idle(double maxSeconds) = 0;
};

}  // namespace ferovia
