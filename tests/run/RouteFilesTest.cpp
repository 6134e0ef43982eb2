/*
 * Checks the readers of the three run file formats and the paths built from names. These are the
 * selection list f1.txt, the itinerary files trajetNN.txt, and the route files under temp/ with
 * their 16-field step records. Steps are indexed from 1 and held with a blank entry past the last.
 * Field checks apply only to steps the run sends. Faults are refused with messages that name the
 * file, the record or step, and the field. Sizes are capped at 1 MiB and at 100 records, and names
 * must be valid Windows file names.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/Errors.h"
#include "base/TextRecord.h"
#include "run/RouteFiles.h"

using namespace ferovia;
using test::messageOf;

namespace {

// Builds one 16-field record: address, direction, speed, nine zero function fields, then duration,
// accessory number, accessory position and sound. For example, stepLine(5, 1, 12, 10, 2, 1, 3)
// gives "5,1,12,0,0,0,0,0,0,0,0,0,10,2,1,3\r\n".
std::string stepLine(int address, int direction, int speed, int duration, int accessory = 0, int position = 0,
                     int sound = 0)
{
    return std::to_string(address) + "," + std::to_string(direction) + "," + std::to_string(speed) +
           ",0,0,0,0,0,0,0,0,0," + std::to_string(duration) + "," + std::to_string(accessory) + "," +
           std::to_string(position) + "," + std::to_string(sound) + "\r\n";
}

}  // namespace

TEST(SelectionList, RunsInFileOrderWithRepeatsAndPassesOverNothing)
{
    // A 0 is kept in the list, since parsing keeps every value and its repeats in file order.
    EXPECT_EQ(parseSelectionList("3\r\n0\r\n3\r\n", "f1.txt"), (std::vector<int16_t>{3, 0, 3}));
    // Blank lines at the end add no entry.
    EXPECT_EQ(parseSelectionList("2\r\n5\r\n\r\n\r\n", "f1.txt"), (std::vector<int16_t>{2, 5}));
}

TEST(ItineraryFile, NamesAndFileNames)
{
    // A quoted name keeps its comma, and an unquoted name is read as it stands.
    EXPECT_EQ(parseItineraryFile("\"gare, quai 1\"\r\nboucle\r\n", "trajet01.txt"),
              (std::vector<std::string>{"gare, quai 1", "boucle"}));
    // The number is padded to two digits: 1 gives 01, and 10 keeps both digits.
    EXPECT_EQ(itineraryFileName(1), "trajet01.txt");
    EXPECT_EQ(itineraryFileName(9), "trajet09.txt");
    EXPECT_EQ(itineraryFileName(10), "trajet10.txt");
}

TEST(RoutePaths, NamesResolveUnderTempAndSoundsUnderSound)
{
    // A route name gets ".txt" and goes under temp/. A sound number gives sound/N.wav.
    EXPECT_EQ(routeFilePath("gare, quai 1"), std::filesystem::path("temp/gare, quai 1.txt"));
    EXPECT_EQ(soundFilePath(3), std::filesystem::path("sound/3.wav"));
    // Each name would leave temp or name a subfolder or drive: a parent, a slash, an absolute
    // path, a backslash, "..", an empty name, or a drive-like colon.
    for (const char* name : {"../f1", "a/b", "/etc/passwd", "a\\b", "..", "", "C:x"}) {
        EXPECT_NE(messageOf([&] { routeFilePath(name); }).find("refusé"), std::string::npos) << name;
    }
}

TEST(RouteFile, StepSpreadOverTwoLinesReadsAsOnLine)
{
    RouteFile oneLine = parseRouteFile(stepLine(5, 1, 12, 10, 2, 1, 3), "temp/a.txt");
    // The reader counts fields, not lines: 8 fields on each line make one 16-field step, equal to
    // the one-line form.
    RouteFile twoLines = parseRouteFile("5,1,12,0,0,0,0,0\r\n0,0,0,0,10,2,1,3\r\n", "temp/a.txt");
    // Steps[0] and the entry after the last step stay default, so only indexes 1 to StepCount hold
    // steps.
    ASSERT_EQ(oneLine.StepCount, 1);
    EXPECT_EQ(twoLines.StepCount, 1);
    EXPECT_EQ(oneLine.Steps[1], twoLines.Steps[1]);
    const RouteStep& s = oneLine.Steps[1];
    EXPECT_EQ(s.Address, 5);
    EXPECT_EQ(s.Direction, 1);
    EXPECT_EQ(s.Speed, 12);
    EXPECT_EQ(s.DurationCode, 10);
    EXPECT_EQ(s.AccessoryNumber, 2);
    EXPECT_EQ(s.AccessoryPosition, 1);
    EXPECT_EQ(s.SoundNumber, 3);
    EXPECT_EQ(oneLine.Steps[0], RouteStep{});
    EXPECT_EQ(oneLine.Steps[2], RouteStep{});
}

TEST(RouteFile, HundredStepsFitWithTheEntryPastTheEnd)
{
    std::string text;
    // Speeds cycle 0 to 19 to stay in range.
    for (int i = 0; i < 100; ++i) text += stepLine(3, 1, i % 20, 5);
    RouteFile route = parseRouteFile(text, "temp/long.txt");
    EXPECT_EQ(route.StepCount, 100);
    // Even at the full 100 steps, entry 101 exists and is blank.
    EXPECT_EQ(route.Steps[101], RouteStep{});
    // A 101st step is refused as a whole file, not dropped.
    EXPECT_EQ(messageOf([&] { parseRouteFile(text + stepLine(3, 1, 0, 5), "temp/long.txt"); }),
              "Le fichier «\u00A0temp/long.txt\u00A0» contient plus de 100 séquences\u00A0: il est refusé.");
}

// The one writer and the one reader of a step agree on every field's place,
// at the edges of what the loader accepts; the writer's record is what a hand
// would type.
TEST(RouteStepRecord, WrittenThenReadGivesTheSameStep)
{
    // The highest accepted values: address 99, speed 19, all function fields 1, loop code 200,
    // accessory 1024, and sound 32767, the largest int16_t.
    const RouteStep high{.Address = 99,
                         .Direction = 1,
                         .Speed = 19,
                         .F = {1, 1, 1, 1, 1, 1, 1, 1, 1},
                         .DurationCode = 200,
                         .AccessoryNumber = 1024,
                         .AccessoryPosition = 1,
                         .SoundNumber = 32767};
    // The lowest: address 1, and duration -32768, the smallest int16_t, which is accepted as a
    // duration.
    const RouteStep low{.Address = 1, .DurationCode = -32768};
    // A loop back to step 1 past step 1 is never sent: its fields may hold
    // anything, here a different value each.
    const RouteStep distinct{.Address = 1,
                             .Direction = 2,
                             .Speed = 3,
                             .F = {0, -1, 2, -3, 4, -5, 6, -7, 8},
                             .DurationCode = 100,
                             .AccessoryNumber = 14,
                             .AccessoryPosition = 15,
                             .SoundNumber = 16};

    TextRecordWriter out;
    for (const RouteStep& s : {high, low, distinct}) writeRouteStep(out, s);
    // The last record written shows the field order: address, direction, speed, F0 to F8,
    // duration, accessory number, accessory position and sound.
    EXPECT_EQ(out.text().substr(out.text().rfind("1,2,3")), "1,2,3,0,-1,2,-3,4,-5,6,-7,8,100,14,15,16\r\n");
    EXPECT_EQ((routeStepFields(distinct)),
              (std::array<int16_t, kRouteStepFields>{1, 2, 3, 0, -1, 2, -3, 4, -5, 6, -7, 8, 100, 14, 15, 16}));

    // The reader takes the steps back in the order written. The second argument is the step number
    // that messages would report.
    TextRecordReader in(out.text(), "temp/bords.txt");
    EXPECT_EQ(readRouteStep(in, 1), high);
    EXPECT_EQ(readRouteStep(in, 2), low);
    EXPECT_EQ(readRouteStep(in, 3), distinct);
    EXPECT_TRUE(in.atEnd());
    // The file parses although step 3 holds direction 2 and negative function fields: its code 100
    // makes it a loop reached from step 2, whose fields are not checked.
    EXPECT_EQ(parseRouteFile(out.text(), "temp/bords.txt").StepCount, 3);
}

// The run sends every step but a loop back to step 1 reached from another
// step, which it leaves for step 1 in the same pass: only the duration of
// such a step is checked. Step 1 is sent even when it loops.
TEST(RouteFile, OnlyTheStepsTheRunSendsHaveTheirFieldsChecked)
{
    const std::string loopLine = "0,0,0,0,0,0,0,0,0,0,0,0,100,0,0,0\r\n";
    // Step 2 loops with address 0, yet it is accepted because the run never sends it.
    EXPECT_EQ(parseRouteFile(stepLine(3, 1, 4, 5) + loopLine, "temp/a.txt").StepCount, 2);
    // With loop code 200 at step 2, even address 150, speed 30 and a negative sound pass.
    EXPECT_EQ(parseRouteFile(stepLine(3, 1, 4, 5) + stepLine(150, 9, 30, 200, -4, 7, -1), "temp/a.txt").StepCount, 2);
    // A loop at step 1 is sent, so its address 0 is checked and refused.
    EXPECT_EQ(messageOf([&] { parseRouteFile(loopLine + stepLine(3, 1, 4, 5), "temp/a.txt"); }),
              "Trajet «\u00A0temp/a.txt\u00A0», séquence 1, champ «\u00A0adresse\u00A0»\u00A0: 0 est hors des limites "
              "(1 à 99).");
    // Code 300 is no loop, so it is refused even where other fields would be skipped.
    EXPECT_EQ(messageOf([&] { parseRouteFile(stepLine(3, 1, 4, 5) + stepLine(3, 1, 4, 300), "temp/a.txt"); }),
              "Trajet «\u00A0temp/a.txt\u00A0», séquence 2, champ «\u00A0durée\u00A0»\u00A0: le code 300 n'est ni une "
              "durée (moins de 100), ni 100 ou 200 (boucle), ni un détecteur (101 à 110).");
    // stepFieldsSent(step, number) is true for step 1 whatever its code. It is false for a loop
    // code at any later step, and a detector code does not count as a loop.
    EXPECT_TRUE(stepFieldsSent(RouteStep{.DurationCode = 100}, 1));
    EXPECT_FALSE(stepFieldsSent(RouteStep{.DurationCode = 200}, 2));
    EXPECT_TRUE(stepFieldsSent(RouteStep{.DurationCode = 101}, 2));
}

TEST(RouteFile, LoopCodesAndDetectorCodesAreAccepted)
{
    // Negative values and 0 to 99 are durations, 100 and 200 are loops, and 101 to 110 are
    // detectors. The code is kept unchanged.
    for (int code : {-5, 0, 99, 100, 101, 110, 200}) {
        EXPECT_EQ(parseRouteFile(stepLine(3, 1, 0, code), "temp/a.txt").Steps[1].DurationCode, code);
    }
}

TEST(Readers, FaultsAreRefusedWithAMessageNamingFileAndRecord)
{
    std::string hundredAndOne;
    for (int i = 0; i < 101; ++i) hundredAndOne += "1\r\n";
    std::string elevenNames;
    for (int i = 0; i < 11; ++i) elevenNames += "r" + std::to_string(i) + "\r\n";

    struct Case {
        std::string message;
        std::string expected;
    };
    // Each message is taken when the case is built and compared below. An incomplete record
    // reports how many of its 16 fields were found.
    const Case cases[] = {
        {messageOf([] { parseSelectionList("", "f1.txt"); }), "Le fichier «\u00A0f1.txt\u00A0» est vide."},
        {messageOf([] { parseItineraryFile("\r\n\r\n", "trajet02.txt"); }),
         "Le fichier «\u00A0trajet02.txt\u00A0» est vide."},
        {messageOf([] { parseRouteFile("", "temp/a.txt"); }), "Le fichier «\u00A0temp/a.txt\u00A0» est vide."},
        {messageOf([&] { parseSelectionList(hundredAndOne, "f1.txt"); }),
         "Le fichier «\u00A0f1.txt\u00A0» contient plus de 100 itinéraires\u00A0: il est refusé."},
        {messageOf([&] { parseItineraryFile(elevenNames, "trajet03.txt"); }),
         "Le fichier «\u00A0trajet03.txt\u00A0» contient plus de 10 noms de trajet\u00A0: il est refusé."},
        {messageOf([] { parseRouteFile(stepLine(3, 1, 0, 5) + "3,1,0,0,0\r\n", "temp/a.txt"); }),
         "Fichier «\u00A0temp/a.txt\u00A0»\u00A0: l'enregistrement 2 est incomplet (5 champs sur 16)."},
        {messageOf([] { parseRouteFile(stepLine(3, 1, 0, 111), "temp/a.txt"); }),
         "Trajet «\u00A0temp/a.txt\u00A0», séquence 1, champ «\u00A0durée\u00A0»\u00A0: le code 111 n'est ni une durée "
         "(moins de 100), ni "
         "100 ou 200 (boucle), ni un détecteur (101 à 110)."},
        {messageOf([] { parseRouteFile(stepLine(3, 1, 0, 5) + stepLine(3, 1, 156, 5), "temp/a.txt"); }),
         "Trajet «\u00A0temp/a.txt\u00A0», séquence 2, champ «\u00A0vitesse\u00A0»\u00A0: 156 est hors des limites "
         "(0 à 19)."},
        {messageOf([] { parseRouteFile(stepLine(300, 1, 0, 5), "temp/a.txt"); }),
         "Trajet «\u00A0temp/a.txt\u00A0», séquence 1, champ «\u00A0adresse\u00A0»\u00A0: 300 est hors des limites "
         "(1 à 99)."},
        {messageOf([] { parseRouteFile(stepLine(3, 1, 0, 5, 1025, 0), "temp/a.txt"); }),
         "Trajet «\u00A0temp/a.txt\u00A0», séquence 1, champ «\u00A0numéro d'accessoire\u00A0»\u00A0: 1025 est hors "
         "des limites (0 à 1024)."},
        {messageOf([] { parseRouteFile("3,1,0,7,0,0,0,0,0,0,0,0,5,0,0,0", "temp/a.txt"); }),
         "Trajet «\u00A0temp/a.txt\u00A0», séquence 1, champ «\u00A0F0\u00A0»\u00A0: 7 est hors des limites (0 ou "
         "1)."},
        {messageOf([] { parseRouteFile(stepLine(3, 1, 0, 5, 0, 0, -2), "temp/a.txt"); }),
         "Trajet «\u00A0temp/a.txt\u00A0», séquence 1, champ «\u00A0numéro de son\u00A0»\u00A0: -2 est hors des "
         "limites (0 ou plus)."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, c.expected);
}

TEST(Readers, MissingFilesAreNamed)
{
    test::TempWorkingDir dir;
    // The missing-file message adds the current-folder text that test::inCurrentFolder gives.
    EXPECT_EQ(messageOf([] { readSelectionList("f1.txt"); }),
              "Le fichier «\u00A0f1.txt\u00A0» est introuvable" + test::inCurrentFolder() + ".");
    EXPECT_EQ(messageOf([] { readRouteFile(routeFilePath("nord")); }),
              "Le fichier «\u00A0temp/nord.txt\u00A0» est introuvable" + test::inCurrentFolder() + ".");
    dir.write("temp/nord.txt", stepLine(3, 1, 4, 5));
    // Once the file exists, the same path reads.
    EXPECT_EQ(readRouteFile(routeFilePath("nord")).StepCount, 1);
}

// Up to a mebibyte, a file is read; one byte more and it is refused unread,
// whatever it holds (here blank lines after a good first record).
TEST(Readers, AFileLargerThanItsFormatCanNeedIsRefusedUnread)
{
    // Exactly 1 MiB, 1048576 bytes, is read. padded fills with '\n', which the readers pass over
    // as blank lines.
    constexpr std::size_t kMebibyte = 1024 * 1024;
    auto padded = [](std::string text, std::size_t size) {
        text.resize(size, '\n');
        return text;
    };
    test::TempWorkingDir dir;
    dir.write("f1.txt", padded("1\r\n", kMebibyte));
    dir.write("trajet01.txt", padded("\"nord\"\r\n", kMebibyte));
    dir.write("temp/nord.txt", padded(stepLine(3, 1, 4, 5), kMebibyte));
    EXPECT_EQ(readSelectionList("f1.txt").size(), 1u);
    EXPECT_EQ(readItineraryFile("trajet01.txt").size(), 1u);
    EXPECT_EQ(readRouteFile(routeFilePath("nord")).StepCount, 1);

    // One byte over the limit is refused before parsing, although the first record is still valid.
    dir.write("f1.txt", padded("1\r\n", kMebibyte + 1));
    dir.write("trajet01.txt", padded("\"nord\"\r\n", kMebibyte + 1));
    dir.write("temp/nord.txt", padded(stepLine(3, 1, 4, 5), kMebibyte + 1));
    EXPECT_EQ(messageOf([] { readSelectionList("f1.txt"); }),
              "Le fichier «\u00A0f1.txt\u00A0» fait plus de 1 Mio\u00A0: il est refusé.");
    EXPECT_EQ(messageOf([] { readItineraryFile("trajet01.txt"); }),
              "Le fichier «\u00A0trajet01.txt\u00A0» fait plus de 1 Mio\u00A0: il est refusé.");
    EXPECT_EQ(messageOf([] { readRouteFile(routeFilePath("nord")); }),
              "Le fichier «\u00A0temp/nord.txt\u00A0» fait plus de 1 Mio\u00A0: il est refusé.");
}

// The reader stops at the record past the capacity: what follows is never read.
TEST(Readers, ReadingStopsAtTheFirstRecordPastCapacity)
{
    std::string hundredAndOne;
    for (int i = 0; i < 101; ++i) hundredAndOne += "1\r\n";
    // The "x" after the 101st line would be a fault if read. The capacity message shows the reader
    // stopped before it.
    EXPECT_EQ(messageOf([&] { parseSelectionList(hundredAndOne + "x\r\n", "f1.txt"); }),
              "Le fichier «\u00A0f1.txt\u00A0» contient plus de 100 itinéraires\u00A0: il est refusé.");
    std::string route;
    for (int i = 0; i < 101; ++i) route += stepLine(3, 1, 4, 5);
    // Here the 102nd line is "x": the 101st step alone triggers the refusal.
    EXPECT_EQ(messageOf([&] { parseRouteFile(route + "x\r\n", "temp/a.txt"); }),
              "Le fichier «\u00A0temp/a.txt\u00A0» contient plus de 100 séquences\u00A0: il est refusé.");
}

// A route name comes from an itinerary file: messages show it as a field.
TEST(Readers, ARouteNameInAMessageIsCutAndItsUnprintableBytesWrittenOut)
{
    test::TempWorkingDir dir;
    // In the message the name is cut and ends with "…". Bytes that cannot be printed are written
    // as \x with upper-case hex, while the path fault is reported as for any name.
    EXPECT_EQ(messageOf([] { routeFilePath(std::string("a/\x01\xff") + std::string(60, 'b')); }),
              "Le nom de trajet «\u00A0a/\\x01\\xFF" + std::string(36, 'b') +
                  "…\u00A0» est refusé\u00A0: il doit désigner un fichier du dossier temp, sans chemin.");
    // Names reported in a missing-file message are cut and escaped the same way.
    EXPECT_EQ(messageOf([] { readRouteFile(routeFilePath("gare\x07" + std::string(50, 'c'))); }),
              "Le fichier «\u00A0temp/gare\\x07" + std::string(35, 'c') + "…\u00A0» est introuvable" +
                  test::inCurrentFolder() + ".");
}

// A route the program writes has a name Windows holds too: the layout folder
// goes from one computer to the other.
TEST(RoutePaths, AWrittenRouteHasANameWindowsHolds)
{
    // A device name is refused only as the whole base name. CONSOLE, con-1, COM10 and LPT0 fall
    // outside it, and dots inside or at the start are kept.
    const char* const accepted[] = {"gare, quai 1", "dépôt", "CONSOLE", "con-1", "COM10", "LPT0", "a.b", ".cachée"};
    for (const char* name : accepted) {
        EXPECT_EQ(writableRouteFilePath(name), routeFilePath(name)) << name;
    }
    // Refused names: Windows' reserved characters, control characters, device names in any case
    // and before any extension, a trailing dot or space, and bytes that are not valid UTF-8.
    const std::pair<std::string, std::string> refused[] = {
        {"x*", "Windows refuse «\u00A0*\u00A0» dans un nom de fichier (ni < > : \" / \\ | ? *)."},
        {"x?", "Windows refuse «\u00A0?\u00A0» dans un nom de fichier (ni < > : \" / \\ | ? *)."},
        {"x<y", "Windows refuse «\u00A0<\u00A0» dans un nom de fichier (ni < > : \" / \\ | ? *)."},
        {"x>y", "Windows refuse «\u00A0>\u00A0» dans un nom de fichier (ni < > : \" / \\ | ? *)."},
        {"a|b", "Windows refuse «\u00A0|\u00A0» dans un nom de fichier (ni < > : \" / \\ | ? *)."},
        {"a\tb", "Windows refuse les caractères de contrôle dans un nom de fichier."},
        {"CON",
         "«\u00A0CON\u00A0» est sous Windows le nom d'un périphérique (CON, PRN, AUX, NUL, COM1 à COM9, LPT1 à "
         "LPT9)."},
        {"nul.txt", "«\u00A0nul\u00A0» est sous Windows le nom d'un périphérique"},
        {"Aux.tar.gz", "«\u00A0Aux\u00A0» est sous Windows le nom d'un périphérique"},
        {"prn", "«\u00A0prn\u00A0» est sous Windows le nom d'un périphérique"},
        {"com1", "«\u00A0com1\u00A0» est sous Windows le nom d'un périphérique"},
        {"LPT9.old", "«\u00A0LPT9\u00A0» est sous Windows le nom d'un périphérique"},
        {"fin.", "Windows ôte le point ou l'espace qui termine un nom de fichier."},
        {"fin ", "Windows ôte le point ou l'espace qui termine un nom de fichier."},
        {"d\xE9p\xF4t", "il n'est pas écrit en UTF-8."},
    };
    for (const auto& [name, reason] : refused) {
        SCOPED_TRACE(name);
        // frenchSpacing is applied to the expected fragment so its spacing before the colon
        // matches the messages'.
        EXPECT_NE(messageOf([&] { writableRouteFilePath(name); }).find(frenchSpacing(" est refusé : " + reason)),
                  std::string::npos)
            << messageOf([&] { writableRouteFilePath(name); });
    }
}
