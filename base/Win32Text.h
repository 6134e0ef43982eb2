#pragma once
// Text across the Win32 calls of the Windows back ends: the program's UTF-8
// strings to the UTF-16 of the wide calls and back, and the system's own text
// for an error number. Windows only.
#include <string>
#include <string_view>

namespace ferovia::win32 {

// Invalid UTF-8 (or UTF-16) gives U+FFFD where it stands; nothing throws.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

// The system's text for an error number of GetLastError, in the user's
// language, without its line end; "erreur N" when the system has none.
std::string errorText(unsigned long code);

}  // namespace ferovia::win32
