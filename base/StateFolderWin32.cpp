// The state and settings folders on Windows. State: the user's local application data, which does
// not roam with the profile (the outputs of a board belong to this PC).
#include <cstdlib>

#include "base/StateFolder.h"

namespace ferovia {

std::filesystem::path userStateFolder()
{
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    std::filesystem::path base = local && *local ? std::filesystem::path(local) : std::filesystem::path(".");
    return base / "ferovia";
}

std::filesystem::path userConfigFolder()
{
    // The settings roam with the profile, as Windows programs' settings do.
    const wchar_t* roaming = ::_wgetenv(L"APPDATA");
    std::filesystem::path base = roaming && *roaming ? std::filesystem::path(roaming) : std::filesystem::path(".");
    return base / "ferovia";
}

}  // namespace ferovia
