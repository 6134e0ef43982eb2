#include "base/spreadsheet/OfficeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/Errors.h"

extern char** environ;

namespace ferovia {

namespace {

// Variables that tie a UNO process to one installation: ours, not the child's.
bool keptForChild(const char* entry)
{
    return std::strncmp(entry, "URE_BOOTSTRAP=", 14) != 0 && std::strncmp(entry, "UNO_PATH=", 9) != 0;
}

// Every process of the group but its leader, read from /proc.
std::vector<pid_t> groupMembers(pid_t group)
{
    std::vector<pid_t> members;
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
        if (pgrp == group && pid != group) members.push_back(pid);
    }
    return members;
}

void markAllDescriptorsCloseOnExec()
{
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd < 4096; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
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
        throw UserError("Impossible de lancer « " + program.string() + " » : " + std::strerror(errno) + ".");
    }

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (endsWithUs) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // We may have ended before the signal was set: nobody is left to
            // end this process.
            if (getppid() != parent) _exit(127);
        }
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        markAllDescriptorsCloseOnExec();
        execve(argv[0], argv.data(), envp.data());
        int err = errno;
        ssize_t ignored = write(execError[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    int forkErrno = errno;
    ::close(devNull);
    ::close(execError[1]);
    if (pid < 0) {
        ::close(execError[0]);
        throw UserError("Impossible de lancer « " + program.string() + " » : " + std::strerror(forkErrno) + ".");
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
        throw UserError("Impossible de lancer « " + program.string() + " » : " + std::strerror(childErrno) + ".");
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
        for (pid_t member : groupMembers(pid_)) kill(member, SIGKILL);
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
    std::ifstream in(lock, std::ios::binary);
    if (!in) return false;
    char text[4096];
    in.read(text, sizeof text);
    std::string_view content(text, static_cast<std::size_t>(in.gcount()));
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);
    const std::string ownEnd = "," + fileUrl(profile) + ";";
    if (content.size() < ownEnd.size() || content.substr(content.size() - ownEnd.size()) != ownEnd) return false;
    std::error_code ec;
    return std::filesystem::remove(lock, ec);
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
