#include "base/qt/QtEventPump.h"

#include <QCoreApplication>
#include <QTime>
#include <chrono>
#include <cmath>
#include <thread>

namespace ferovia {

QtEventPump::QtEventPump()
{
    elapsed_.start();
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
}

double QtEventPump::now()
{
    return static_cast<double>(elapsed_.nsecsElapsed()) / 1e9;
}

double QtEventPump::timeOfDay()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void QtEventPump::yield()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventPump::waitForEvents(double seconds)
{
    // The timer only wakes the dispatcher; it does nothing when it fires.
    int ms = std::max(0, static_cast<int>(std::floor(seconds * 1000.0)));
    wake_.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wake_.stop();
}

void QtEventPump::waitUntil(double deadline, bool letEventsRun)
{
    // The dispatcher's timers count whole milliseconds: the last one is slept
    // precisely so that the wait ends within a fraction of a millisecond.
    constexpr double kFine = 0.002;
    double remaining;
    while ((remaining = deadline - now()) > 0) {
        if (letEventsRun && remaining > kFine) {
            waitForEvents(remaining - kFine);
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
        }
    }
    if (letEventsRun) yield();
}

void QtEventPump::idle(double maxSeconds)
{
    waitForEvents(maxSeconds);
}

QtEventPump& programEventPump()
{
    // Never destroyed: a static would go after the application object, too
    // late for its Qt timer.
    static QtEventPump* const pump = new QtEventPump;
    return *pump;
}

}  // namespace ferovia
