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
#include <string_view>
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
// The wording of a wait on detector n (the step's DurationCode 100 + n), as a
// route's duration is written and read back ("attendre le détecteur 3") and
// as every window tells it: kDetectorWaitWords, then the number.
inline constexpr std::string_view kDetectorWaitWords = "attendre le détecteur ";
inline std::string detectorWaitText(int detector)
{
    return std::string(kDetectorWaitWords) + std::to_string(detector);
}
// The DurationCode of the stop steps that close a route.
constexpr int16_t kStopDurationCode = 5;

// The fields of a step by their place in the file, counted from 0: the order
// of routeStepFields, of a route workbook's columns and of an editor's table.
constexpr int kAddressField = 0;
constexpr int kDirectionField = 1;
constexpr int kSpeedField = 2;
constexpr int kF0Field = 3;  // F0 ... F8 are fields 3 to 11
constexpr int kDurationField = 12;
constexpr int kAccessoryNumberField = 13;
constexpr int kAccessoryPositionField = 14;
constexpr int kSoundField = 15;

// The values the station takes for each field but the duration (whose codes
// are above): address 1 to 99, direction 0 or 1, speed 0 to 19, F0 to F8 0 or
// 1, accessory 0 (none) to kMaxAccessoryNumber (1024, the highest the
// accessory request carries), its position 0 or 1, sound 0 (none) to 32767.
// Outside them a value reaches the station as another code (address 150 is a
// function-group code, speed 30 the accessory code 130), or sends nothing.
// Throws std::out_of_range for the duration and a field outside 0 to 15.
struct FieldRange {
    int low = 0;
    int high = 0;
};
FieldRange stationFieldRange(int field);

// Whether the run ever shows or sends the fields of step stepNumber other
// than its duration: not for a step that sends the train back to step 1 (100,
// 200) when it is not step 1 itself, since the run reaches it from another
// step and leaves it for step 1 in the same pass. Step 1 is sent even when it
// loops.
bool stepFieldsSent(const RouteStep& step, int stepNumber);

// Steps 1 to StepCount; index 0 and every index past the last step hold zeros.
// One more entry than the capacity, for the index that stands one past a route
// of 100 steps.
struct RouteFile {
    std::array<RouteStep, kMaxRouteSteps + 2> Steps{};
    int16_t StepCount = 0;
};

// "temp/<name>.txt"; refuses a name that would leave the folder temp.
std::filesystem::path routeFilePath(const std::string& routeName);
// The names of the routes of the folder temp (its files "*.txt", without the
// extension), sorted byte-wise. Throws UserError naming the folder when it is
// missing or cannot be read.
std::vector<std::string> routeNamesInTemp();
// The same for a route the program writes, whose name an itinerary file will
// hold: the name must also read back unchanged as a quoted field of an
// itinerary file (UTF-8, no double quote, no line end), be a name Windows
// holds (windowsNameFault), and fit the folder temp with ".txt" and the
// suffix of the temporary that writes it (kTemporarySuffixBytes): 236 bytes
// on the usual Linux file systems. Throws UserError saying why.
std::filesystem::path writableRouteFilePath(const std::string& routeName);

std::vector<int16_t> readSelectionList(const std::filesystem::path& path);
std::vector<std::string> readItineraryFile(const std::filesystem::path& path);
// Reads and checks every step: DurationCode is one of the codes above, and
// every field that stepFieldsSent says is sent lies within stationFieldRange.
RouteFile readRouteFile(const std::filesystem::path& path);

// The step that closes a route: the train of that address stopped, direction
// 1, DurationCode 5, nothing else. A route normally ends with two of them.
RouteStep routeStopStep(int16_t address);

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
// The step whose fields, in file order, are these.
RouteStep routeStepFromFields(const std::array<int16_t, kRouteStepFields>& fields);
// Sets field number field (0 to 15, file order); throws std::out_of_range
// for another number.
void setRouteStepField(RouteStep& step, int field, int16_t value);

// A fault of a route file as the loader meets it. step counts from 1 (0 when
// the fault is the whole file's: it is empty); field is the field's place in
// the step (0 to 15), or -1 when no one field is at fault (a step past the
// capacity). message is the loader's own, as readRouteFile throws it.
// unreadValue: the file's text there is not a 16-bit number, or is missing at
// the end of the file, so the value read stands for nothing the file says.
struct RouteFault {
    int step = 0;
    int field = -1;
    std::string message;  // in French typography, as a UserError would say it
    bool unreadValue = false;
    bool operator==(const RouteFault&) const = default;
};

// The loader's checks on one step: every field that fails, in file order
// (the first is the one the loader refuses), with the message it gives for
// step stepNumber of fileName, naming the field and its range:
//   Trajet « temp/a.txt », séquence 2, champ « vitesse » : 30 est hors des
//   limites (0 à 19).
// The accessory position is checked even with no accessory: it weighs in the
// accessory change sum of trains 2 to 4. Empty when the run accepts the step.
std::vector<RouteFault> routeStepFaults(const RouteStep& step, int stepNumber, const std::string& fileName);

// A route's text read as far as it goes, for a window that mends a faulty
// file. Every record becomes a step: a field that is not a number, does not
// fit 16 bits, or is missing at the end of the file, reads 0. faults lists, in
// file order, every fault the loader meets when it is told to read on, and
// the first of them is the one parseRouteFile throws; a route that loads has
// none. Steps past the capacity are kept, after one fault naming the first of
// them. An empty text gives no step and the loader's "empty" fault.
struct RouteReading {
    std::vector<RouteStep> steps;
    std::vector<RouteFault> faults;
};
RouteReading readRouteText(std::string_view text, const std::string& fileName);

}  // namespace ferovia
