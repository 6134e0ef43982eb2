// Files replaced whole on Windows: the new content goes to a file of its own
// beside the target, is flushed to the disk, then moved over the target with
// write-through, so the move itself is on the disk when it returns. A new
// file is moved into place without MOVEFILE_REPLACE_EXISTING, which fails
// when a file is there. The rights of a file come from its folder.
#include <algorithm>
#include <random>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/SystemErrors.h"
#include "base/Win32Text.h"

namespace ferovia {

namespace {

constexpr int kNameTries = 100;

[[noreturn]] void fail(const std::filesystem::path& target, const char* step, DWORD error)
{
    throw UserError("Impossible d'écrire le fichier « " + target.generic_string() + " » (" + step + " : " +
                    systemErrorText(std::error_code(static_cast<int>(error), std::system_category())) + ").");
}

// Creates a new file <target>.ferovia-XXXXXX for writing; its name goes into temporary.
HANDLE createTemporary(const std::wstring& target, std::wstring& temporary)
{
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    const std::wstring mark = win32::toWide(kTemporaryMark);
    for (int i = 0; i < kNameTries; ++i) {
        temporary = target + mark;
        for (int k = 0; k < 6; ++k) temporary += kLetters[random() % 62];
        HANDLE file =
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

PreparedFile::PreparedFile(const std::filesystem::path& target, std::string_view content) : target_(target)
{
    std::wstring temporary;
    HANDLE file = createTemporary(target.native(), temporary);
    if (file == INVALID_HANDLE_VALUE) fail(target, "création", GetLastError());

    auto abandon = [&](const char* step) {
        const DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        DeleteFileW(temporary.c_str());
        fail(target, step, error);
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
    temporary_ = temporary;
}

PreparedFile::~PreparedFile()
{
    if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
}

void PreparedFile::replaceTarget()
{
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(target_, "remplacement", GetLastError());
    }
    temporary_.clear();
}

bool PreparedFile::createTarget()
{
    if (MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH)) {
        temporary_.clear();
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    fail(target_, "remplacement", error);
}

void reportFileSizeLimitAsError()
{
    // Windows has no file-size limit of a process: nothing to change.
}

}  // namespace ferovia
