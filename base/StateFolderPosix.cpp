// The state folder on Linux: the XDG base directory for state.
#include "base/StateFolder.h"

#include <cstdlib>

namespace ferovia {

std::filesystem::path userStateFolder()
{
    const char* xdg = std::getenv("XDG_STATE_HOME");
    std::filesystem::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : ".") / ".local" / "state";
    }
    return base / "ferovia";
}

}  // namespace ferovia
