/*
 * Turns the text of route, itinerary and selection files into checked values, and builds route
 * file paths. A route is a series of 16-field records read by readSteps. parseRouteFile and
 * readRouteStep make it stop at the first fault; readRouteText makes it read on and collect every
 * fault with its step and field. setRouteStepField and routeStepFields fix each field's position
 * in kFieldNames order, and stationFieldRange gives the range of each field that is sent.
 * Itinerary and selection lists hold one record per entry, with the entry limit checked before
 * each read.
 */
#include "run/RouteFiles.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/PortableNames.h"
#include "base/RegularFile.h"
#include "base/SystemErrors.h"
#include "base/TextEncoding.h"
#include "base/TextRecord.h"
#include "link/ArduinoStation.h"
#include "link/XpressNet.h"

namespace ferovia {

namespace {

std::string emptyFileMessage(const std::string& fileName)
{
    // Shared by refuseEmpty and readSteps, so an empty file reads the same whichever reader meets
    // it.
    return "Le fichier " + guillemets(fileName) + " est vide.";
}

void refuseEmpty(const TextRecordReader& in)
{
    if (in.atEnd()) throw UserError(emptyFileMessage(in.fileName()));
}

void refuseOverCapacity(const TextRecordReader& in, std::size_t count, int limit, const char* what)
{
    // Callers pass the count including the entry about to be read, so a file with exactly limit
    // entries passes and the next entry is refused before it is read; with a limit of 100, the
    // 101st record throws.
    if (count > static_cast<std::size_t>(limit)) {
        throw UserError("Le fichier " + guillemets(in.fileName()) + " contient plus de " + std::to_string(limit) + " " +
                        what + " : il est refusé.");
    }
}

std::string routeOverCapacityMessage(const std::string& fileName)
{
    return "Le fichier " + guillemets(fileName) + " contient plus de " + std::to_string(kMaxRouteSteps) +
           " séquences : il est refusé.";
}

// Within the station's ranges every byte of a command stays in its own band
// (addresses, speeds, group 1, group 2), so the bytes need no check of their own.
static_assert(kArduinoLastAddress < kSpeedCodeBase);
static_assert(speedCode(kArduinoLastSpeed) < kGroup1CodeBase);
static_assert(group1Code(kLastGroup1Value) < kGroup2CodeBase);
static_assert(group2Code(kLastGroup2Value) <= UINT8_MAX);

// The fields as the loader's messages name them, in file order.
constexpr const char* kFieldNames[kRouteStepFields] = {"adresse",
                                                       "sens",
                                                       "vitesse",
                                                       "F0",
                                                       "F1",
                                                       "F2",
                                                       "F3",
                                                       "F4",
                                                       "F5",
                                                       "F6",
                                                       "F7",
                                                       "F8",
                                                       "durée",
                                                       "numéro d'accessoire",
                                                       "position d'accessoire",
                                                       "numéro de son"};

// "1 à 99", "0 ou 1", "0 ou plus".
std::string rangeText(FieldRange range)
{
    // Adjacent bounds read as a choice, and INT16_MAX reads as no upper bound; the adjacency test
    // runs first, so {INT16_MAX - 1, INT16_MAX} would still read as a choice.
    if (range.high == range.low + 1) return std::to_string(range.low) + " ou " + std::to_string(range.high);
    if (range.high == INT16_MAX) return std::to_string(range.low) + " ou plus";
    return std::to_string(range.low) + " à " + std::to_string(range.high);
}

// Collects the faults met while reading; tells the reading whether to go on.
struct FaultLog {
    // False by default, so the first fault ends the reading, as parseRouteFile and readRouteStep
    // need; readRouteText sets it true to gather every fault.
    bool readOn = false;
    std::vector<RouteFault> faults;

