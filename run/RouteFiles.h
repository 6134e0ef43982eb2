#pragma once
// The files an itinerary run reads: the selection "f1.txt", the itinerary
// files "trajet01.txt" ... "trajet10.txt", and the route files "temp/<name>.txt".
// Each reader takes the whole file or throws a UserError naming the file (and
// the record): nothing partly read is ever used. A file of more than 1 Mio is
// refused unread, and reading stops at the first record past the capacity.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/DataFiles.h"

namespace ferovia {

class TextRecordReader;
class TextRecordWriter;

struct RouteStep {
    int16_t Address = 0;
    int16_t Direction = 0;
    int16_t Speed = 0;
    std::array<int16_t, 9> F{};  // F0 ... F8
    int16_t DurationCode = 0;
    int16_t AccessoryNumber = 0;
    int16_t AccessoryPosition = 0;
    int16_t SoundNumber = 0;

    bool operator==(const RouteStep&) const = default;
};

constexpr int kRouteStepFields = 16;
constexpr int kMaxSelectionEntries = 100;
constexpr int kMaxItineraryNames = 10;
constexpr int kMaxRouteSteps = 100;

// DurationCode: below 100 seconds, 100 back to step 1, 101 to 110 a detector
// wait. 200 is the mark of a looping route written by the workbook export and
// loops as 100 does.
constexpr int kLoopCode = 100;
constexpr int kExportedLoopCode = 200;
constexpr int kFirstDetectorCode = 101;
constexpr int kLastDetectorCode = 110;

inline bool isLoopCode(int code)
{
    return code == kLoopCode || code == kExportedLoopCode;
}

// Steps 1 to StepCount; index 0 and every index past the last step hold zeros.
// One more entry than the capacity, for the index that stands one past a route
// of 100 steps.
struct RouteFile {
    std::array<RouteStep, kMaxRouteSteps + 2> Steps{};
    int16_t StepCount = 0;
};

// "temp/<name>.txt"; refuses a name that would leave the folder temp.
std::filesystem::path routeFilePath(const std::string& routeName);

std::vector<int16_t> readSelectionList(const std::filesystem::path& path);
std::vector<std::string> readItineraryFile(const std::filesystem::path& path);
// Reads and checks every step: each value must fit the byte it is sent as,
// accessory numbers go up to 1024, and DurationCode is one of the codes above.
RouteFile readRouteFile(const std::filesystem::path& path);

// The same readers over text already in memory (fuzzing, tests).
std::vector<int16_t> parseSelectionList(std::string_view text, const std::string& fileName);
std::vector<std::string> parseItineraryFile(std::string_view text, const std::string& fileName);
RouteFile parseRouteFile(std::string_view text, const std::string& fileName);

// The one reader and the one writer of a route step, for every file of steps
// (a route file, the DraftRoute).
//
// readRouteStep takes the next 16 fields of in as step number stepNumber
// (counted from 1, for messages) and checks it as readRouteFile does. Throws a
// UserError naming the file, the step and the field when a field is missing,
// is not a number or fails a check.
RouteStep readRouteStep(TextRecordReader& in, int stepNumber);
// Appends the step as one record.
void writeRouteStep(TextRecordWriter& out, const RouteStep& step);
// The 16 fields in the order of the file, which is also the order of a route
// workbook's columns 1 to 16.
std::array<int16_t, kRouteStepFields> routeStepFields(const RouteStep& step);

}  // namespace ferovia
