/*
 * Checks RouteModel, the editable form of a route file, against the loader the run itself uses. It
 * covers opening a route or a draft, and keeping every step while carrying each fault with the
 * loader's own message and the step and field it marks. It also covers edits that each return
 * their inverse, edited values checked by the run's rules, duration codes turned to and from text,
 * and saving into temp. Tests build route text of sixteen comma-separated values per line and
 * compare the model's rows, faults and written files with what parseRouteFile, readRouteFile and
 * the folder hold.
 */
#include "run/RouteModel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/PortableNames.h"

using namespace ferovia;
using test::messageOf;

namespace {

// Builds one CRLF-ended step line of sixteen values, with direction 1, every value between speed
// and duration 0, and the last value 0; accessory and position default to 0. For example,
// stepLine(3, 8, 12, 6, 1) gives address 3, speed 8, duration 12, accessory 6 and position 1.
std::string stepLine(int address, int speed, int duration, int accessory = 0, int position = 0)
{
    return std::to_string(address) + ",1," + std::to_string(speed) + ",0,0,0,0,0,0,0,0,0," + std::to_string(duration) +
           "," + std::to_string(accessory) + "," + std::to_string(position) + ",0\r\n";
}

// A stop step for address 3 with speed 0 and duration 5; the edit test below shows it loads equal
// to routeStopStep(3).
const std::string kStop = "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";

// Wraps a step as a row whose unread marks are all empty, the form a row takes when every field
// was read.
RouteRow rowOf(const RouteStep& step)
{
    return RouteRow{step, {}};
}

}  // namespace

TEST(RouteModel, ARouteThatLoadsOpensAsTheRunReadsIt)
{
    test::TempWorkingDir dir;
    // Two moving steps followed by the pair of stop steps that endsWithStopSteps looks for; the
    // draft holds one step and one stop.
    const std::string text = stepLine(3, 8, 12, 6, 1) + stepLine(3, 4, 103) + kStop + kStop;
    dir.write("temp/nord.txt", text);
    dir.write("trajettemp1.txt", stepLine(5, 2, 7) + kStop);

    const RouteModel route = RouteModel::openRoute("nord");
    const RouteFile loaded = readRouteFile(routeFilePath("nord"));
    ASSERT_EQ(route.stepCount(), loaded.StepCount);
    // The loader's Steps array starts at index 1, so model row r is compared with Steps[r + 1].
    for (int r = 0; r < route.stepCount(); ++r) EXPECT_EQ(route.rows()[r].step, loaded.Steps[r + 1]);
    EXPECT_TRUE(route.loads());
    EXPECT_TRUE(route.openingFaults().empty());
    EXPECT_EQ(route.routeName(), "nord");
    EXPECT_EQ(route.fileName(), "temp/nord.txt");
    EXPECT_EQ(route.text(), text);
    EXPECT_TRUE(route.endsWithStopSteps());

    // The draft has no route name and reads trajettemp1.txt in the working folder, not in temp.
    const RouteModel draft = RouteModel::openDraft();
    EXPECT_EQ(draft.routeName(), std::nullopt);
    EXPECT_EQ(draft.fileName(), "trajettemp1.txt");
    EXPECT_EQ(draft.stepCount(), 2);

    // A missing file and a name that reaches outside temp both throw, and messageOf captures the
    // text.
    EXPECT_EQ(messageOf([] { RouteModel::openRoute("sud"); }),
              "Le fichier «\u00A0temp/sud.txt\u00A0» est introuvable" + test::inCurrentFolder() + ".");
    EXPECT_EQ(messageOf([] { RouteModel::openRoute("../f1"); }),
              "Le nom de trajet «\u00A0../f1\u00A0» est refusé\u00A0: il doit désigner un fichier du dossier temp, "
              "sans chemin.");
}

