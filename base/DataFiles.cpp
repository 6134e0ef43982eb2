#include "base/DataFiles.h"

#include <cstdio>

namespace ferovia {

std::string itineraryFileName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "trajet%02d.txt", number);
    return name;
}

std::filesystem::path soundFilePath(int soundNumber)
{
    return std::filesystem::path(kSoundFolder) / (std::to_string(soundNumber) + ".wav");
}

std::string routeWorkbookName(int16_t workbookNumber)
{
    // The sign position: a space for 0 and above, the minus sign below.
    return std::string("trajet") + (workbookNumber >= 0 ? " " : "") + std::to_string(workbookNumber) + ".xls";
}

}  // namespace ferovia