    // unreadValue marks a field whose value could not be read (missing or not an integer), unlike
    // a value that was read but is out of range.
    bool add(int step, int field, std::string message, bool unreadValue = false)
    {
        // Set as a thrown message is, so that both read the same.
        faults.push_back({step, field, frenchSpacing(message), unreadValue});
        return readOn;
    }
};

// The next 16 fields of in as step stepNumber, checked. False when a fault
// ends the reading.
bool readStep(TextRecordReader& in, int stepNumber, RouteStep& step, FaultLog& log)
{
    // Zeroed so that fields never read, because a value was unreadable or the file ended
    // mid-record, hold 0 in the step built from them.
    std::array<int16_t, kRouteStepFields> values{};
    // Field position at the start of this record; the difference later counts this record's
    // fields, so 10 read before the end gives "10 champs sur 16".
    const std::size_t first = in.fieldNumber();
    for (int k = 0; k < kRouteStepFields; ++k) {
        if (in.atEnd()) {
            // A step cut short is still built and kept, and its fault is logged at k, the first
            // missing field.
            step = routeStepFromFields(values);
            return log.add(stepNumber, k,
                           "Fichier " + guillemets(in.fileName()) + " : l'enregistrement " +
                               std::to_string(stepNumber) + " est incomplet (" +
                               std::to_string(in.fieldNumber() - first) + " champs sur " +
                               std::to_string(kRouteStepFields) + ").",
                           true);
        }
        try {
            // An unreadable field is logged; when reading on, it stays 0 and the loop moves to the
            // next field.
            values[k] = in.readInt16();
        } catch (const UserError& e) {
            if (!log.add(stepNumber, k, e.what(), true)) return false;
        }
    }
    // Ranges are checked only once every field is read, on the whole step, because whether the
    // fields are sent depends on its duration code (stepFieldsSent).
    step = routeStepFromFields(values);
    for (RouteFault& fault : routeStepFaults(step, stepNumber, in.fileName())) {
        if (!log.add(fault.step, fault.field, std::move(fault.message))) return false;
    }
    return true;
}

RouteReading readSteps(std::string_view text, const std::string& fileName, bool readOn)
{
    TextRecordReader in(std::string(text), fileName);
    FaultLog log{readOn, {}};
    RouteReading reading;
    // An empty file is logged at step 0, field -1 (the whole file), and the loop below then does
    // not run.
    if (in.atEnd()) log.add(0, -1, emptyFileMessage(fileName));
    while (!in.atEnd()) {
        const int number = static_cast<int>(reading.steps.size()) + 1;
        // Logged only when step kMaxRouteSteps + 1 is reached: without readOn the reading stops
        // before reading it, and with readOn the extra steps are still read and kept.
        if (number == kMaxRouteSteps + 1 && !log.add(number, -1, routeOverCapacityMessage(fileName))) break;
        RouteStep step;
        const bool goOn = readStep(in, number, step, log);
        // Pushed even when the step ended the reading, so reading.steps holds the faulty step;
        // parseRouteFile throws whenever a fault is logged and never copies it.
        reading.steps.push_back(step);
        if (!goOn) break;
    }
    reading.faults = std::move(log.faults);
    return reading;
}

}  // namespace

std::filesystem::path routeFilePath(const std::string& routeName)
{
    // The explicit length 4 keeps the NUL in the set of refused characters, where a plain literal
    // would end before it; separators, a colon and the dot names are all refused.
    bool leaves = routeName.empty() || routeName == "." || routeName == ".." ||
                  routeName.find_first_of(std::string("/\\:\0", 4)) != std::string::npos;
    if (leaves) {
        throw UserError("Le nom de trajet " + guillemets(shownField(routeName)) +
                        " est refusé : il doit désigner un fichier du dossier " + kRouteFolder + ", sans chemin.");
    }
    return std::filesystem::path(kRouteFolder) / (routeName + kRouteFileExtension);
}

std::filesystem::path writableRouteFilePath(const std::string& routeName)
{
    std::filesystem::path path = routeFilePath(routeName);
    // The name is written as one record and parsed back as an itinerary file; it passes only if
    // that returns exactly the name, so an itinerary can name every route written.
    const std::string line = TextRecordWriter().string(routeName).endRecord().text();
    bool readsBack = false;
    try {
        // A parse that throws counts as not reading back, and its message is replaced by the ones
        // below.
        readsBack = parseItineraryFile(line, kRouteFolder) == std::vector<std::string>{routeName};
    } catch (const UserError&) {
    }
    const std::string shown = guillemets(shownField(routeName));
    if (!isUtf8(routeName)) {
        throw UserError("Le nom de trajet " + shown + " est refusé : il n'est pas écrit en UTF-8.");
    }
    if (!readsBack) {
        throw UserError("Le nom de trajet " + shown +
                        " est refusé : un itinéraire ne peut pas le nommer (guillemet ou retour à la ligne).");
    }
    if (const std::string fault = windowsNameFault(routeName); !fault.empty()) {
        throw UserError("Le nom de trajet " + shown + " est refusé : " + fault + ".");
    }
    // The route is written through a temporary whose name is the file's and a suffix.
    const std::size_t added = fileNameLength(kRouteFileExtension) + kTemporarySuffixBytes;
    const std::size_t longest = longestFileName(kRouteFolder);
    // Guarded against wrapping below zero: if the longest allowed name is no longer than the
    // extension and suffix, room is 0 and every name is too long. With a longest of 255 and 12
    // added, a name of 243 passes and one of 244 fails.
    const std::size_t room = longest > added ? longest - added : 0;
    if (fileNameLength(routeName) > room) {
        throw UserError("Le nom de trajet " + shown + " est trop long (" +
                        fileNameLengthText(fileNameLength(routeName)) + ") : le dossier " + kRouteFolder +
                        " en tient " + fileNameLengthText(room) + " au plus, une fois comptés " +
                        guillemets(kRouteFileExtension) + " et le suffixe du fichier temporaire de l'enregistrement.");
    }
    return path;
}

std::vector<std::string> routeNamesInTemp()
{
    std::error_code ec;
    const FileKind kind = fileKind(kRouteFolder, ec);
    if (kind == FileKind::missing) {
        throw UserError("Le dossier " + notFoundText(kRouteFolder) + " : aucun trajet ici.");
    }
    if (ec) {
        throw UserError("Le dossier " + guillemets(kRouteFolder) + " ne peut pas être lu (" + systemErrorText(ec) +
                        ").");
    }
    if (kind != FileKind::directory) {
        throw UserError("Le dossier " + guillemets(kRouteFolder) +
                        " ne peut pas être lu (ce n'est pas un dossier) : aucun trajet ici.");
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kRouteFolder, ec)) {
        const std::string file = entry.path().filename().string();
        const std::string extension = kRouteFileExtension;
        // The name must be longer than the extension, so a file named only by the extension, which
        // would give an empty route name, is passed over.
        const bool route = file.size() > extension.size() &&
                           file.compare(file.size() - extension.size(), extension.size(), extension) == 0;
        std::error_code kind;  // a broken link is passed over, not a fault of the folder
        if (route && entry.is_regular_file(kind)) names.push_back(file.substr(0, file.size() - extension.size()));
    }
    if (ec) {
        throw UserError("Le dossier " + guillemets(kRouteFolder) + " ne peut pas être lu (" + systemErrorText(ec) +
                        ").");
    }
    std::sort(names.begin(), names.end());  // byte-wise
    return names;
}