// A file the run refuses opens with every step it holds; its first fault is
// the loader's own message and names the step and field a window marks.
TEST(RouteModel, AFaultyFileOpensWithItsFaultyStepAndFieldAndTheLoadersMessage)
{
    std::string hundredAndOne;
    for (int i = 0; i < 101; ++i) hundredAndOne += stepLine(3, 4, 5);
    // Each case gives the text, the number of steps the model must still hold, and the 1-based
    // step and the field index of the first fault; step 0 and field -1 mean the fault names no
    // step or no field.
    struct Case {
        std::string text;
        int steps, step, field;
    };
    // 70000 cannot fit the 16-bit fields that setRouteStepField takes, 156 is above the speed
    // range 0 to 19, 111 is no duration code, and 1025 is one past the 1024 accepted below. With
    // 101 steps the fault falls on the last step, and a bare CRLF holds no step.
    const Case cases[] = {
        {stepLine(3, 4, 5) + "3,1,vite,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n" + kStop, 3, 2, kSpeedField},
        {stepLine(3, 4, 5) + "3,1,70000,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n", 2, 2, kSpeedField},
        {stepLine(3, 156, 5) + kStop, 2, 1, kSpeedField},
        {stepLine(3, 4, 111) + kStop, 2, 1, kDurationField},
        {stepLine(3, 4, 5, 1025) + kStop, 2, 1, kAccessoryNumberField},
        {stepLine(3, 4, 5, 4, 200) + kStop, 2, 1, kAccessoryPositionField},
        {"3,1,0,0,1,100,0,0,0,0,0,0,5,0,0,0\r\n", 1, 1, kF0Field + 2},
        {kStop + "3,1,0,0,0\r\n", 2, 2, 5},  // the first field missing
        {hundredAndOne, 101, 101, -1},
        {"\r\n", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        // fromText keeps every step even when the loader refuses the file, so the step count is
        // checked alongside the fault.
        const RouteModel route = RouteModel::fromText(c.text, "temp/a.txt");
        EXPECT_EQ(route.stepCount(), c.steps);
        ASSERT_FALSE(route.openingFaults().empty());
        const RouteFault& first = route.openingFaults().front();
        // The message must be exactly the one parseRouteFile throws on the same text and file
        // name.
        EXPECT_EQ(first.message, messageOf([&] { parseRouteFile(c.text, "temp/a.txt"); }));
        EXPECT_EQ(first.step, c.step);
        EXPECT_EQ(first.field, c.field);
        EXPECT_FALSE(route.loads());
        EXPECT_EQ(route.faults().front(), first);
        // faultAt takes a 0-based row, so step c.step is looked up at c.step - 1; a fault with
        // step 0 has no cell to look up.
        if (c.step > 0) {
            EXPECT_EQ(route.faultAt(c.step - 1, c.field), first.message);
        }
    }

    // Reading goes on past a fault: a later unreadable field is marked too,
    // and each reads 0.
    const RouteModel route =
        RouteModel::fromText("x,1,4,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n3,1,4,0,0,0,0,0,0,0,0,0,5,0,0,?\r\n", "temp/a.txt");
    // Both lines load: row 0 takes address 0 from the unreadable x, and row 1 keeps its speed 4
    // with a mark only on its last value.
    ASSERT_EQ(route.stepCount(), 2);
    EXPECT_EQ(route.rows()[0].step.Address, 0);
    EXPECT_EQ(route.rows()[1].step.Speed, 4);
    EXPECT_EQ(route.faultAt(0, kAddressField),
              "Fichier «\u00A0temp/a.txt\u00A0», ligne 1, champ 1\u00A0: «\u00A0x\u00A0» n'est pas un nombre entier.");
    EXPECT_EQ(route.faultAt(1, kSoundField),
              "Fichier «\u00A0temp/a.txt\u00A0», ligne 2, champ 32\u00A0: «\u00A0?\u00A0» n'est pas un nombre entier.");
    // A cell without a fault gives nullopt, not an empty message.
    EXPECT_EQ(route.faultAt(1, kSpeedField), std::nullopt);
}

// Every edit gives back its inverse: undoing them in reverse order restores
// the route exactly, unread marks included.
TEST(RouteModel, EditsAndTheirInversesRestoreTheRoute)
{
    // Row 0 has an unreadable speed, so the route starts with a mark that the undo chain must put
    // back.
    RouteModel route =
        RouteModel::fromText("3,1,x,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n" + stepLine(3, 6, 9) + kStop, "temp/a.txt");
    const std::vector<RouteRow> original = route.rows();
    RouteStep fresh;
    fresh.Address = 7;
    fresh.DurationCode = 3;

    std::vector<RouteEdit> undo;
    // Each apply returns the edit that reverses it; collecting them lets the loop below undo the
    // whole chain.
    auto apply = [&](const RouteEdit& edit) { undo.push_back(route.apply(edit)); };

    // Rows become [r0, fresh, s6, stop]; duplicating row 2 then gives [r0, fresh, s6, s6, stop].
    apply(InsertSteps{1, {rowOf(fresh)}});
    ASSERT_EQ(route.stepCount(), 4);
    EXPECT_EQ(route.rows()[1].step, fresh);
    EXPECT_EQ(route.rows()[2].step.Speed, 6);

    apply(route.duplicateEdit(2));
    ASSERT_EQ(route.stepCount(), 5);
    EXPECT_EQ(route.rows()[3].step, route.rows()[2].step);

    // Moving row 0 to index 4 gives [fresh, s6, s6, stop, r0], so the marked row ends up last.
    apply(MoveStep{0, 4});
    EXPECT_EQ(route.rows()[0].step, fresh);
    EXPECT_FALSE(route.rows()[4].unread[kSpeedField].empty());  // the mark moves with its step

    // Setting a value clears that cell's unread mark, and with no other fault left the route
    // loads.
    apply(SetField{4, kSpeedField, 11});
    EXPECT_EQ(route.rows()[4].step.Speed, 11);
    EXPECT_TRUE(route.rows()[4].unread[kSpeedField].empty());
    EXPECT_TRUE(route.loads());

    // Removing two rows from index 1 leaves [fresh, stop, r0], so row 1 is the step kStop loaded
    // as.
    apply(RemoveSteps{1, 2});
    ASSERT_EQ(route.stepCount(), 3);
    EXPECT_EQ(route.rows()[1].step, routeStopStep(3));

    apply(ReplaceStep{0, rowOf(routeStopStep(9))});
    EXPECT_EQ(route.rows()[0].step.Address, 9);

    // The inverses are applied newest first, because each one was built against the rows its own
    // edit saw.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) route.apply(*it);
    EXPECT_EQ(route.rows(), original);
    // The restored mark gives back the opening fault's message for that cell.
    EXPECT_EQ(route.faultAt(0, kSpeedField), route.openingFaults().front().message);
}

TEST(RouteModel, AnEditOutsideTheRouteThrowsAndChangesNothing)
{
    // On this two-row route each edit below reaches an absent row or field: an insert at 3, rows 1
    // and 2 to remove, a move to index 2, row 2 to set, field kRouteStepFields, and row -1.
    RouteModel route = RouteModel::fromText(stepLine(3, 4, 5) + kStop, "temp/a.txt");
    const std::vector<RouteRow> before = route.rows();
    const RouteEdit edits[] = {
        InsertSteps{3, {}}, RemoveSteps{1, 2}, MoveStep{0, 2}, SetField{2, 0, 1}, SetField{0, kRouteStepFields, 1},
        ReplaceStep{-1, {}}};
    for (const RouteEdit& edit : edits) {
        EXPECT_THROW(route.apply(edit), std::out_of_range);
        // The rows must be unchanged after each throw, so an edit has to be checked before it
        // touches any row.
        EXPECT_EQ(route.rows(), before);
    }
}

// The check is the loader's: a value it refuses marks its cell with the
// loader's message, naming the step as it now stands.
TEST(RouteModel, EveryFieldIsCheckedByTheLoadersRules)
{
    // Faults are kept per cell: the speed on row 1 and the duration on row 0 make two, and their
    // messages number steps from 1.
    RouteModel route = RouteModel::fromText(stepLine(3, 4, 5) + kStop, "temp/a.txt");
    route.apply(SetField{1, kSpeedField, 156});
    route.apply(SetField{0, kDurationField, 150});
    ASSERT_EQ(route.faults().size(), 2u);
    EXPECT_EQ(route.faultAt(0, kDurationField),
              "Trajet «\u00A0temp/a.txt\u00A0», séquence 1, champ «\u00A0durée\u00A0»\u00A0: le code 150 n'est ni une "
              "durée (moins de 100), ni "
              "100 ou 200 (boucle), ni un détecteur (101 à 110).");
    EXPECT_EQ(route.faultAt(1, kSpeedField),
              "Trajet «\u00A0temp/a.txt\u00A0», séquence 2, champ «\u00A0vitesse\u00A0»\u00A0: 156 est hors des "
              "limites (0 à 19).");
    // Once row 0 is gone, the speed fault reads séquence 1, because messages are built from the
    // step's current position.
    route.apply(RemoveSteps{0, 1});
    EXPECT_EQ(route.faultAt(0, kSpeedField),
              "Trajet «\u00A0temp/a.txt\u00A0», séquence 1, champ «\u00A0vitesse\u00A0»\u00A0: 156 est hors des "
              "limites (0 à 19).");
    route.apply(SetField{0, kSpeedField, 0});
    EXPECT_TRUE(route.loads());
    // Removing the last step leaves an empty route, which faults with the loader's empty-file
    // message.
    route.apply(RemoveSteps{0, 1});
    EXPECT_EQ(route.faults().front().message, "Le fichier «\u00A0temp/a.txt\u00A0» est vide.");

    // Every value an editor offers passes the run's checks, at both ends of
    // each range, and one past either end is a fault on that field.
    for (int field = 0; field < kRouteStepFields; ++field) {
        // routeFieldRange gives the bounds an editor offers for a field; each bound is set on a
        // clean stop step and must raise no fault.
        const FieldRange range = routeFieldRange(field);
        for (int value : {range.low, range.high}) {
            RouteStep step = routeStopStep(3);
            setRouteStepField(step, field, static_cast<int16_t>(value));
            EXPECT_TRUE(routeStepFaults(step, 1, "temp/a.txt").empty()) << routeFieldTitle(field) << " " << value;
        }
        if (field == kDurationField) continue;  // codes past 99 are the duration's words
        for (int value : {range.low - 1, range.high + 1}) {
            // A bound at an int16 limit has no neighbour a field can hold, so that side is
            // skipped; for speed, 0 to 19 tests -1 and 20.
            if (value < INT16_MIN || value > INT16_MAX) continue;
            RouteStep step = routeStopStep(3);
            setRouteStepField(step, field, static_cast<int16_t>(value));
            const std::vector<RouteFault> faults = routeStepFaults(step, 1, "temp/a.txt");
            ASSERT_EQ(faults.size(), 1u) << routeFieldTitle(field) << " " << value;
            EXPECT_EQ(faults[0].field, field);
        }
    }
}

TEST(RouteModel, DurationTextBothWays)
{
    // Each code pairs with the text durationText gives and durationCodeFromText reads back. Codes
    // below 100 are seconds, 100 and 200 return to the start, 101 to 110 wait for detectors 1 to
    // 10, and any other code shows as code N.
    const std::pair<int16_t, std::string> forms[] = {
        {12, "12 s"},
        {0, "0 s"},
        {-3, "-3 s"},
        {99, "99 s"},
        {100, "retour au début"},
        {200, "retour au début (200)"},
        {101, "attendre le détecteur 1"},
        {110, "attendre le détecteur 10"},
        {150, "code 150"},
    };
    for (const auto& [code, text] : forms) {
        EXPECT_EQ(durationText(code), text);
        EXPECT_EQ(durationCodeFromText(text), code) << text;
    }
    // Parsing trims spaces and accepts the unit with no space before it.
    EXPECT_EQ(durationCodeFromText("  7  "), 7);
    EXPECT_EQ(durationCodeFromText("7s"), 7);
    // Stepping by 7 from -32768 samples the whole int16 range, including negative and unnamed
    // codes, and each must survive the trip to text and back.
    for (int code = INT16_MIN; code <= INT16_MAX; code += 7) {
        EXPECT_EQ(durationCodeFromText(durationText(static_cast<int16_t>(code))), code);
    }

    // Text whose number is out of its form's range is refused, not turned into another code: 100
    // seconds would otherwise read as the loop code.
    EXPECT_EQ(messageOf([] { durationCodeFromText("100 s"); }),
              "Durée\u00A0: 100 doit être compris entre -32768 et 99.");
    EXPECT_EQ(messageOf([] { durationCodeFromText("attendre le détecteur 11"); }),
              "Durée\u00A0: détecteur\u00A0: 11 doit être compris entre 1 et 10.");
    EXPECT_EQ(messageOf([] { durationCodeFromText("demain"); }),
              "Durée «\u00A0demain\u00A0»\u00A0: écrivez un nombre de secondes («\u00A012 s\u00A0», 99 au plus), "
              "«\u00A0retour au début\u00A0» ou "
              "«\u00A0attendre le détecteur N\u00A0» (N de 1 à 10).");
    // routeFieldFromText checks a column against its range: direction takes only 0 or 1, and
    // accessory 1024 is accepted.
    EXPECT_EQ(messageOf([] { routeFieldFromText(kDirectionField, "2"); }),
              "Colonne «\u00A0Sens\u00A0»\u00A0: 2 doit être compris entre 0 et 1.");
    EXPECT_EQ(routeFieldFromText(kAccessoryNumberField, "1024"), 1024);
}

TEST(RouteModel, SavesThroughTheOneWriterIntoTempAtomicallyAndRefusesWithoutWriting)
{
    test::TempWorkingDir dir;
    // The first step's sixteen values are padded with spaces and split over two lines, the second
    // ending in a bare LF. They still load as one step, and the save writes them trimmed on one
    // CRLF line.
    RouteModel route =
        RouteModel::fromText(" 3 ,1,8,1,0,0,0,0,0,0,0,0,12\r\n6,1,0\n" + kStop + kStop, "trajettemp1.txt");
    route.saveAs("gare, quai 1", ExistingRoute::refuse);  // the folder temp is made
    const std::string written = "3,1,8,1,0,0,0,0,0,0,0,0,12,6,1,0\r\n" + kStop + kStop;
    EXPECT_EQ(dir.read("temp/gare, quai 1.txt"), written);
    EXPECT_EQ(route.routeName(), "gare, quai 1");
    EXPECT_EQ(route.fileName(), "temp/gare, quai 1.txt");
    // readRouteFile counts three steps at the saved path, so what the model writes is what the run
    // loads.
    EXPECT_EQ(readRouteFile(routeFilePath("gare, quai 1")).StepCount, 3);

    route.apply(SetField{0, kSpeedField, 9});
    EXPECT_EQ(
        messageOf([&] { route.saveAs("gare, quai 1", ExistingRoute::refuse); }),
        "Le trajet «\u00A0gare, quai 1\u00A0» existe déjà (temp/gare, quai 1.txt)\u00A0: il n'a pas été remplacé.");
    // With refuse, saveAs throws RouteExists and leaves the file as first written; with replace it
    // overwrites the file.
    EXPECT_THROW(route.saveAs("gare, quai 1", ExistingRoute::refuse), RouteExists);
    EXPECT_EQ(dir.read("temp/gare, quai 1.txt"), written);
    route.saveAs("gare, quai 1", ExistingRoute::replace);
    EXPECT_EQ(dir.read("temp/gare, quai 1.txt").substr(0, 6), "3,1,9,");

    const std::string before = dir.read("temp/gare, quai 1.txt");
    // Duration 300 is no code the loader accepts, so every save below must fail before anything is
    // written.
    route.apply(SetField{1, kDurationField, 300});
    // A slash reaches outside temp. Quotes and line breaks cannot sit in an itinerary's quoted
    // route lines, as RunFixture::itinerary writes them, and the line break shows as \x0A in the
    // message.
    const std::pair<std::string, std::string> refusals[] = {
        {"gare, quai 1",
         "Le trajet n'est pas enregistré\u00A0: Trajet «\u00A0temp/gare, quai 1.txt\u00A0», séquence 2, champ "
         "«\u00A0durée\u00A0»\u00A0: le code "
         "300 n'est ni une durée (moins de 100), ni 100 ou 200 (boucle), ni un détecteur (101 à 110)."},
        {"a/b",
         "Le nom de trajet «\u00A0a/b\u00A0» est refusé\u00A0: il doit désigner un fichier du dossier temp, sans "
         "chemin."},
        {"dit \"x\"",
         "Le nom de trajet «\u00A0dit \"x\"\u00A0» est refusé\u00A0: un itinéraire ne peut pas le nommer (guillemet "
         "ou retour à la ligne)."},
        {"a\nb",
         "Le nom de trajet «\u00A0a\\x0Ab\u00A0» est refusé\u00A0: un itinéraire ne peut pas le nommer (guillemet ou "
         "retour à la ligne)."},
    };
    for (const auto& [name, message] : refusals) {
        EXPECT_EQ(messageOf([&] { route.saveAs(name, ExistingRoute::replace); }), message);
    }
    EXPECT_EQ(dir.read("temp/gare, quai 1.txt"), before);
    // Only the saved route remains in temp: no refused save leaves a file or a temporary behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("temp"), {}), 1);

    // An unread value is refused even though it would be written as 0.
    RouteModel unread = RouteModel::fromText("3,1,?,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n", "temp/b.txt");
    EXPECT_EQ(messageOf([&] { unread.saveAs("b", ExistingRoute::replace); }),
              "Le trajet n'est pas enregistré\u00A0: Fichier «\u00A0temp/b.txt\u00A0», ligne 1, champ 3\u00A0: "
              "«\u00A0?\u00A0» n'est pas un nombre "
              "entier.");
    // The refused save creates no file.
    EXPECT_FALSE(std::filesystem::exists("temp/b.txt"));
}

TEST(RouteModel, OffersTheStopStepsARouteLacks)
{
    RouteStep moving = routeStopStep(4);
    moving.Speed = 7;
    const RouteRow stop = rowOf(routeStopStep(4));

    RouteModel route;
    EXPECT_FALSE(route.stopStepsEdit().has_value());  // no step to take an address from
    route.apply(InsertSteps{0, {rowOf(moving)}});
    EXPECT_FALSE(route.endsWithStopSteps());
    // With one moving step for address 4, the edit appends two stop steps for that address.
    route.apply(*route.stopStepsEdit());
    EXPECT_EQ(route.rows(), (std::vector<RouteRow>{rowOf(moving), stop, stop}));
    EXPECT_TRUE(route.endsWithStopSteps());
    // Once two stop steps end the route, there is nothing left to offer.
    EXPECT_FALSE(route.stopStepsEdit().has_value());

    route.apply(RemoveSteps{2, 1});
    route.apply(*route.stopStepsEdit());  // one more makes the pair
    EXPECT_EQ(route.rows(), (std::vector<RouteRow>{rowOf(moving), stop, stop}));
}

// The route is written through a temporary whose name adds a suffix to the
// file's: the longest name is the one whose temporary the folder still holds.
TEST(RouteModel, TheLongestRouteNameIsTheOneWhoseTemporaryFits)
{
    test::TempWorkingDir dir;
    std::filesystem::create_directory("temp");
    // The longest name leaves room within the folder's name limit for .txt and the save's
    // temporary suffix; a name of exactly that length must save.
    const std::size_t longest = longestFileName("temp") - std::string(".txt").size() - kTemporarySuffixBytes;
    RouteModel route = RouteModel::fromText(kStop + kStop, "trajettemp1.txt");
    const std::string fits(longest, 'a');
    route.saveAs(fits, ExistingRoute::refuse);
    EXPECT_EQ(dir.read("temp/" + fits + ".txt"), kStop + kStop);

    const std::string over(longest + 1, 'b');
    // One byte more is refused, and the message shows the name cut to 40 characters with an
    // ellipsis, plus both lengths as fileNameLengthText gives them.
    EXPECT_EQ(
        messageOf([&] { route.saveAs(over, ExistingRoute::refuse); }),
        frenchSpacing("Le nom de trajet « " + std::string(40, 'b') + "… » est trop long (" +
                      fileNameLengthText(longest + 1) + ") : le dossier temp en tient " + fileNameLengthText(longest) +
                      " au plus, une fois comptés « .txt » et le suffixe du fichier temporaire de "
                      "l'enregistrement."));
    // The refused save writes nothing, so only the file whose name fit remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("temp"), {}), 1);
}
