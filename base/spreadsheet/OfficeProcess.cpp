#include "base/spreadsheet/OfficeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "base/Errors.h"
#include "base/RegularFile.h"
#include "base/SystemErrors.h"

extern char** environ;

namespace ferovia {

namespace {

// Variables that tie a UNO process to one installation: ours, not the child's.
bool keptForChild(const char* entry)
{
    return std::strncmp(entry, "URE_BOOTSTRAP=", 14) != 0 && std::strncmp(entry, "UNO_PATH=", 9) != 0;
}

// Every process of the group but its leader, read from /proc, each after
// its children: in that order a stopped application always has its SIGKILL
// before its launcher dies. Killed launcher first, the guard would end with
// it, and the kernel continues the stopped members of a group left without a
// parent outside it (SIGHUP then SIGCONT): the application, judged dead, would
// run again until its own SIGKILL came, long enough to answer a call or write
// a file on a loaded machine.
std::vector<pid_t> groupMembersChildrenFirst(pid_t group)
{
    struct Member {
        pid_t pid;
        pid_t parent;
        int depth = 0;
    };
    std::vector<Member> members;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid pgrp ...: comm may hold spaces and parentheses.
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (!(rest >> state >> ppid >> pgrp)) continue;
        pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pgrp == group && pid != group) members.push_back({pid, static_cast<pid_t>(ppid)});
    }
    // Depth below the leader, counted through members only (a chain is short).
    for (Member& m : members) {
        pid_t parent = m.parent;
        for (std::size_t hops = 0; hops < members.size(); ++hops) {
            auto up = std::find_if(members.begin(), members.end(), [&](const Member& o) { return o.pid == parent; });
            if (up == members.end()) break;
            ++m.depth;
            parent = up->parent;
        }
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.depth > b.depth; });
    std::vector<pid_t> ordered;
    for (const Member& m : members) ordered.push_back(m.pid);
    return ordered;
}