std::vector<int16_t> parseSelectionList(std::string_view text, const std::string& fileName)
{
    TextRecordReader in(std::string(text), fileName);
    // Empty is refused here; selectionToRun and saveSelection test namesNothing first, so a
    // missing or empty f1.txt never reaches this check.
    refuseEmpty(in);
    std::vector<int16_t> entries;
    while (!in.atEnd()) {
        refuseOverCapacity(in, entries.size() + 1, kMaxSelectionEntries, "itinéraires");
        entries.push_back(in.readInt16());
    }
    return entries;
}

std::vector<std::string> parseItineraryFile(std::string_view text, const std::string& fileName)
{
    TextRecordReader in(std::string(text), fileName);
    refuseEmpty(in);
    std::vector<std::string> names;
    while (!in.atEnd()) {
        refuseOverCapacity(in, names.size() + 1, kMaxItineraryNames, "noms de trajet");
        names.push_back(in.readString());
    }
    return names;
}

FieldRange stationFieldRange(int field)
{
    // The duration field has no range here, since routeStepFaults checks it separately and never
    // asks; any other unknown field throws out_of_range.
    switch (field) {
        case kAddressField:
            return {kArduinoFirstAddress, kArduinoLastAddress};
        case kDirectionField:
            return {0, kArduinoLastDirection};
        case kSpeedField:
            return {0, kArduinoLastSpeed};
        case kAccessoryNumberField:
            return {0, kMaxAccessoryNumber};
        case kAccessoryPositionField:
            return {0, 1};
        case kSoundField:
            return {0, INT16_MAX};
        default:
            if (field >= kF0Field && field < kF0Field + 9) return {0, 1};
            throw std::out_of_range("no station range for route step field " + std::to_string(field));
    }
}

bool stepFieldsSent(const RouteStep& step, int stepNumber)
{
    // The first step is always checked in full; a later step whose duration code isLoopCode
    // accepts counts as not sending its fields, so they go unchecked.
    return stepNumber == 1 || !isLoopCode(step.DurationCode);
}

std::vector<RouteFault> routeStepFaults(const RouteStep& s, int stepNumber, const std::string& fileName)
{
    std::vector<RouteFault> faults;
    auto refuse = [&](int field, const std::string& why) {
        faults.push_back({stepNumber, field,
                          frenchSpacing("Trajet " + guillemets(fileName) + ", séquence " + std::to_string(stepNumber) +
                                        ", champ " + guillemets(kFieldNames[field]) + " : " + why)});
    };
    const std::array<int16_t, kRouteStepFields> values = routeStepFields(s);
    const bool sent = stepFieldsSent(s, stepNumber);
    for (int field = 0; field < kRouteStepFields; ++field) {
        const int value = values[field];
        if (field == kDurationField) {
            // The duration is checked on every step, sent or not: codes up to kLastDetectorCode
            // pass, and above that only kExportedLoopCode.
            if (value > kLastDetectorCode && value != kExportedLoopCode) {
                refuse(field, "le code " + std::to_string(value) +
                                  " n'est ni une durée (moins de 100), ni 100 ou 200 (boucle), ni un détecteur "
                                  "(101 à 110).");
            }
        } else if (sent) {
            // Every out-of-range field of the step is recorded, not only the first, so
            // readRouteText can show them all.
            const FieldRange range = stationFieldRange(field);
            if (value < range.low || value > range.high) {
                refuse(field, std::to_string(value) + " est hors des limites (" + rangeText(range) + ").");
            }
        }
    }
    return faults;
}

