/*
 * Converts between UTF-8 and UTF-16 with the two-call Win32 pattern: a first call with no buffer
 * returns the length needed, and a second fills a string of that size. errorText has the system
 * allocate its message and frees it with LocalFree.
 */
#include "base/Win32Text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace ferovia::win32 {

std::wstring toWide(std::string_view utf8)
{
    // A zero length would make the sizing call fail, so empty input returns at once.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view wide)
{
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string errorText(unsigned long code)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A failed FormatMessageW leaves buffer null and length 0, giving an empty text.
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    // System texts end in a full stop and a line end; the messages that quote
    // them put their own punctuation around.
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.')) {
        text.pop_back();
    }
    // Empty after trimming, as when the system has no text for the code, gives "erreur" and the
    // number.
    if (text.empty()) return "erreur " + std::to_string(code);
    return toUtf8(text);
}

}  // namespace ferovia::win32