void markAllDescriptorsCloseOnExec()
{
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd < 4096; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// What follows runs in a child of a threaded process before exec: only
// async-signal-safe calls, no allocation.

// Runs the program in this process; the pipe gets errno when it cannot.
[[noreturn]] void execProgram(char* const* argv, char* const* envp, int execError)
{
    markAllDescriptorsCloseOnExec();
    execve(argv[0], argv, envp);
    int err = errno;
    ssize_t ignored = write(execError, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

// Ends this process as the program ended: with its exit code, or by its signal.
[[noreturn]] void endLike(int status)
{
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    const int sig = WTERMSIG(status);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(sig, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    kill(getpid(), sig);
    _exit(128 + sig);
}

// How long the office application has to end by itself once we are gone,
// before what is left of it is killed. Its launcher may stay behind when
// asked to end, and a killed launcher leaves the application running.
constexpr int kGraceSeconds = 10;

// The guard: leader of the group and parent of the program, it ends as the
// program ends. Its parent-death signal (SIGTERM, taken with sigwaitinfo like
// SIGCHLD) says that we are gone: the whole group is asked to end, and after
// the program has ended or kGraceSeconds have passed, what is left of the
// group is killed, the guard with it.
[[noreturn]] void guard(pid_t program, const sigset_t& watched)
{
    siginfo_t info;
    int status = 0;
    while (sigwaitinfo(&watched, &info) != SIGTERM) {
        const pid_t ended = waitpid(program, &status, WNOHANG);
        if (ended == program) endLike(status);
        if (ended < 0 && errno == ECHILD) _exit(127);
    }
    kill(0, SIGTERM);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kGraceSeconds;
    while (waitpid(program, &status, WNOHANG) == 0) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) left.tv_sec -= 1, left.tv_nsec += 1000000000L;
        if (left.tv_sec < 0) break;
        sigtimedwait(&watched, &info, &left);
    }
    kill(0, SIGKILL);
    _exit(127);
}

}  // namespace

OfficeProcess::OfficeProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             bool endsWithUs)
{
    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> argStorage;
    argStorage.push_back(program.string());
    argStorage.insert(argStorage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argStorage) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        if (keptForChild(*e)) envp.push_back(*e);
    }
    envp.push_back(nullptr);

    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    int execError[2];
    if (devNull < 0 || pipe2(execError, O_CLOEXEC) != 0) {
        if (devNull >= 0) ::close(devNull);
        throw UserError("Impossible de lancer « " + program.string() + " » : " + systemErrorText(errno) + ".");
    }

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        if (!endsWithUs) execProgram(argv.data(), envp.data(), execError[1]);

        // This process stays as the program's guard (above); the program runs
        // in a child of it, in the same group.
        sigset_t watched;
        sigset_t previous;
        sigemptyset(&watched);
        sigaddset(&watched, SIGTERM);
        sigaddset(&watched, SIGCHLD);
        sigprocmask(SIG_BLOCK, &watched, &previous);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &plain, nullptr);  // so that the program is ours to reap
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // We may have ended before the signal was set.
        if (getppid() != parent) _exit(127);
        const pid_t program = fork();
        if (program == 0) {
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            execProgram(argv.data(), envp.data(), execError[1]);
        }
        // The guard keeps nothing of ours open.
        if (close_range(3, ~0U, 0) != 0) {
            for (int fd = 3; fd < 4096; ++fd) ::close(fd);
        }
        if (program < 0) _exit(127);
        guard(program, watched);
    }
    int forkErrno = errno;
    ::close(devNull);
    ::close(execError[1]);
    if (pid < 0) {
        ::close(execError[0]);
        throw UserError("Impossible de lancer « " + program.string() + " » : " + systemErrorText(forkErrno) + ".");
    }
    setpgid(pid, pid);  // also from here, so that the group exists before we may kill it

    int childErrno = 0;
    ssize_t got;
    do {
        got = read(execError[0], &childErrno, sizeof childErrno);
    } while (got < 0 && errno == EINTR);
    ::close(execError[0]);
    if (got == sizeof childErrno) {
        waitpid(pid, nullptr, 0);
        throw UserError("Impossible de lancer « " + program.string() + " » : " + systemErrorText(childErrno) + ".");
    }

    pid_ = pid;
    watchdog_ = std::thread([this] { watch(); });
}

OfficeProcess::~OfficeProcess()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
    killAndReap();
}

std::optional<int> OfficeProcess::exitStatusLocked() const
{
    if (reaped_) return status_;
    if (detached_) return std::nullopt;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid_) {
        return std::nullopt;
    }
    return info.si_status;
}

bool OfficeProcess::endedBySignal() const
{
    std::lock_guard lock(mutex_);
    if (reaped_) return signalled_;
    if (detached_) return false;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid_) {
        return false;
    }
    return info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
}

std::optional<int> OfficeProcess::exitStatus() const
{
    std::lock_guard lock(mutex_);
    return exitStatusLocked();
}

bool OfficeProcess::waitForExit(std::chrono::milliseconds limit) const
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exitStatus()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void OfficeProcess::killGroupLocked()
{
    // While the leader is not reaped its pid names our group and nobody else's.
    if (reaped_ || detached_) return;
    if (!exitStatusLocked()) {
        for (pid_t member : groupMembersChildrenFirst(pid_)) kill(member, SIGKILL);
        // The launcher reaps the application it ran and ends by itself.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!exitStatusLocked() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    kill(-pid_, SIGKILL);
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
        signalled_ = WIFSIGNALED(status);
    }
    reaped_ = true;
}

void OfficeProcess::killAndReap()
{
    std::lock_guard lock(mutex_);
    killGroupLocked();
}

void OfficeProcess::arm(std::chrono::steady_clock::duration limit)
{
    {
        std::lock_guard lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + limit;
    }
    wake_.notify_all();
}

void OfficeProcess::disarm()
{
    std::lock_guard lock(mutex_);
    deadline_.reset();
}

bool OfficeProcess::killedByWatchdog() const
{
    std::lock_guard lock(mutex_);
    return killedByWatchdog_;
}

