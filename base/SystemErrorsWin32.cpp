// On Windows the system category holds the numbers of GetLastError: those a
// user meets with files and ports are read as the errno they stand for; the
// others keep the system's own text, in the user's language.
#include <cerrno>

#include "base/SystemErrors.h"
#include "base/Win32Text.h"

namespace ferovia {

namespace {

struct SystemToErrno {
    unsigned long system;
    int error;
};

// The numbers of winerror.h, written out: this table is the only user.
constexpr SystemToErrno kErrnoOf[] = {
    {2, ENOENT},          // ERROR_FILE_NOT_FOUND
    {3, ENOENT},          // ERROR_PATH_NOT_FOUND
    {5, EACCES},          // ERROR_ACCESS_DENIED
    {19, EROFS},          // ERROR_WRITE_PROTECT
    {21, ENXIO},          // ERROR_NOT_READY
    {23, EIO},            // ERROR_CRC
    {32, EBUSY},          // ERROR_SHARING_VIOLATION
    {33, EBUSY},          // ERROR_LOCK_VIOLATION
    {39, ENOSPC},         // ERROR_HANDLE_DISK_FULL
    {80, EEXIST},         // ERROR_FILE_EXISTS
    {112, ENOSPC},        // ERROR_DISK_FULL
    {170, EBUSY},         // ERROR_BUSY
    {183, EEXIST},        // ERROR_ALREADY_EXISTS
    {206, ENAMETOOLONG},  // ERROR_FILENAME_EXCED_RANGE
    {223, EFBIG},         // ERROR_FILE_TOO_LARGE
    {267, ENOTDIR},       // ERROR_DIRECTORY
    {1117, EIO},          // ERROR_IO_DEVICE
    {1167, ENXIO},        // ERROR_DEVICE_NOT_CONNECTED
};

}  // namespace

std::string systemErrorText(const std::error_code& error)
{
    if (error.category() == std::generic_category()) return systemErrorText(error.value());
    if (error.category() == std::system_category()) {
        const auto code = static_cast<unsigned long>(error.value());
        for (const SystemToErrno& e : kErrnoOf) {
            if (e.system == code) return systemErrorText(e.error);
        }
        return win32::errorText(code);
    }
    return error.message();
}

}  // namespace ferovia
