#pragma once
// An advisory lock of the system's own on a file: flock on Linux, LockFileEx
// on Windows. It is held through an open file and released when the object
// goes or the process ends, however it ends (killed, crashed). Two LockFile
// objects on one file exclude each other, even within one process. Nothing
// throws.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ferovia {

class LockFile {
public:
    struct Attempt {
        std::unique_ptr<LockFile> lock;  // the lock, when taken
        bool busy = false;               // another holds it
    };
    // Opens the file at path (made when missing) and takes its lock without
    // waiting; once taken, the file holds this process's number and holder
    // (one line: "<pid> <holder>"). Neither taken nor busy: the file cannot
    // be opened or locked (a folder that cannot be written, a file system
    // without locks), and nobody can lock it there.
    static Attempt tryTake(const std::filesystem::path& path, std::string_view holder);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // The first line of the file at path, without its line end: "<pid>
    // <holder>" as its last holder wrote it; "" when it cannot be read.
    static std::string holderLine(const std::filesystem::path& path);

private:
    explicit LockFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;  // the descriptor on Linux, the HANDLE on Windows
};

}  // namespace ferovia
