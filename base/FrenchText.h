#pragma once
// French typography of the messages the program composes: a space before a
// colon, semicolon, exclamation or question mark, after « and before » is a
// non-breaking space (U+00A0), so that a message box never starts a line with
// a colon or leaves a guillemet alone at the end of a line.
#include <string>
#include <string_view>

namespace ferovia {

// U+00A0 in UTF-8.
inline constexpr std::string_view kNoBreakSpace = "\u00A0";

// text with each plain space before : ; ! ? » and after « made non-breaking.
// Nothing else changes: no space is added where there was none, and a text
// that has them already comes back as it was.
std::string frenchSpacing(std::string_view text);

// text between guillemets, with non-breaking spaces inside: « text ».
std::string guillemets(std::string_view text);

}  // namespace ferovia
