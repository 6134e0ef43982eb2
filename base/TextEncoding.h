#pragma once
// The two encodings of the layout's text files: UTF-8, which FEROVIA writes,
// and Windows-1252, the ANSI code page of a French Windows, in which files
// made there may come ("dépôt" is d\xE9p\xF4t). Pure functions on bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace ferovia {

// The length of the well-formed UTF-8 character at the start of text (1 to
// 4), its code point in code; 0 when its first bytes form none (a lone
// continuation byte, a cut or overlong sequence, a surrogate, a code point
// past U+10FFFF). text must not be empty.
std::size_t utf8CharacterLength(std::string_view text, char32_t& code);

// True when the whole text is well-formed UTF-8.
bool isUtf8(std::string_view text);

// Windows-1252 text in UTF-8. The five bytes the code page leaves undefined
// (81, 8D, 8F, 90, 9D) become the control characters of the same number, as
// Windows itself reads them.
std::string windows1252ToUtf8(std::string_view text);

}  // namespace ferovia
