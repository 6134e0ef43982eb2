// Reading on Windows: the path is looked at first, then opened for reading
// with every sharing allowed, and what was opened must be a file on a disk
// (a device name such as COM1 or a pipe is refused without a read).
#include <algorithm>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "base/RegularFile.h"

namespace ferovia {

namespace {

std::error_code lastError()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

}  // namespace

FileReading readRegularFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    FileReading content;
    content.kind = fileKind(path, content.error);
    if (content.error || content.kind != FileKind::regular) return content;

    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            content.kind = FileKind::missing;
        } else {
            content.error = {static_cast<int>(error), std::system_category()};
        }
        return content;
    }
    content.opened = true;
    const DWORD type = GetFileType(file);
    LARGE_INTEGER size{};
    if (type == FILE_TYPE_PIPE) {
        content.kind = FileKind::fifo;
    } else if (type != FILE_TYPE_DISK) {
        content.kind = FileKind::device;
    } else if (!GetFileSizeEx(file, &size)) {
        content.error = lastError();
    } else if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        content.tooLarge = true;
    } else {
        content.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
        char chunk[16 * 1024];
        while (true) {
            DWORD got = 0;
            if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
                content.error = lastError();
                break;
            }
            if (got == 0) break;
            content.bytes.append(chunk, got);
            if (content.bytes.size() > maxBytes) {
                content.tooLarge = true;
                break;
            }
        }
    }
    CloseHandle(file);
    if (content.error || content.tooLarge || content.kind != FileKind::regular) content.bytes.clear();
    return content;
}

}  // namespace ferovia
