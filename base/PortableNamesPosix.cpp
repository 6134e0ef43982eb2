// On Linux a file name is counted in bytes, and each file system says how
// many it holds.
#include <unistd.h>

#include "base/PortableNames.h"

namespace ferovia {

std::size_t longestFileName(const std::filesystem::path& folder)
{
    for (std::filesystem::path place = folder; !place.empty(); place = place.parent_path()) {
        if (const long longest = ::pathconf(place.c_str(), _PC_NAME_MAX); longest > 0) {
            return static_cast<std::size_t>(longest);
        }
        if (place == place.parent_path()) break;
    }
    const long here = ::pathconf(".", _PC_NAME_MAX);
    return here > 0 ? static_cast<std::size_t>(here) : 255;
}

std::size_t fileNameLength(std::string_view name)
{
    return name.size();
}

std::string fileNameLengthText(std::size_t n)
{
    return std::to_string(n) + " octets";
}

}  // namespace ferovia
