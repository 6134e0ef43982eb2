// The state and settings folders on Linux: the XDG base directories.
#include "base/StateFolder.h"

#include <cstdlib>

namespace ferovia {

namespace {

// $<variable>/ferovia, else ~/<fallback>/ferovia.
std::filesystem::path xdgFolder(const char* variable, const std::filesystem::path& fallback)
{
    const char* xdg = std::getenv(variable);
    if (xdg && *xdg) return std::filesystem::path(xdg) / "ferovia";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / fallback / "ferovia";
}

}  // namespace

std::filesystem::path userStateFolder()
{
    return xdgFolder("XDG_STATE_HOME", std::filesystem::path(".local") / "state");
}

std::filesystem::path userConfigFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

}  // namespace ferovia
