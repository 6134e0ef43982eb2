#pragma once
// A file written while the events it records happen: emptied (or made) when
// it opens, and every text appended is in the file when append() returns, so
// a crash of the program loses nothing appended. Others may read the file
// meanwhile. Bringing it down to the disk is a FileSync's (base/FileSync.h),
// on its descriptor, or flushToDisk's.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace ferovia {

class AppendedFile {
public:
    // What failed: the step ("ouverture", "écriture") and its errno.
    struct Failure : std::runtime_error {
        Failure(std::string step, int error) : std::runtime_error(step), step(std::move(step)), error(error) {}
        std::string step;
        int error;
    };

    // Throws Failure ("ouverture") when the file cannot be made or emptied.
    explicit AppendedFile(const std::filesystem::path& path);
    ~AppendedFile() { close(); }
    AppendedFile(const AppendedFile&) = delete;
    AppendedFile& operator=(const AppendedFile&) = delete;

    // Throws Failure ("écriture"); what was appended before stays.
    void append(std::string_view text);
    // The C runtime's descriptor of the file (the system's on Linux); -1 once
    // closed.
    int descriptor() const { return fd_; }
    // Further appends are refused; closing twice does nothing.
    void close();

private:
    int fd_ = -1;
};

// Brings what was written to the file of a C runtime descriptor down to the
// disk and returns once it is there: 0, or the errno of the failure.
int flushToDisk(int fd);

}  // namespace ferovia
