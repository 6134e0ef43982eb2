/*
 * Keeps a route as an editable list of rows, each holding a step and, per field, the loader's note
 * when the file's text there was unreadable. fromText builds the rows from readRouteText. Every
 * change goes through apply, which returns the inverse edit for undo. The constructor, fromText,
 * apply and saveAs each end with refreshFaults, which writes the rows as file text and runs the
 * loader on it, so faults_ follows the rows after each change. The free functions give each of the
 * 16 fields a title, a range, a hint and a cell text, and read and show the duration in words;
 * saveAs writes only a route with no fault.
 */
#include "run/RouteModel.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "base/AtomicFile.h"
#include "base/DataFiles.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/SystemErrors.h"
#include "base/TextRecord.h"
#include "base/WholeNumber.h"

namespace ferovia {

namespace {

constexpr const char* kNewRouteName = "nouveau trajet";
constexpr const char* kBackToStart = "retour au début";
constexpr const char* kExportedBackToStart = "retour au début (200)";
constexpr const char* kRawCode = "code ";
// 99 is the longest plain wait in seconds; codes from 100 up are typed by their words or as "code
// N".
constexpr int kLongestSeconds = kLoopCode - 1;

// Only spaces and tabs are trimmed, not line ends.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

void checkRow(int row, int count)
{
    if (row < 0 || row >= count) throw std::out_of_range("route row " + std::to_string(row));
}

void checkField(int field)
{
    if (field < 0 || field >= kRouteStepFields) throw std::out_of_range("route field " + std::to_string(field));
}

}  // namespace

const char* routeFieldTitle(int field)
{
    static const char* const titles[kRouteStepFields] = {"Adresse", "Sens",       "Vitesse",  "F0", "F1", "F2",
                                                         "F3",      "F4",         "F5",       "F6", "F7", "F8",
                                                         "Durée",   "Accessoire", "Position", "Son"};
    checkField(field);
    return titles[field];
}

FieldRange routeFieldRange(int field)
{
    checkField(field);
    // Plain seconds run from INT16_MIN up to 99, so a negative duration is accepted as typed and
    // 100 or more must come through the words of durationCodeFromText.
    if (field == kDurationField) return {INT16_MIN, kLongestSeconds};
    return stationFieldRange(field);
}

std::string routeFieldHint(int field)
{
    const FieldRange range = routeFieldRange(field);
    const std::string title = routeFieldTitle(field);
    if (field == kDurationField) {
        return frenchSpacing(title +
                             " : « 12 s » (99 au plus), « retour au début » ou « attendre le détecteur N » (N de 1 à "
                             "10)");
    }
    return frenchSpacing(title + " : un nombre entier de " + std::to_string(range.low) + " à " +
                         std::to_string(range.high));
}

std::string durationText(int16_t code)
{
    // A negative code also shows as seconds, e.g. -5 gives "-5 s", which durationCodeFromText
    // reads back because its character check allows a sign.
    if (code < kLoopCode) return std::to_string(code) + " s";
    if (code == kLoopCode) return kBackToStart;
    if (code == kExportedLoopCode) return kExportedBackToStart;
    if (code >= kFirstDetectorCode && code <= kLastDetectorCode) {
        return detectorWaitText(code - kLoopCode);
    }
    // Any other code, e.g. 150, shows as "code 150", and the "code " branch of
    // durationCodeFromText reads it back unchanged.
    return kRawCode + std::to_string(code);
}

int16_t durationCodeFromText(std::string_view text)
{
    const std::string_view t = trimmed(text);
    // Exact comparisons after trimming, so "retour au début (200)" never matches the plain loop
    // wording.
    if (t == kBackToStart) return kLoopCode;
    if (t == kExportedBackToStart) return kExportedLoopCode;
    if (startsWith(t, kDetectorWaitWords)) {
        // Detector numbers 1 to 10 only: "attendre le détecteur 3" gives 100 + 3 = 103.
        const int detector = wholeNumberFromText(t.substr(kDetectorWaitWords.size()), "Durée : détecteur", 1,
                                                 kLastDetectorCode - kLoopCode);
        return static_cast<int16_t>(kLoopCode + detector);
    }
    if (startsWith(t, kRawCode)) return int16FromText(t.substr(std::string_view(kRawCode).size()), "Durée : code");
    std::string_view seconds = t;
    // "12 s" loses its 's' to give "12 ", then trims to "12"; a bare "12" also passes.
    if (!seconds.empty() && seconds.back() == 's') seconds = trimmed(seconds.substr(0, seconds.size() - 1));
    // Text such as "abc" is caught here so the message lists every accepted form; "150 s" passes
    // this check and is then refused by the limit of 99.
    const bool digits = !seconds.empty() && std::all_of(seconds.begin(), seconds.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+';
    });
    if (!digits) {
        throw UserError("Durée « " + shownField(text) +
                        " » : écrivez un nombre de secondes (« 12 s », 99 au plus), « retour au début » ou "
                        "« attendre le détecteur N » (N de 1 à 10).");
    }
    return static_cast<int16_t>(wholeNumberFromText(seconds, "Durée", INT16_MIN, kLongestSeconds));
}

