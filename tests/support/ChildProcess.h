#pragma once
// A program started by a test, as a user would start it: its standard output
// and error go to files, its standard input is a pipe the test can write to.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferovia::test {

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                 const std::filesystem::path& outputFolder, const std::string& name);
    ~ChildProcess();  // kills the program if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when not all of the bytes could be written.
    bool writeInput(const std::string& bytes);
    // The program sees the end of its input.
    void closeInput();
    void signal(int number);
    // The exit status, or nothing when the program did not end in time.
    std::optional<int> waitFor(std::chrono::milliseconds patience);

    // The first line of standard output, after the last one returned here,
    // that holds text; nothing when none came in time or the program ended.
    std::optional<std::string> waitForLine(const std::string& text, std::chrono::milliseconds patience);

    std::string output() const;
    // The lines of standard output ended so far, without their line ends.
    std::vector<std::string> outputLines() const;
    std::string errors() const;

private:
    bool ended();  // collects the exit status once the program has ended

    pid_t pid_ = -1;
    int input_ = -1;
    std::optional<int> status_;
    std::size_t linesSeen_ = 0;
    std::filesystem::path outputFile_;
    std::filesystem::path errorFile_;
};

// Waits until path exists (a link a program makes); false after patience.
bool waitForPath(const std::filesystem::path& path, std::chrono::milliseconds patience);

}  // namespace ferovia::test
