#pragma once
// A program started by a test, as a user would start it: its standard output
// and error go to files, its standard input is a pipe the test can write to.
#include <sys/types.h>

#include <chrono>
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

    void writeInput(const std::string& bytes);
    void signal(int number);
    // The exit status, or nothing when the program did not end in time.
    std::optional<int> waitFor(std::chrono::milliseconds patience);

    std::string output() const;
    std::string errors() const;

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::optional<int> status_;
    std::filesystem::path outputFile_;
    std::filesystem::path errorFile_;
};

// Waits until path exists (a link a program makes); false after patience.
bool waitForPath(const std::filesystem::path& path, std::chrono::milliseconds patience);

}  // namespace ferovia::test