std::string routeFieldText(const RouteStep& step, int field)
{
    checkField(field);
    const int16_t value = routeStepFields(step)[field];
    return field == kDurationField ? durationText(value) : std::to_string(value);
}

int16_t routeFieldFromText(int field, std::string_view text)
{
    checkField(field);
    if (field == kDurationField) return durationCodeFromText(text);
    const FieldRange range = routeFieldRange(field);
    return static_cast<int16_t>(
        wholeNumberFromText(text, std::string("Colonne « ") + routeFieldTitle(field) + " »", range.low, range.high));
}

RouteModel::RouteModel() : fileName_(kNewRouteName)
{
    // With no rows, faults_ holds at once whatever the loader says of a route with no steps.
    refreshFaults();
}

RouteModel RouteModel::fromText(std::string_view text, const std::string& fileName,
                                std::optional<std::string> routeName)
{
    RouteReading reading = readRouteText(text, fileName);
    RouteModel model;
    model.fileName_ = fileName;
    model.routeName_ = std::move(routeName);
    model.rows_.resize(reading.steps.size());
    for (std::size_t i = 0; i < reading.steps.size(); ++i) model.rows_[i].step = reading.steps[i];
    for (const RouteFault& fault : reading.faults) {
        // A fault of the whole file (step 0) or of the steps past the capacity (field -1) names no
        // cell and gets no note.
        const bool onRow = fault.step >= 1 && fault.step <= model.stepCount() && fault.field >= 0;
        if (fault.unreadValue && onRow) {
            std::string& note = model.rows_[fault.step - 1].unread[fault.field];
            // Only the first unreadable message for a cell is kept.
            if (note.empty()) note = fault.message;
        }
    }
    model.openingFaults_ = std::move(reading.faults);
    model.refreshFaults();
    return model;
}

RouteModel RouteModel::openRoute(const std::string& routeName)
{
    const std::filesystem::path path = routeFilePath(routeName);
    return fromText(readDataFile(path, kMaxDataFileBytes), shownFileName(path), routeName);
}

RouteModel RouteModel::openDraft()
{
    return fromText(readDataFile(kDraftRouteFile, kMaxDataFileBytes), kDraftRouteFile);
}

std::vector<RouteStep> RouteModel::steps() const
{
    std::vector<RouteStep> steps;
    steps.reserve(rows_.size());
    for (const RouteRow& row : rows_) steps.push_back(row.step);
    return steps;
}

RouteEdit RouteModel::apply(const RouteEdit& edit)
{
    const int count = stepCount();
    // Each branch checks its indices before it touches rows_, so an out_of_range leaves the rows
    // unchanged and skips refreshFaults.
    RouteEdit inverse = std::visit(
        [&](const auto& e) -> RouteEdit {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, InsertSteps>) {
                // row may equal count, which appends at the end.
                if (e.row < 0 || e.row > count) throw std::out_of_range("route row " + std::to_string(e.row));
                rows_.insert(rows_.begin() + e.row, e.rows.begin(), e.rows.end());
                return RemoveSteps{e.row, static_cast<int>(e.rows.size())};
            } else if constexpr (std::is_same_v<E, RemoveSteps>) {
                if (e.row < 0 || e.count < 0 || e.row + e.count > count) {
                    throw std::out_of_range("route rows " + std::to_string(e.row) + "+" + std::to_string(e.count));
                }
                // The removed rows are copied with their notes, so undoing the removal restores
                // those too.
                InsertSteps back{e.row, {rows_.begin() + e.row, rows_.begin() + e.row + e.count}};
                rows_.erase(rows_.begin() + e.row, rows_.begin() + e.row + e.count);
                return back;
            } else if constexpr (std::is_same_v<E, MoveStep>) {
                checkRow(e.from, count);
                checkRow(e.to, count);
                RouteRow moved = std::move(rows_[e.from]);
                rows_.erase(rows_.begin() + e.from);
                // With rows A B C, moving 0 to 2 gives B C A; the inverse, 2 to 0, takes A out and
                // puts it back first, giving A B C.
                rows_.insert(rows_.begin() + e.to, std::move(moved));
                return MoveStep{e.to, e.from};
            } else if constexpr (std::is_same_v<E, SetField>) {
                checkRow(e.row, count);
                checkField(e.field);
                // The whole row is saved, notes included, so undo brings back a cleared note.
                ReplaceStep back{e.row, rows_[e.row]};
                setRouteStepField(rows_[e.row].step, e.field, e.value);
                // The typed value replaces what could not be read, so that cell's note goes.
                rows_[e.row].unread[e.field].clear();
                return back;
            } else {
                checkRow(e.row, count);
                ReplaceStep back{e.row, rows_[e.row]};
                rows_[e.row] = e.value;
                return back;
            }
        },
        edit);
    refreshFaults();
    return inverse;
}