RouteStep readRouteStep(TextRecordReader& in, int stepNumber)
{
    FaultLog log;
    RouteStep step;
    // A default FaultLog does not read on, so the log holds at most one fault, and its message is
    // thrown.
    readStep(in, stepNumber, step, log);
    if (!log.faults.empty()) throw UserError(log.faults.front().message);
    return step;
}

RouteStep routeStepFromFields(const std::array<int16_t, kRouteStepFields>& values)
{
    RouteStep step;
    // Assigns by field index, so the array must follow setRouteStepField's order, the same as
    // kFieldNames.
    for (int k = 0; k < kRouteStepFields; ++k) setRouteStepField(step, k, values[k]);
    return step;
}

void setRouteStepField(RouteStep& step, int field, int16_t value)
{
    switch (field) {
        case kAddressField:
            step.Address = value;
            return;
        case kDirectionField:
            step.Direction = value;
            return;
        case kSpeedField:
            step.Speed = value;
            return;
        case kDurationField:
            step.DurationCode = value;
            return;
        case kAccessoryNumberField:
            step.AccessoryNumber = value;
            return;
        case kAccessoryPositionField:
            step.AccessoryPosition = value;
            return;
        case kSoundField:
            step.SoundNumber = value;
            return;
        default:
            if (field >= kF0Field && field < kF0Field + 9) {
                step.F[field - kF0Field] = value;
                return;
            }
            // An index outside the field range is a programming error rather than a file fault, so
            // it throws std::out_of_range, not UserError.
            throw std::out_of_range("route step field " + std::to_string(field));
    }
}

RouteStep routeStopStep(int16_t address)
{
    RouteStep stop;
    stop.Address = address;
    // Only the address, direction 1 and kStopDurationCode are set; the other fields keep the
    // values RouteStep is built with.
    stop.Direction = 1;
    stop.DurationCode = kStopDurationCode;
    return stop;
}

std::array<int16_t, kRouteStepFields> routeStepFields(const RouteStep& s)
{
    // The inverse of setRouteStepField, in kFieldNames order, so writing, checking and messages
    // agree on every position.
    return {s.Address,
            s.Direction,
            s.Speed,
            s.F[0],
            s.F[1],
            s.F[2],
            s.F[3],
            s.F[4],
            s.F[5],
            s.F[6],
            s.F[7],
            s.F[8],
            s.DurationCode,
            s.AccessoryNumber,
            s.AccessoryPosition,
            s.SoundNumber};
}

void writeRouteStep(TextRecordWriter& out, const RouteStep& step)
{
    // One record of all 16 fields, which readStep reads back as one step.
    for (int16_t field : routeStepFields(step)) out.integer(field);
    out.endRecord();
}

RouteFile parseRouteFile(std::string_view text, const std::string& fileName)
{
    RouteReading reading = readSteps(text, fileName, false);
    if (!reading.faults.empty()) throw UserError(reading.faults.front().message);
    RouteFile route;
    // Steps are stored from index 1 and Steps[0] is left unused, so a slot's StepIndex counts from
    // 1, and the run treats StepIndex == StepCount as the last step reached.
    std::copy(reading.steps.begin(), reading.steps.end(), route.Steps.begin() + 1);
    route.StepCount = static_cast<int16_t>(reading.steps.size());
    return route;
}

RouteReading readRouteText(std::string_view text, const std::string& fileName)
{
    return readSteps(text, fileName, true);
}

std::vector<int16_t> readSelectionList(const std::filesystem::path& path)
{
    // Each file is read under the kMaxDataFileBytes cap and named through shownFileName, so parse
    // messages name the file as the user sees it.
    return parseSelectionList(readDataFile(path, kMaxDataFileBytes), shownFileName(path));
}

std::vector<std::string> readItineraryFile(const std::filesystem::path& path)
{
    return parseItineraryFile(readDataFile(path, kMaxDataFileBytes), shownFileName(path));
}

RouteFile readRouteFile(const std::filesystem::path& path)
{
    return parseRouteFile(readDataFile(path, kMaxDataFileBytes), shownFileName(path));
}

}  // namespace ferovia
