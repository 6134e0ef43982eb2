/*
 * Keeps the last text printed for each control, so setting a caption to what it already shows
 * prints nothing; each printed line is flushed at once.
 */
#include "base/PrintedCaptions.h"

#include "base/TextRecord.h"

namespace ferovia {

void PrintedCaptions::setCaption(std::string_view control, std::string_view text)
{
    auto it = shown_.find(control);
    if (it != shown_.end() && it->second == text) return;
    if (it == shown_.end()) {
        shown_.emplace(std::string(control), std::string(text));
    } else {
        it->second = std::string(text);
    }
    out_ << control << ": " << printableText(text) << '\n' << std::flush;
}

}  // namespace ferovia
