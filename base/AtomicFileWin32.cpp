// Atomic replacement on Windows: the new content goes to a file of its own
// beside the target, is flushed to the disk, then moved over the target with
// write-through, so the move itself is on the disk when it returns.
#include <algorithm>
#include <random>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/Win32Text.h"

namespace ferovia {

namespace {

constexpr int kNameTries = 100;

[[noreturn]] void fail(const std::string& target, const char* what, DWORD error)
{
    throw UserError("Impossible d'écrire le fichier « " + target + " » (" + what + " : " + win32::errorText(error) +
                    ").");
}

// Creates a new file target.<random>.tmp for writing; its name goes into temp.
HANDLE createTemporary(const std::wstring& target, std::wstring& temp)
{
    std::random_device random;
    for (int i = 0; i < kNameTries; ++i) {
        temp = target + L"." + std::to_wstring(random()) + L".tmp";
        HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view content)
{
    const std::string target = path.generic_string();
    const std::wstring wideTarget = path.native();
    std::wstring temp;
    HANDLE file = createTemporary(wideTarget, temp);
    if (file == INVALID_HANDLE_VALUE) fail(target, "création", GetLastError());

    auto abandon = [&](const char* what) {
        const DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        DeleteFileW(temp.c_str());
        fail(target, what, error);
    };
    std::size_t done = 0;
    while (done < content.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, content.data() + done, chunk, &written, nullptr)) abandon("écriture");
        done += written;
    }
    if (!FlushFileBuffers(file)) abandon("écriture");
    const BOOL closed = CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!closed) abandon("écriture");
    if (!MoveFileExW(temp.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        abandon("remplacement");
    }
}

}  // namespace ferovia
