#pragma once
// The narrow way the modules show state: a caption of a named control (its
// name in the window, "Label17", "Label4"). The windows set the label with that
// object name; the command line prints "Name: text" when a caption changes.
#include <string>
#include <string_view>

namespace ferovia {

class Captions {
public:
    virtual ~Captions() = default;
    virtual void setCaption(std::string_view control, std::string_view text) = 0;
};

class NoCaptions : public Captions {
public:
    void setCaption(std::string_view, std::string_view) override {}
};

}  // namespace ferovia
