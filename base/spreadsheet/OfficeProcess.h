#pragma once
// The office application as a child process of ours, in a process group of its
// own. The object always ends it: on destruction the process is killed if it
// still runs, and reaped, unless it was handed over to the user with detach().
//
// soffice is a launcher that runs the real application as its own child; the
// group is killed members first, each child before its parent, so that a
// stopped application never runs again once judged dead, and the launcher
// reaps what it ran.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ferovia {

class OfficeProcess {
public:
    // Starts the program with these arguments, standard streams on /dev/null.
    // A UserError when it cannot be run at all.
    //
    // With endsWithUs, the program ends when the thread that started it ends
    // (this program killed, or gone without ending it). The process started
    // is then a guard, a copy of this one that holds nothing open: it runs
    // the program as its child in its group, ends with the program's status,
    // and has a parent-death signal. When that signal comes, the group is
    // sent SIGTERM (the office launcher ends the application it runs, which
    // a SIGKILL would leave running), and what is left 10 s later, or once
    // the program has ended, is killed. The thread must be one that lives as
    // long as the program is ours (the window thread).
    OfficeProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  bool endsWithUs = true);
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;
    ~OfficeProcess();

    pid_t pid() const { return pid_; }

    // The exit code (or the signal that ended it) once the process has ended.
    std::optional<int> exitStatus() const;
    // True once the process has ended by a signal (exitStatus is then its number).
    bool endedBySignal() const;
    // Waits up to this long for the process to end by itself.
    bool waitForExit(std::chrono::milliseconds limit) const;
    // Kills the process group (members first), then reaps the process. Safe to call twice.
    void killAndReap();

    // Watchdog: kills the process group when the deadline passes before
    // disarm() or the next arm().
    void arm(std::chrono::steady_clock::duration limit);
    void disarm();
    bool killedByWatchdog() const;

    // Leaves the process running; a background thread reaps it when the user
    // ends it, then runs afterExit.
    void detach(std::function<void()> afterExit = {});

private:
    void killGroupLocked();
    std::optional<int> exitStatusLocked() const;
    void watch();

    pid_t pid_ = -1;
    mutable std::mutex mutex_;
    bool reaped_ = false;
    bool detached_ = false;
    bool stopping_ = false;
    bool killedByWatchdog_ = false;
    int status_ = -1;
    bool signalled_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::condition_variable wake_;
    std::thread watchdog_;
};

// The lock file LibreOffice keeps beside a document it has open:
// ".~lock.<name>#" in the document's folder.
std::filesystem::path officeLockFile(const std::filesystem::path& document);

// Removes the lock file of the document when it was left by an application
// that ran with this private profile (the lock names the user installation
// it was started with): our own, since no other application ever uses that
// profile. A lock naming anyone else, or that cannot be read, is left as it
// is. Call it once that application has ended. True when a lock was removed.
bool removeOwnLockFile(const std::filesystem::path& document, const std::filesystem::path& profile);

// What office applications killed before they ended leave behind, removed:
// the private profiles "ferovia-office-<pid>-XXXXXX" of the temporary folder
// that are ours, whose program <pid> has ended and that no running process
// names on its command line (an application handed over to the user keeps
// its own), and the temporaries "lu….tmp" that LibreOffice writes beside a
// workbook while it saves it, in workbookFolder. For the export, which holds
// the lock of workbookFolder (base/LayoutLock.h). Nothing throws.
void removeOfficeLeftovers(const std::filesystem::path& workbookFolder);

// "file:///..." for a local path, every byte outside the unreserved set
// percent-encoded (UTF-8 names stay intact).
std::string fileUrl(const std::filesystem::path& path);

}  // namespace ferovia
