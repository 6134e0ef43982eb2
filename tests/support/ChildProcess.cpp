/*
 * Runs a program in a forked child whose standard input is the read end of a pipe and whose
 * standard output and error go to name.out and name.err in outputFolder. The test can then feed it
 * input, send it signals, and poll for its exit status or for lines of its output. ended() is the
 * only place the child is reaped, and it caches the status in status_. signal, the destructor and
 * the waits all check status_ first, so a reaped pid is never signalled or waited on again. Output
 * is read back by rereading the file on each call.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

namespace ferovia::test {

namespace {

// Rereads the whole file on each call, so every read sees what the program has written up to that
// moment.
std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& outputFolder, const std::string& name)
    : outputFile_(outputFolder / (name + ".out")), errorFile_(outputFolder / (name + ".err"))
{
    // Close-on-exec, so that programs started later do not hold this input open.
    int in[2];
    // If pipe2 fails, pid_ and input_ stay -1, so writeInput returns false, ended() is true at
    // once and waitFor returns nothing; a failed fork also leaves pid_ at -1.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    // Child side: the O_CLOEXEC descriptors close at exec, but their dup2 copies on 0, 1 and 2
    // stay open because dup2 clears close-on-exec on the copy. The pipe's write end therefore
    // never stays open in the child, and the child sees end of input once the parent closes it.
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        int out = ::open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int err = ::open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // Overwrites inherited variables of the same name; all others are inherited unchanged.
        for (const auto& [key, value] : environment) ::setenv(key.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        // execv does no PATH search, so argv[0] must be a path; if exec fails, the child exits
        // with 127, which waitFor then reports.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    input_ = in[1];
}

ChildProcess::~ChildProcess()
{
    // Kills only a child not yet reaped; waitpid then reaps it so no zombie is left.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) ::close(input_);
}

bool ChildProcess::writeInput(const std::string& bytes)
{
    // A single write may take fewer bytes than asked, so the loop continues from the count already
    // written.
    for (std::size_t written = 0; written < bytes.size();) {
        ssize_t n = input_ >= 0 ? ::write(input_, bytes.data() + written, bytes.size() - written) : -1;
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 or an error other than EINTR, including after closeInput, gives false.
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void ChildProcess::closeInput()
{
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

void ChildProcess::signal(int number)
{
    // No signal once the status is collected, since a reaped pid may belong to another process.
    if (pid_ > 0 && !status_) ::kill(pid_, number);
}

bool ChildProcess::ended()
{
    int status = 0;
    if (!status_ && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The status is the exit code, or 128 plus the signal number when a signal ended the
        // program, e.g. 137 for SIGKILL.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return status_.has_value() || pid_ <= 0;
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds patience)
{
    auto end = std::chrono::steady_clock::now() + patience;
    // Polls every 20 ms; with zero patience ended() is still checked once.
    while (!ended() && std::chrono::steady_clock::now() <= end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& text, std::chrono::milliseconds patience)
{
    auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Checked before reading: once it has ended, all it wrote is in the file.
        bool over = ended();
        std::vector<std::string> lines = outputLines();
        // Only complete lines past linesSeen_ are scanned. Non-matching lines before the match are
        // skipped for good, while lines scanned without a match are looked at again on the next
        // call.
        for (std::size_t i = linesSeen_; i < lines.size(); ++i) {
            if (lines[i].find(text) == std::string::npos) continue;
            linesSeen_ = i + 1;
            return lines[i];
        }
        if (over || std::chrono::steady_clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ChildProcess::output() const
{
    return slurp(outputFile_);
}

std::vector<std::string> ChildProcess::outputLines() const
{
    std::vector<std::string> lines;
    std::string text = output();
    // Text after the last newline is left out, so "a\nb" gives {"a"}; a half-written line is never
    // matched.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

std::string ChildProcess::errors() const
{
    return slurp(errorFile_);
}

bool waitForPath(const std::filesystem::path& path, std::chrono::milliseconds patience)
{
    auto end = std::chrono::steady_clock::now() + patience;
    std::error_code ec;
    // symlink_status makes a dangling link count as present; errors from it count as absent.
    while (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace ferovia::test