void OfficeProcess::watch()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!deadline_) {
            wake_.wait(lock);
        } else if (std::chrono::steady_clock::now() < *deadline_) {
            wake_.wait_until(lock, *deadline_);
        } else {
            deadline_.reset();
            if (!reaped_ && !detached_) {
                killedByWatchdog_ = true;
                killGroupLocked();
            }
        }
    }
}

void OfficeProcess::detach(std::function<void()> afterExit)
{
    std::lock_guard lock(mutex_);
    if (reaped_ || detached_) return;
    detached_ = true;
    deadline_.reset();
    std::thread([pid = pid_, afterExit = std::move(afterExit)] {
        waitpid(pid, nullptr, 0);
        if (afterExit) afterExit();
    }).detach();
}

std::filesystem::path officeLockFile(const std::filesystem::path& document)
{
    return document.parent_path() / (".~lock." + document.filename().string() + "#");
}

bool removeOwnLockFile(const std::filesystem::path& document, const std::filesystem::path& profile)
{
    // One line: "author,user,host,date,user installation URL;". The URL is
    // the one the application was started with, the profile a folder made
    // for it alone.
    const std::filesystem::path lock = officeLockFile(document);
    // Read as a data file: what is no regular file (a FIFO) is left unread.
    const FileReading read = readRegularFile(lock, 4096);
    if (read.kind != FileKind::regular || read.error || read.tooLarge) return false;
    std::string_view content = read.bytes;
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);
    const std::string ownEnd = "," + fileUrl(profile) + ";";
    if (content.size() < ownEnd.size() || content.substr(content.size() - ownEnd.size()) != ownEnd) return false;
    std::error_code ec;
    return std::filesystem::remove(lock, ec);
}

namespace {

bool alphanumeric(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The program that made a profile "ferovia-office-<pid>-XXXXXX"; 0 for another name.
pid_t profileMaker(std::string_view name)
{
    constexpr std::string_view kPrefix = "ferovia-office-";
    if (!name.starts_with(kPrefix)) return 0;
    name.remove_prefix(kPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9 || name.size() != dash + 7) return 0;
    const std::string_view number = name.substr(0, dash);
    if (number.find_first_not_of("0123456789") != std::string_view::npos || !alphanumeric(name.substr(dash + 1))) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(std::string(number)));
}

// LibreOffice's temporary beside a document it saves: "lu" letters and digits ".tmp".
bool officeTemporaryName(std::string_view name)
{
    return name.starts_with("lu") && name.ends_with(".tmp") && alphanumeric(name.substr(2, name.size() - 6));
}

// The command lines of the running processes that we may see.
std::vector<std::string> runningCommandLines()
{
    std::vector<std::string> lines;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(it->path() / "cmdline", std::ios::binary);
        lines.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return lines;
}

}  // namespace

void removeOfficeLeftovers(const std::filesystem::path& workbookFolder)
{
    std::error_code ec;
    std::vector<std::filesystem::path> gone;
    std::optional<std::vector<std::string>> commandLines;  // read once, when a profile may have to go
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    for (std::filesystem::directory_iterator it(temporary, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t maker = profileMaker(name);
        struct stat folder {};
        if (maker <= 0 || ::lstat(it->path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
            folder.st_uid != ::geteuid()) {
            continue;
        }
        if (::kill(maker, 0) == 0 || errno != ESRCH) continue;
        if (!commandLines) commandLines = runningCommandLines();
        const bool named = std::any_of(commandLines->begin(), commandLines->end(),
                                       [&](const std::string& line) { return line.find(name) != std::string::npos; });
        if (!named) gone.push_back(it->path());
    }
    for (std::filesystem::directory_iterator it(workbookFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (officeTemporaryName(it->path().filename().string()) && it->is_regular_file(kind)) {
            gone.push_back(it->path());
        }
    }
    for (const std::filesystem::path& path : gone) std::filesystem::remove_all(path, ec);
}

std::string fileUrl(const std::filesystem::path& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : std::filesystem::absolute(path).lexically_normal().string()) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

}  // namespace ferovia
