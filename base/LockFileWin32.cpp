// The lock on Windows: LockFileEx on one byte far past the holder text, so
// that the text stays readable to those who wait; the handle is not
// inherited by the processes the program starts.
#include <process.h>

#include <cstdint>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "base/LockFile.h"

namespace ferovia {

namespace {

// Others may open, write and delete the file while it is locked, so a waiter can still read the
// holder line with holderLine.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The byte locked: at 4 Gio, where no holder text reaches.
OVERLAPPED lockedByte()
{
    OVERLAPPED place{};
    place.Offset = 0;
    place.OffsetHigh = 1;
    return place;
}

}  // namespace

LockFile::Attempt LockFile::tryTake(const std::filesystem::path& path, std::string_view holder)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the right to write, the existing file is opened for reading only. LockFileEx still
    // locks it, but the holder text cannot be written.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        file =
            CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) return {};
    // Anything but a disk file at that name (a device, a pipe) is neither taken nor busy.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return {};
    }
    OVERLAPPED place = lockedByte();
    // LOCKFILE_FAIL_IMMEDIATELY makes a lock another holds fail at once with ERROR_LOCK_VIOLATION,
    // which counts as busy. Any other failure gives neither taken nor busy.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
        const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(file);
        return {nullptr, busy};
    }
    const std::string line = std::to_string(_getpid()) + " " + std::string(holder) + "\r\n";
    DWORD written = 0;
    // The line is written at offset 0 and the file cut right after it, so a longer line from an
    // earlier holder does not remain. If the write fails, the earlier text stays.
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
        SetEndOfFile(file);
    }
    return {std::unique_ptr<LockFile>(new LockFile(reinterpret_cast<std::intptr_t>(file))), false};
}

LockFile::~LockFile()
{
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    OVERLAPPED place = lockedByte();
    UnlockFileEx(file, 0, 1, 0, &place);
    CloseHandle(file);
}

std::string LockFile::holderLine(const std::filesystem::path& path)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    char text[512];
    DWORD n = 0;
    const BOOL read = ReadFile(file, text, sizeof text, &n, nullptr);
    CloseHandle(file);
    // At most 512 bytes are read, and only the text before the first line end is kept.
    if (!read || n == 0) return {};
    const std::string_view all(text, n);
    return std::string(all.substr(0, all.find_first_of("\r\n")));
}

}  // namespace ferovia
