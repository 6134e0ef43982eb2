/*
 * Rewrites plain spaces as non-breaking ones by looking at the input after each space and at the
 * output built so far before it.
 */
#include "base/FrenchText.h"

namespace ferovia {

namespace {

constexpr std::string_view kOpeningGuillemet = "«";
constexpr std::string_view kClosingGuillemet = "»";

bool spaceGoesBefore(std::string_view rest)
{
    if (rest.empty()) return false;
    char c = rest.front();
    return c == ':' || c == ';' || c == '!' || c == '?' || rest.starts_with(kClosingGuillemet);
}

}  // namespace

std::string frenchSpacing(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' && (spaceGoesBefore(text.substr(i + 1)) || out.ends_with(kOpeningGuillemet))) {
            out += kNoBreakSpace;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string guillemets(std::string_view text)
{
    std::string out(kOpeningGuillemet);
    out += kNoBreakSpace;
    out += text;
    out += kNoBreakSpace;
    out += kClosingGuillemet;
    return out;
}

}  // namespace ferovia