RouteEdit RouteModel::duplicateEdit(int row) const
{
    checkRow(row, stepCount());
    // The copy carries the row's unread notes with it.
    return InsertSteps{row + 1, {rows_[row]}};
}

void RouteModel::refreshFaults()
{
    // The loader itself judges the values as they would be written; the
    // unread values, written as 0, are known only here.
    std::vector<RouteFault> faults;
    for (int r = 0; r < stepCount(); ++r) {
        for (int f = 0; f < kRouteStepFields; ++f) {
            if (!rows_[r].unread[f].empty()) faults.push_back({r + 1, f, rows_[r].unread[f], true});
        }
    }
    // The stable sort by step alone keeps, within each step, the unread notes ahead of the
    // loader's faults, and the loader's own file order; a step-0 fault sorts first.
    for (RouteFault& fault : readRouteText(text(), fileName_).faults) faults.push_back(std::move(fault));
    std::stable_sort(faults.begin(), faults.end(),
                     [](const RouteFault& a, const RouteFault& b) { return a.step < b.step; });
    faults_ = std::move(faults);
}

std::optional<std::string> RouteModel::faultAt(int row, int field) const
{
    for (const RouteFault& fault : faults_) {
        // row counts from 0 and fault.step from 1; the first matching fault wins.
        if (fault.step == row + 1 && fault.field == field) return fault.message;
    }
    return std::nullopt;
}

bool RouteModel::endsWithStopSteps() const
{
    const int n = stepCount();
    if (n < 2) return false;
    const RouteStep& last = rows_[n - 1].step;
    // The last two steps must both equal the stop step of the last step's own address, so they
    // also share that address.
    return last == routeStopStep(last.Address) && rows_[n - 2].step == last;
}

std::optional<RouteEdit> RouteModel::stopStepsEdit() const
{
    if (rows_.empty() || endsWithStopSteps()) return std::nullopt;
    const RouteStep& last = rows_.back().step;
    const RouteRow stop{routeStopStep(last.Address), {}};
    // When the last step is already a stop step, one more makes the pair; e.g. a last step at
    // address 3, speed 10 gets two stop steps of address 3.
    if (last == stop.step) return InsertSteps{stepCount(), {stop}};
    return InsertSteps{stepCount(), {stop, stop}};
}

std::string RouteModel::text() const
{
    TextRecordWriter out;
    for (const RouteRow& row : rows_) writeRouteStep(out, row.step);
    return out.text();
}

void RouteModel::saveAs(const std::string& routeName, ExistingRoute existing)
{
    // The name is checked before the faults, so a bad name is reported first.
    const std::filesystem::path path = writableRouteFilePath(routeName);
    if (!faults_.empty()) {
        // faults_ is sorted by step, so the message given is the lowest step's.
        throw UserError("Le trajet n'est pas enregistré : " + faults_.front().message);
    }
    const auto exists = [&] {
        return RouteExists("Le trajet « " + shownField(routeName) + " » existe déjà (" + shownFileName(path) +
                           ") : il n'a pas été remplacé.");
    };
    std::error_code ec;
    // An error from exists reads as false here; the refusal below still catches a file that is
    // there.
    if (existing == ExistingRoute::refuse && std::filesystem::exists(path, ec)) throw exists();
    // The lock is held through the folder creation and the write, to the end of the function.
    const LayoutLock lock;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        throw UserError("Impossible de créer le dossier « " + path.parent_path().generic_string() + " » (" +
                        systemErrorText(ec) + ").");
    }
    // A route that another writer made since the look above is not replaced either.
    if (existing == ExistingRoute::replace) {
        writeFileAtomically(path, text());
    } else if (!writeNewFileAtomically(path, text())) {
        throw exists();
    }
    // The name and file change only after the write succeeds.
    routeName_ = routeName;
    fileName_ = shownFileName(path);
    openingFaults_.clear();
    // The faults are checked again so their messages name the new file.
    refreshFaults();
}

}  // namespace ferovia
