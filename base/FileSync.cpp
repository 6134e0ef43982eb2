/*
 * Runs the flushes that syncSoon asks for on one worker thread, with requested_, busy_ and error_
 * shared under mutex_. The worker clears requested_ and marks busy_ while it flushes with the
 * mutex unlocked. syncNow waits until both are clear, then flushes on the caller's thread. The
 * first failure waits in error_ for the next caller.
 */
#include "base/FileSync.h"

#include "base/AppendedFile.h"

namespace ferovia {

BackgroundFileSync::BackgroundFileSync() : thread_([this] { run(); }) {}

BackgroundFileSync::~BackgroundFileSync()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

int BackgroundFileSync::takeErrorLocked()
{
    const int error = error_;
    error_ = 0;
    return error;
}

int BackgroundFileSync::syncSoon(int fd)
{
    std::lock_guard lock(mutex_);
    // A request the worker has not yet taken is replaced, so only the latest fd is flushed.
    requested_ = fd;
    wake_.notify_all();
    return takeErrorLocked();
}

int BackgroundFileSync::syncNow(int fd)
{
    std::unique_lock lock(mutex_);
    // A flush asked earlier comes first; its error is reported here.
    wake_.wait(lock, [this] { return !requested_ && !busy_; });
    const int earlier = takeErrorLocked();
    lock.unlock();
    const int now = flushToDisk(fd);
    return earlier != 0 ? earlier : now;
}

void BackgroundFileSync::run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return requested_ || stopping_; });
        // A request still pending when stopping is set is flushed before the thread ends.
        if (!requested_) return;
        const int fd = *requested_;
        requested_.reset();
        busy_ = true;
        lock.unlock();
        const int error = flushToDisk(fd);
        lock.lock();
        busy_ = false;
        if (error != 0 && error_ == 0) error_ = error;
        wake_.notify_all();
    }
}

}  // namespace ferovia
