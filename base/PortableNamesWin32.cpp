// On Windows a file name is counted in UTF-16 units, and each volume says how
// many it holds.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "base/PortableNames.h"
#include "base/Win32Text.h"

namespace ferovia {

std::size_t longestFileName(const std::filesystem::path& folder)
{
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::absolute(folder.empty() ? "." : folder, ec).root_path();
    DWORD longest = 0;
    if (!ec && GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) && longest > 0) {
        return longest;
    }
    return 255;
}

std::size_t fileNameLength(std::string_view name)
{
    return win32::toWide(name).size();
}

std::string fileNameLengthText(std::size_t n)
{
    return std::to_string(n) + " caractères";
}

}  // namespace ferovia
