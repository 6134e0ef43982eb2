#pragma once
// One writer at a time in a layout folder. Every operation that writes the
// layout's files (a command, a button, an editor's save) holds the folder's
// lock from before it reads what it will change until its last write: the
// lock file ".ferovia.lock" of the folder, held with the system's advisory
// lock (base/LockFile.h), which the system releases when the process ends,
// however it ends. Reading needs no lock: every file is replaced whole.
//
// A writer waits for the lock up to 2 s, then is refused with a UserError
// naming the folder and what holds it (the holder's process number and its
// description, which the lock file keeps), with nothing written. Within one
// process the lock is taken again freely: an operation that calls another
// holds it once. A folder where the lock file cannot be made (a folder that
// cannot be written) is written without it: the write fails there with its
// own message.
//
// The writer that takes the lock removes the temporaries that writers who
// died left in the folder and in its route folder (removeLeftoverTemporaries).
#include <filesystem>
#include <string>

#include "base/Clock.h"

namespace ferovia {

inline constexpr const char* kLayoutLockFile = ".ferovia.lock";
// Seconds a writer waits for the lock before it is refused.
inline constexpr double kLayoutLockPatience = 2.0;

class LayoutLock {
public:
    // The lock of folder, the layout's (the working folder) unless told.
    explicit LayoutLock(const std::filesystem::path& folder = ".");
    ~LayoutLock();
    LayoutLock(const LayoutLock&) = delete;
    LayoutLock& operator=(const LayoutLock&) = delete;

private:
    std::string key_;
};

// What this process says it is in the lock files it holds, for the refusal
// that others see: "ferovia route save nord", "ferovia (fenêtre principale)".
// "ferovia" until set.
void setLayoutLockHolder(std::string description);

// While it lives, writers wait for a lock on this clock (the pump holds the
// thread): a test's virtual clock. Otherwise they wait on the steady clock,
// sleeping.
class LayoutLockWaits {
public:
    LayoutLockWaits(Clock& clock, EventPump& pump);
    ~LayoutLockWaits();
    LayoutLockWaits(const LayoutLockWaits&) = delete;
    LayoutLockWaits& operator=(const LayoutLockWaits&) = delete;

private:
    Clock* previousClock_;
    EventPump* previousPump_;
};

}  // namespace ferovia
