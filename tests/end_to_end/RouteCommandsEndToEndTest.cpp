// `ferovia route` and `ferovia itinerary` as users type them, the station's
// ranges refused alike by the loader, the route editor's table and `route
// check`, and the whole path from a drive on the handset to a run of it
// without a spreadsheet or a text editor: record, build, route save,
// itinerary set, the main window's selection, run.
#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <array>
#include <filesystem>
#include <map>

#include "ChildProcess.h"
#include "FeroviaCommand.h"
#include "StationLog.h"
#include "TestSupport.h"
#include "app/editors/RouteTableModel.h"
#include "run/ItinerarySelection.h"
#include "run/RouteFiles.h"
#include "run/RouteModel.h"

namespace fs = std::filesystem;
using namespace ferovia::test;
using namespace std::chrono_literals;

namespace {

// A step with speed 0 whose field 12 is 5, which route show prints as "5 s"; routes here end with
// two of them.
const std::string kStop = "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";
// Appended after the message of each route usage error, the ones that end with status 2.
const std::string kRouteUsage =
    "Usage : ferovia [-C DOSSIER] route list | show NOM | check NOM… | save NOM [--force]\n";
// Appended after the message of each itinerary usage error, the ones that end with status 2.
const std::string kItineraryUsage = "Usage : ferovia [-C DOSSIER] itinerary show [N] | set N [--name TEXTE] TRAJET…\n";

// How a message about a file missing from folder names the folder, which is
// the command's current folder.
std::string inFolder(const fs::path& folder)
{
    // canonical gives the absolute path with symbolic links resolved, matching how the program
    // prints the folder; it throws if the folder does not exist, so callers create it first.
    return " dans le dossier «\u00A0" + fs::canonical(folder).string() + "\u00A0»";
}

// Every file under folder with its content.
std::map<std::string, std::string> snapshot(const TempWorkingDir& dir, const fs::path& folder)
{
    // Keys are absolute paths and values the contents; only regular files are kept, so comparing
    // two snapshots detects any file written, changed, added or removed.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().string()] = dir.read(fs::relative(entry.path(), dir.path()));
    }
    return files;
}

}  // namespace

