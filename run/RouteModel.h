#pragma once
// A route being edited, apart from any window: its steps, the file it came
// from, what the run would say of it, and the edits made on it.
//
// The rules are the run's own. A route is read by the route loader
// (readRouteText), checked by its checks (routeStepFaults) and written by the
// one step writer (writeRouteStep) into temp/<name>.txt, atomically; a route
// saved here loads in the run exactly as a hand-made one, and a hand-made one
// opens here. Nothing here is cached between two models: each opening reads
// its file whole, once.
//
// A file that does not load still opens: its steps are read as far as they
// go, a field whose text is not a number reads 0 and keeps the loader's
// message (RouteRow::unread) until it is set, and faults() names every step
// and field the run would refuse, with the loader's own message.
//
// Edits are values (RouteEdit). apply() makes one and returns the edit that
// undoes it, so that an undo command keeps the pair: redo applies the edit and
// keeps what apply() returns, undo applies that. A table model learns from the
// edit which rows change before it applies it. Rows count from 0; the loader's
// messages and RouteFault::step count steps from 1 (row r is step r + 1).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Errors.h"
#include "run/RouteFiles.h"

namespace ferovia {

// The column titles of a step's fields, in file order: "Adresse", "Sens",
// "Vitesse", "F0" … "F8", "Durée", "Accessoire", "Position", "Son".
const char* routeFieldTitle(int field);

// The values an editor offers for a field: the station's (stationFieldRange:
// address 1 to 99, direction 0 or 1, speed 0 to 19, functions 0 or 1,
// accessory 0 to 1024, position 0 or 1, sound 0 to 32767), and for the
// duration -32768 to 99 seconds, the other codes through durationText. A
// value outside them is a fault, but in a step that loops back to step 1 past
// step 1, whose other fields the run never sends (stepFieldsSent): there it is
// kept and not marked.
FieldRange routeFieldRange(int field);
// The range as the editor shows it while a field is typed: "Vitesse : un
// nombre entier de 0 à 19", and for the duration the forms it takes.
std::string routeFieldHint(int field);

// The DurationCode as the editor shows it: "12 s" below 100, "retour au début"
// for 100, "retour au début (200)" for the looping mark of the workbook export,
// "attendre le détecteur 3" for 103, "code 150" for a code the run refuses.
std::string durationText(int16_t code);
// The reverse, spaces around allowed: "12 s" or "12" (at most 99),
// "retour au début", "retour au début (200)", "attendre le détecteur N" (N 1 to
// 10), "code N". Throws UserError naming the forms it takes.
int16_t durationCodeFromText(std::string_view text);

// A field as a table cell shows it (the duration as durationText, the others
// in plain decimal), and the value typed into a cell: the duration as
// durationCodeFromText takes it, the others whole numbers within
// routeFieldRange. Throws UserError naming the column and its range.
std::string routeFieldText(const RouteStep& step, int field);
int16_t routeFieldFromText(int field, std::string_view text);

// A step as the editor holds it. unread[f] is the loader's message when the
// file's text for field f was not a 16-bit number or was missing (the value
// then reads 0); empty otherwise. Setting the field forgets it.
struct RouteRow {
    RouteStep step;
    std::array<std::string, kRouteStepFields> unread;
    bool operator==(const RouteRow&) const = default;
};

// The edits. Each names rows as they stand before it.
struct InsertSteps {  // rows land at row, row + 1, …; row 0 to stepCount()
    int row = 0;
    std::vector<RouteRow> rows;
};
struct RemoveSteps {  // count rows from row
    int row = 0;
    int count = 1;
};
struct MoveStep {  // the step at from ends at row to, the others keep their order
    int from = 0;
    int to = 0;
};
struct SetField {  // field 0 to 15, file order
    int row = 0;
    int field = 0;
    int16_t value = 0;
};
struct ReplaceStep {
    int row = 0;
    RouteRow value;
};
using RouteEdit = std::variant<InsertSteps, RemoveSteps, MoveStep, SetField, ReplaceStep>;

// Whether saving may replace a route file that exists, and the refusal when it
// may not (a window asks for a confirmation, the command line for --force).
enum class ExistingRoute { refuse, replace };
class RouteExists : public UserError {
public:
    using UserError::UserError;
};

class RouteModel {
public:
    // A new route: no step, no name; messages name it "temp/nouveau trajet".
    RouteModel();

    // The route temp/<routeName>.txt, or the DraftRoute "trajettemp1.txt"
    // (which has no route name). Throw UserError, and give no model, when the
    // name would leave the folder temp or the file is missing, unreadable or
    // over 1 Mio; a file that reads but does not load opens with its faults.
    static RouteModel openRoute(const std::string& routeName);
    static RouteModel openDraft();
    // The same over a text in memory, named fileName in messages.
    static RouteModel fromText(std::string_view text, const std::string& fileName,
                               std::optional<std::string> routeName = std::nullopt);

    // The route's name when it came from (or was saved into) temp/; none for
    // the draft and a new route.
    const std::optional<std::string>& routeName() const { return routeName_; }
    // The file as messages name it ("temp/nord.txt", "trajettemp1.txt").
    const std::string& fileName() const { return fileName_; }

    int stepCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<RouteRow>& rows() const { return rows_; }
    // The steps, for the run's own readers and writers.
    std::vector<RouteStep> steps() const;

    // Makes the edit and returns the edit that undoes it. An edit whose rows
    // or field do not fit the route throws std::out_of_range and changes
    // nothing. Values are not refused: a value the run would not accept shows
    // in faults().
    RouteEdit apply(const RouteEdit& edit);
    // The edit that inserts a copy of row right after it.
    RouteEdit duplicateEdit(int row) const;

    // What the loader said of the file when it was opened (the first fault is
    // the message readRouteFile gives); empty when it loaded or once saved.
    const std::vector<RouteFault>& openingFaults() const { return openingFaults_; }
    // Every fault of the route as it stands, in step order: unread values,
    // then what the loader and its checks refuse (an empty route, steps past
    // 100, values the run cannot send), each with the loader's message.
    const std::vector<RouteFault>& faults() const { return faults_; }
    bool loads() const { return faults_.empty(); }
    // The message of the first fault on row's field (field -1: a fault of the
    // whole step, such as one past the capacity); none when the cell is good.
    std::optional<std::string> faultAt(int row, int field) const;

    // True when the route ends with two identical stop steps (routeStopStep).
    bool endsWithStopSteps() const;
    // The edit that appends what the route lacks of its two stop steps, for
    // the address of its last step: one when the last step is already a stop
    // step, else two. None when the route has them, or has no step.
    std::optional<RouteEdit> stopStepsEdit() const;

    // The file's text: one record of 16 fields a step, CR LF.
    std::string text() const;

    // Writes the route as temp/<routeName>.txt (the folder made if missing),
    // atomically and under the layout lock (base/LayoutLock.h), after which
    // the model is that route. Throws UserError, and writes nothing, when the
    // name is refused (writableRouteFilePath), the route has a fault (the
    // message of the first), the lock is held by another writer, or the file
    // exists and existing is refuse (RouteExists): a file that appears while
    // this writes is never replaced then.
    void saveAs(const std::string& routeName, ExistingRoute existing);

private:
    void refreshFaults();

    std::vector<RouteRow> rows_;
    std::optional<std::string> routeName_;
    std::string fileName_;
    std::vector<RouteFault> openingFaults_;
    std::vector<RouteFault> faults_;
};

}  // namespace ferovia
