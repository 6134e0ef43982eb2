// The state folder on Windows: the user's local application data, which does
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

}  // namespace ferovia