// Exercises each route and itinerary action on one layout in turn; later steps depend on the files
// earlier ones wrote, so the order of the blocks matters.
TEST(RouteCommands, ListShowCheckSaveAndItineraries)
{
    TempWorkingDir dir;
    const fs::path layout = dir.path() / "layout";
    // nord's first step has speed 8, F0 on, field 12 equal to 12 and accessory 6 at position 1;
    // its second has field 12 equal to 103, shown below as waiting on detector 3.
    dir.write("layout/temp/nord.txt",
              "3,1,8,1,0,0,0,0,0,0,0,0,12,6,1,0\r\n3,1,4,0,0,0,0,0,0,0,0,0,103,0,0,0\r\n" + kStop + kStop);
    dir.write("layout/temp/sud.txt", kStop + kStop);
    dir.write("layout/temp/Zone.txt", kStop);
    dir.write("layout/temp/étoile.txt", kStop);
    dir.write("layout/temp/notes.md", "");
    // The draft route that route save copies into temp.
    dir.write("layout/trajettemp1.txt", "7,1,5,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n7,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");

    Outcome list = runFerovia(layout, {"route", "list"});
    EXPECT_EQ(list.status, 0) << list.errors;
    // notes.md is left out: only .txt files are listed, without their extension.
    EXPECT_EQ(list.output, "Zone\nnord\nsud\nétoile\n");  // byte-wise: capitals first, accents last

    Outcome show = runFerovia(layout, {"route", "show", "nord"});
    EXPECT_EQ(show.status, 0) << show.errors;
    // Columns are padded to fixed widths; field 12 is shown as a duration in seconds or as a
    // detector wait depending on its value.
    EXPECT_EQ(show.output,
              "Séquence  Adresse  Sens  Vitesse  F0  F1  F2  F3  F4  F5  F6  F7  F8  Durée                    "
              "Accessoire  Position  Son\n"
              "1         3        1     8        1   0   0   0   0   0   0   0   0   12 s                     "
              "6           1         0\n"
              "2         3        1     4        0   0   0   0   0   0   0   0   0   attendre le détecteur 3  "
              "0           0         0\n"
              "3         3        1     0        0   0   0   0   0   0   0   0   0   5 s                      "
              "0           0         0\n"
              "4         3        1     0        0   0   0   0   0   0   0   0   0   5 s                      "
              "0           0         0\n");

    Outcome save = runFerovia(layout, {"route", "save", "est"});
    EXPECT_EQ(save.status, 0) << save.errors;
    // The count is the number of lines in the draft, here 2.
    EXPECT_EQ(save.output, "Trajet « est » enregistré : temp/est.txt (2 séquences).\n");
    EXPECT_EQ(dir.read("layout/temp/est.txt"), dir.read("layout/trajettemp1.txt"));
    // The new draft has a bare LF; the saved file below ends in CRLF, so save rewrites the steps
    // rather than copying the bytes.
    dir.write("layout/trajettemp1.txt", "7,1,9,0,0,0,0,0,0,0,0,0,4,0,0,0\n");
    EXPECT_EQ(runFerovia(layout, {"route", "save", "--force", "est"}).status, 0);
    EXPECT_EQ(dir.read("layout/temp/est.txt"), "7,1,9,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n");

    // The name holds a comma; it is written quoted in liste.txt, so the comma stays part of the
    // name.
    Outcome set = runFerovia(layout, {"itinerary", "set", "2", "--name", "Navette, quai 2", "nord", "est"});
    EXPECT_EQ(set.status, 0) << set.errors;
    EXPECT_EQ(set.output, "Itinéraire 2 enregistré : trajet02.txt, nommé « Navette, quai 2 » dans liste.txt.\n");
    EXPECT_EQ(dir.read("layout/trajet02.txt"), "\"nord\"\r\n\"est\"\r\n");
    EXPECT_EQ(dir.read("layout/liste.txt"), "\"Itinéraire 1\"\r\n\"Navette, quai 2\"\r\n");
    // Without --name, slot 5 gets no line in liste.txt, which still holds two names.
    EXPECT_EQ(runFerovia(layout, {"itinerary", "set", "5", "sud"}).status, 0);
    Outcome shown = runFerovia(layout, {"itinerary", "show"});
    EXPECT_EQ(shown.status, 0) << shown.errors;
    // Listed are only the slots with a trajetNN.txt: 1 is named but has no file, and 5 has a file
    // but no name, shown as "(sans nom)".
    EXPECT_EQ(shown.output, "2. Navette, quai 2 : nord, est\n5. (sans nom) : sud\n");
    EXPECT_EQ(runFerovia(layout, {"itinerary", "show", "5"}).output, "5. (sans nom) : sud\n");

    // check goes on past a missing route: the routes that load are reported on standard output,
    // the missing one on standard error, and the status is 1.
    Outcome check = runFerovia(layout, {"route", "check", "nord", "absent", "sud"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.output, "Trajet « nord » : 4 séquences.\nTrajet « sud » : 2 séquences.\n");
    EXPECT_EQ(check.errors,
              "ferovia : Le fichier «\u00A0temp/absent.txt\u00A0» est introuvable" + inFolder(layout) + ".\n");
    // Status 0 only when every named route loads.
    EXPECT_EQ(runFerovia(layout, {"route", "check", "nord", "sud"}).status, 0);
}

// The station's ranges, one table of values out of them, each refused alike
// by the loader (the step, the field and its range named), by the route
// editor's table (the cell marked with that message, the value refused as it
// is typed) and by `ferovia route check`; and the values at both ends of
// every range, which all three accept.
TEST(RouteCommands, EveryFieldOutOfTheStationsRangeIsRefusedEverywhere)
{
    using namespace ferovia;
    // field indexes a step's column; name and range are the words the loader's message uses for
    // that field.
    struct Case {
        int field;
        int value;
        const char* name;   // as the loader names the field
        const char* range;  // as it says the range
    };
    // Two values outside each range where possible, one per side or two past the top; the existing
    // notes tell why 150 and 30 are chosen.
    const Case cases[] = {
        {kAddressField, 0, "adresse", "1 à 99"},
        {kAddressField, 150, "adresse", "1 à 99"},  // a function-group code to the station
        {kDirectionField, 2, "sens", "0 ou 1"},
        {kDirectionField, -1, "sens", "0 ou 1"},
        {kSpeedField, 20, "vitesse", "0 à 19"},
        {kSpeedField, 30, "vitesse", "0 à 19"},  // byte 130, an accessory code
        {kSpeedField, 250, "vitesse", "0 à 19"},
        {kF0Field, 2, "F0", "0 ou 1"},
        {kF0Field + 5, -1, "F5", "0 ou 1"},
        {kF0Field + 8, 2, "F8", "0 ou 1"},
        {kAccessoryNumberField, 1025, "numéro d'accessoire", "0 à 1024"},
        {kAccessoryNumberField, -1, "numéro d'accessoire", "0 à 1024"},
        {kAccessoryPositionField, 2, "position d'accessoire", "0 ou 1"},  // with no accessory too
        {kSoundField, -1, "numéro de son", "0 ou plus"},
    };
    TempWorkingDir dir;
    const fs::path layout = dir.path() / "layout";
    // A step that loads: address 7, direction 1, speed 5, field 12 equal to 4, everything else 0.
    const std::array<int16_t, kRouteStepFields> good{7, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
    // Joins a step's fields with commas and ends the line with CRLF, as the layout's files do.
    auto line = [](const std::array<int16_t, kRouteStepFields>& fields) {
        std::string text;
        for (int16_t f : fields) text += (text.empty() ? "" : ",") + std::to_string(f);
        return text + "\r\n";
    };
    std::vector<std::string> names;
    std::string expectedErrors;
    // Each case becomes its own file temp/cN.txt: the good step, the bad one as step 2, then two
    // stops, so every message names step 2.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string name = "c" + std::to_string(i);
        const std::string file = "temp/" + name + ".txt";
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        std::array<int16_t, kRouteStepFields> bad = good;
        // All case values fit in int16_t, so the cast keeps them unchanged.
        bad[c.field] = static_cast<int16_t>(c.value);
        const std::string text = line(good) + line(bad) + kStop + kStop;
        dir.write("layout/" + file, text);
        names.push_back(name);
        const std::string refused = "Trajet «\u00A0" + file + "\u00A0», séquence 2, champ «\u00A0" + c.name +
                                    "\u00A0»\u00A0: " + std::to_string(c.value) + " est hors des limites (" + c.range +
                                    ").";
        // route check reports the files in the order they are named, so the expected errors are
        // collected in case order.
        expectedErrors += "ferovia : " + refused + "\n";

        // parseRouteFile throws on the bad step; messageOf returns the text of what it threw.
        EXPECT_EQ(messageOf([&] { parseRouteFile(text, file); }), refused);

        RouteTableModel table;
        table.setRoute(RouteModel::fromText(text, file, name));
        // Row 1 is step 2; the column number is the field number.
        const QModelIndex cell = table.index(1, c.field);
        EXPECT_EQ(table.data(cell, Qt::BackgroundRole).value<QColor>(), kFaultyCellColor);
        EXPECT_EQ(table.data(cell, Qt::ToolTipRole).toString().toStdString(), refused);
        // A neighbouring cell of the same row, column 1 or 0, carries no background, so only the
        // faulty cell is marked.
        EXPECT_FALSE(table.data(table.index(1, c.field == 0 ? 1 : 0), Qt::BackgroundRole).isValid());
        QString told;
        table.setRefusalHandler([&told](const QString& text) { told = text; });
        // Typing the same bad value is refused; the handler receives a message naming the column
        // title and the range from routeFieldRange, not the loader's wording.
        EXPECT_FALSE(table.setData(cell, QString::number(c.value)));
        const FieldRange range = routeFieldRange(c.field);
        EXPECT_EQ(told.toStdString(), "Colonne «\u00A0" + std::string(routeFieldTitle(c.field)) +
                                          "\u00A0»\u00A0: " + std::to_string(c.value) + " doit être compris entre " +
                                          std::to_string(range.low) + " et " + std::to_string(range.high) + ".");
        // The low end of the range is accepted, and with the only bad cell replaced the whole
        // route loads again.
        EXPECT_TRUE(table.setData(cell, QString::number(range.low)));
        EXPECT_TRUE(table.route().loads());
    }
    std::vector<std::string> check = {"route", "check"};
    check.insert(check.end(), names.begin(), names.end());
    // One check over every file: each is refused, nothing passes, so standard output stays empty.
    Outcome refusedAll = runFerovia(layout, check);
    EXPECT_EQ(refusedAll.status, 1);
    EXPECT_EQ(refusedAll.errors, expectedErrors);
    EXPECT_EQ(refusedAll.output, "");

    // Both ends of every range; a loop back to step 1 past step 1 holds what
    // it likes, the run never sending it.
    const std::string ends =
        "1,0,0,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n"
        "99,1,19,1,1,1,1,1,1,1,1,1,4,1024,1,32767\r\n"
        "0,-1,250,2,0,0,0,0,0,0,0,9,100,-1,2,-1\r\n" +
        kStop;
    // Step 1 holds the low end of each range and step 2 the high end; step 3, with 100 in field
    // 12, holds out-of-range values that the existing note allows.
    dir.write("layout/temp/bords.txt", ends);
    // All four lines count as steps, the loop step and the final stop included.
    EXPECT_EQ(parseRouteFile(ends, "temp/bords.txt").StepCount, 4);
    EXPECT_TRUE(RouteModel::fromText(ends, "temp/bords.txt").loads());
    Outcome accepted = runFerovia(layout, {"route", "check", "bords"});
    EXPECT_EQ(accepted.status, 0) << accepted.errors;
    EXPECT_EQ(accepted.output, "Trajet « bords » : 4 séquences.\n");
}

// Every refusal: French on standard error, a non-zero status, and not one
// byte of the folder changed.
TEST(RouteCommands, RefusalsWriteNothing)
{
    TempWorkingDir dir;
    const fs::path layout = dir.path() / "layout";
    dir.write("layout/temp/nord.txt", kStop + kStop);
    // Field 12 equal to 111 is neither a duration, a loop code nor a detector.
    dir.write("layout/temp/abime.txt", "3,1,4,0,0,0,0,0,0,0,0,0,111,0,0,0\r\n");
    dir.write("layout/trajet02.txt", "\"nord\"\r\n");
    // Names without quotes, so a rewritten liste.txt would show in the snapshot.
    dir.write("layout/liste.txt", "Gare\r\nPont\r\n");
    dir.write("layout/trajettemp1.txt", "7,1,5,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n");

    // The loader's message for abime.txt, shared by route check and itinerary set.
    const std::string abime =
        "Trajet «\u00A0temp/abime.txt\u00A0», séquence 1, champ «\u00A0durée\u00A0»\u00A0: le code 111 n'est ni une "
        "durée (moins de 100), ni "
        "100 ou 200 (boucle), ni un détecteur (101 à 110).";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errors;
    };
    // Usage errors end with status 2 and the usage line; refusals of a valid command end with
    // status 1 and the message alone.
    const Case cases[] = {
        {{"route"}, 2, "ferovia route : indiquez list, show, check ou save.\n" + kRouteUsage},
        {{"route", "rename", "nord"}, 2, "ferovia route : action inconnue «\u00A0rename\u00A0».\n" + kRouteUsage},
        {{"route", "list", "temp"}, 2, "ferovia route : list ne prend pas d'argument.\n" + kRouteUsage},
        {{"route", "show"}, 2, "ferovia route : show attend un nom de trajet.\n" + kRouteUsage},
        {{"route", "check"}, 2, "ferovia route : check attend au moins un nom de trajet.\n" + kRouteUsage},
        {{"route", "save"}, 2, "ferovia route : save attend un nom de trajet.\n" + kRouteUsage},
        {{"route", "save", "a", "b"}, 2, "ferovia route : save attend un nom de trajet.\n" + kRouteUsage},
        {{"route", "save", "neuf", "--forse"},
         2,
         "ferovia route : option inconnue «\u00A0--forse\u00A0».\n" + kRouteUsage},
        {{"route", "save", "nord"},
         1,
         "ferovia : Le trajet «\u00A0nord\u00A0» existe déjà (temp/nord.txt)\u00A0: il n'a pas été remplacé. Ajoutez "
         "--force pour le "
         "remplacer.\n"},
        {{"route", "save", "../nord"},
         1,
         "ferovia : Le nom de trajet «\u00A0../nord\u00A0» est refusé\u00A0: il doit désigner un fichier du dossier "
         "temp, sans "
         "chemin.\n"},
        {{"route", "save", "le \"grand\""},
         1,
         "ferovia : Le nom de trajet «\u00A0le \"grand\"\u00A0» est refusé\u00A0: un itinéraire ne peut pas le nommer "
         "(guillemet ou "
         "retour à la ligne).\n"},
        {{"route", "check", "abime"}, 1, "ferovia : " + abime + "\n"},
        {{"itinerary"}, 2, "ferovia itinerary : indiquez show ou set.\n" + kItineraryUsage},
        {{"itinerary", "set"},
         2,
         "ferovia itinerary : set attend un numéro d'itinéraire (1 à 10) et ses trajets.\n" + kItineraryUsage},
        {{"itinerary", "set", "2", "nord", "--name"},
         2,
         "ferovia itinerary : l'option --name attend un nom.\n" + kItineraryUsage},
        {{"itinerary", "set", "2", "--nom", "x", "nord"},
         2,
         "ferovia itinerary : option inconnue «\u00A0--nom\u00A0».\n" + kItineraryUsage},
        {{"itinerary", "show", "1", "2"},
         2,
         "ferovia itinerary : show prend au plus un numéro d'itinéraire.\n" + kItineraryUsage},
        {{"itinerary", "set", "11", "nord"}, 1, "ferovia : Itinéraire\u00A0: 11 doit être compris entre 1 et 10.\n"},
        {{"itinerary", "set", "deux", "nord"},
         1,
         "ferovia : Itinéraire\u00A0: «\u00A0deux\u00A0» n'est pas un nombre entier (1 à 10).\n"},
        {{"itinerary", "set", "2"},
         1,
         "ferovia : Un itinéraire nomme de 1 à 4 trajets, un par train\u00A0: aucun n'est donné.\n"},
        {{"itinerary", "set", "2", "nord", "nord", "nord", "nord", "nord"},
         1,
         "ferovia : Un itinéraire nomme de 1 à 4 trajets, un par train\u00A0: 5 sont donnés.\n"},
        {{"itinerary", "set", "2", "--name", "X", "nord", "abime"}, 1, "ferovia : " + abime + "\n"},
        {{"itinerary", "set", "2", "nord", "absent"},
         1,
         "ferovia : Le fichier «\u00A0temp/absent.txt\u00A0» est introuvable" + inFolder(layout) + ".\n"},
        {{"itinerary", "set", "2", "--name", "", "nord"},
         1,
         "ferovia : Le nom d'itinéraire est vide\u00A0: donnez le nom que le catalogue «\u00A0liste.txt\u00A0» "
         "affichera.\n"},
        {{"itinerary", "show", "3"},
         1,
         "ferovia : Le fichier «\u00A0trajet03.txt\u00A0» est introuvable" + inFolder(layout) + ".\n"},
    };
    // Taken once: every case must leave the layout exactly as it was, so a case that wrote
    // anything would fail that case and every one after it.
    const auto before = snapshot(dir, layout);
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Outcome o = runFerovia(layout, c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.errors, c.errors);
        EXPECT_EQ(o.output, "");
        // Also catches a file created and left empty, such as a new trajet02.txt or temp/neuf.txt.
        EXPECT_EQ(snapshot(dir, layout), before);
    }

    // The draft that does not load, or is missing, is not saved.
    dir.write("layout/trajettemp1.txt", "7,1,5,0,0,0,0,0,0,0,0,0,4,0,0,x\r\n");
    Outcome faulty = runFerovia(layout, {"route", "save", "neuf"});
    EXPECT_EQ(faulty.status, 1);
    EXPECT_EQ(faulty.errors,
              "ferovia : Le trajet n'est pas enregistré\u00A0: Fichier «\u00A0trajettemp1.txt\u00A0», ligne 1, champ "
              "16\u00A0: «\u00A0x\u00A0» n'est "
              "pas un nombre entier.\n");
    fs::remove(layout / "trajettemp1.txt");
    // With no draft at all, save reports it missing in the layout folder.
    Outcome missing = runFerovia(layout, {"route", "save", "neuf"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors,
              "ferovia : Le fichier «\u00A0trajettemp1.txt\u00A0» est introuvable" + inFolder(layout) + ".\n");
    // Neither failed save created the route file.
    EXPECT_FALSE(fs::exists(layout / "temp/neuf.txt"));

    // A folder that holds no route folder is not a layout.
    fs::create_directories(dir.path() / "ailleurs");
    // ailleurs exists but has no temp folder, so route list refuses it as a layout.
    Outcome elsewhere = runFerovia(dir.path() / "ailleurs", {"route", "list"});
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_EQ(elsewhere.errors, "ferovia : Le dossier «\u00A0temp\u00A0» est introuvable" +
                                    inFolder(dir.path() / "ailleurs") + "\u00A0: aucun trajet ici.\n");

    // A faulty route is shown, with ? for what could not be read, then refused.
    dir.write("layout/temp/abime.txt", "3,1,x,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    // show prints the table first, then the error, and ends with status 1.
    Outcome show = runFerovia(layout, {"route", "show", "abime"});
    EXPECT_EQ(show.status, 1);
    // Field 3, speed, could not be read and is printed as ?, keeping the column layout.
    EXPECT_NE(show.output.find("\n1         3        1     ?        0 "), std::string::npos) << show.output;
    EXPECT_EQ(show.errors,
              "ferovia : Fichier «\u00A0temp/abime.txt\u00A0», ligne 1, champ 3\u00A0: «\u00A0x\u00A0» n'est pas un "
              "nombre entier.\n");
}

// Every step runs the binary as a user would, each reading the files the one before wrote; only
// the main window's selection is made by calling its functions.
TEST(RouteCommands, FromAHandsetDriveToARunWithoutASpreadsheetOrATextEditor)
{
    TempWorkingDir dir;
    const fs::path layout = dir.path() / "layout";
    fs::create_directories(layout);
    std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                           {"QT_QPA_PLATFORM", "offscreen"}};

    // Record: address 7, then speed 5, then a stop, two seconds apart.
    dir.write("handset.txt",
              "after open wait 3 send 7\n"
              "after open wait 5 send 105\n"
              "after open wait 7 send 100\n");
    {
        // The braces end both child processes before the run, so COM8's handset station is gone
        // when COM7 starts.
        ChildProcess station({FEROVIA_BINARY, "station-sim", "--com", "8", "--script", "handset.txt"}, env, dir.path(),
                             "handset");
        ASSERT_TRUE(waitForPath(dir.path() / "config/ferovia/ports/COM8", 60s)) << station.errors();
        ChildProcess record({FEROVIA_BINARY, "-C", "layout", "record", "--port", "8"}, env, dir.path(), "record");
        // "Label4: 100" is printed for the last byte of the script; waiting for it means all three
        // reached record before ESC ends it.
        const bool allCame = record.waitForLine("Label4: 100", 60s).has_value();
        record.writeInput("\x1b");
        std::optional<int> recorded = record.waitFor(30s);
        // The station is stopped whatever the outcome, before the assertions can return from the
        // test.
        station.signal(SIGINT);
        station.waitFor(10s);
        ASSERT_TRUE(allCame) << record.output() << record.errors();
        ASSERT_EQ(recorded, 0) << record.errors();
    }

    ChildProcess build({FEROVIA_BINARY, "-C", "layout", "build"}, env, dir.path(), "build");
    ASSERT_EQ(build.waitFor(30s), 0) << build.errors();
    // Saves the draft build wrote as temp/gare.txt, which itinerary set then names.
    ChildProcess save({FEROVIA_BINARY, "-C", "layout", "route", "save", "gare"}, env, dir.path(), "save");
    ASSERT_EQ(save.waitFor(30s), 0) << save.errors();
    ChildProcess set({FEROVIA_BINARY, "-C", "layout", "itinerary", "set", "4", "--name", "Essai", "gare"}, env,
                     dir.path(), "set");
    ASSERT_EQ(set.waitFor(30s), 0) << set.errors();

    // The choice the main window makes: "Edition des  itinéraires", then a
    // click on the fourth name.
    {
        // The selection functions are called with the layout as current folder, and the previous
        // folder is restored so later paths in the test still resolve.
        const fs::path previous = fs::current_path();
        fs::current_path(layout);
        ferovia::startNewSelection();
        ferovia::appendToSelection(4);
        fs::current_path(previous);
    }

    // A second station, on COM7 and with no script, only receives what the run sends.
    ChildProcess station({FEROVIA_BINARY, "station-sim", "--com", "7"}, env, dir.path(), "station");
    ASSERT_TRUE(waitForPath(dir.path() / "config/ferovia/ports/COM7", 60s)) << station.errors();
    ChildProcess run({FEROVIA_BINARY, "-C", "layout", "run", "--port", "7"}, env, dir.path(), "run");
    // run ends by itself once its trains finish; 90 s bounds the wait.
    std::optional<int> status = run.waitFor(90s);
    station.signal(SIGINT);
    station.waitFor(10s);
    ASSERT_EQ(status, 0) << run.errors();

    // The recorded drive: train 7 stands, runs at speed 5, then the first stop
    // step stops it; the second, the last record, is never sent.
    const std::vector<int> expected = {7, 1, 100, 7, 150, 7, 190, 7, 1, 105, 7, 1, 100};
    // receivedBytes reads from the station's output the bytes it got, compared in order and in
    // full.
    EXPECT_EQ(receivedBytes(station.output()), expected) << station.output();
    // The run took its itinerary from the selection made above.
    EXPECT_NE(run.output().find("Label4: itinéraire N° 4\n"), std::string::npos) << run.output();
}
