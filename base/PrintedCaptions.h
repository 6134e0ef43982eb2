#pragma once
// Captions for the command line: each change is printed as "Name: text",
// the text with every control byte written out as \xNN (printableText): a
// caption may hold a field of a file.
#include <map>
#include <ostream>
#include <string>

#include "base/Captions.h"

namespace ferovia {

class PrintedCaptions : public Captions {
public:
    explicit PrintedCaptions(std::ostream& out) : out_(out) {}
    // Prints only when the control's text changes.
    void setCaption(std::string_view control, std::string_view text) override;

private:
    std::ostream& out_;
    std::map<std::string, std::string, std::less<>> shown_;
};

}  // namespace ferovia
