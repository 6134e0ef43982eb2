/*
 * Keeps one table per process of the layout folders it has locked, keyed by absolute path, with a
 * count of nested holders, so only the outermost LayoutLock touches the lock file. The constructor
 * retries LockFile::tryTake every 50 ms until the patience runs out. While LayoutLockWaits has set
 * a clock and pump, it waits on them; otherwise it sleeps. The destructor lowers the count and
 * releases the file at zero. A folder whose lock file cannot be made is recorded with no file, so
 * it nests the same way.
 */
#include "base/LayoutLock.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/AtomicFile.h"
#include "base/DataFiles.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/LockFile.h"
#include "base/TextRecord.h"

namespace ferovia {

namespace {

// Between two tries of a lock that another holds.
constexpr double kRetrySeconds = 0.05;

struct Held {
    std::unique_ptr<LockFile> file;  // none: a folder written without a lock
    // The number of live LayoutLock objects of this process on the folder; the entry is erased
    // when it falls to 0.
    int depth = 0;
};

struct ProcessLocks {
    std::mutex mutex;
    std::map<std::string, Held> held;  // by the folder's absolute path
    std::string holder = "ferovia";
    Clock* clock = nullptr;
    EventPump* pump = nullptr;
};

ProcessLocks& processLocks()
{
    static ProcessLocks locks;
    return locks;
}

std::filesystem::path absoluteFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    if (ec) return folder;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
    // Falls back to the lexical form when the path cannot be resolved, so two spellings of one
    // folder, such as "." and its full path, give one key where the system allows.
    return ec ? absolute.lexically_normal() : canonical;
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "1234 ferovia route save nord" → the refusal's words for the holder.
std::string holderWords(const std::string& line)
{
    const std::size_t space = line.find(' ');
    const std::string number = line.substr(0, space);
    if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos ||
        space == std::string::npos || space + 1 == line.size()) {
        return "par un autre programme FEROVIA";
    }
    return ": " + guillemets(shownField(line.substr(space + 1))) + " (processus " + number + ") y écrit";
}

}  // namespace

LayoutLock::LayoutLock(const std::filesystem::path& folder)
{
    const std::filesystem::path absolute = absoluteFolder(folder);
    key_ = absolute.generic_string();
    ProcessLocks& locks = processLocks();
    std::string holder;
    {
        std::lock_guard guard(locks.mutex);
        auto it = locks.held.find(key_);
        if (it != locks.held.end()) {
            ++it->second.depth;
            return;
        }
        // The holder is copied under the mutex because the lock file is tried, and waited for,
        // without holding it.
        holder = locks.holder;
    }
    auto now = [&locks] { return locks.clock ? locks.clock->now() : steadySeconds(); };
    const std::filesystem::path lockFile = absolute / kLayoutLockFile;
    const double deadline = now() + kLayoutLockPatience;
    while (true) {
        LockFile::Attempt attempt = LockFile::tryTake(lockFile, holder);
        // Not busy and no lock means the file cannot be made there. The folder is still recorded,
        // so nested locks count on it.
        if (attempt.lock || !attempt.busy) {
            const bool locked = attempt.lock != nullptr;
            {
                std::lock_guard guard(locks.mutex);
                locks.held[key_] = Held{std::move(attempt.lock), 1};
            }
            if (locked) {
                removeLeftoverTemporaries(absolute);
                removeLeftoverTemporaries(absolute / kRouteFolder);
            }
            return;
        }
        const double at = now();
        if (at >= deadline) {
            throw UserError("Le dossier " + guillemets(absolute.generic_string()) + " est occupé " +
                            holderWords(LockFile::holderLine(lockFile)) + ". Rien n'a été écrit après " +
                            std::to_string(static_cast<int>(kLayoutLockPatience)) +
                            " s d'attente ; réessayez quand il aura fini.");
        }
        // The last wait is cut at the deadline: at 1.98 s into a 2 s patience it waits 0.02 s, not
        // 0.05.
        const double until = std::min(at + kRetrySeconds, deadline);
        if (locks.clock && locks.pump) {
            locks.pump->waitUntil(until, false);
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(until - at));
        }
    }
}

LayoutLock::~LayoutLock()
{
    ProcessLocks& locks = processLocks();
    // released is declared before the guard, so the lock file is closed only after the mutex is
    // let go.
    std::unique_ptr<LockFile> released;
    std::lock_guard guard(locks.mutex);
    auto it = locks.held.find(key_);
    if (it == locks.held.end() || --it->second.depth > 0) return;
    released = std::move(it->second.file);
    locks.held.erase(it);
}

void setLayoutLockHolder(std::string description)
{
    std::lock_guard guard(processLocks().mutex);
    processLocks().holder = std::move(description);
}

LayoutLockWaits::LayoutLockWaits(Clock& clock, EventPump& pump)
    : previousClock_(processLocks().clock), previousPump_(processLocks().pump)
{
    processLocks().clock = &clock;
    processLocks().pump = &pump;
}

LayoutLockWaits::~LayoutLockWaits()
{
    processLocks().clock = previousClock_;
    processLocks().pump = previousPump_;
}

}  // namespace ferovia
