// The run as a whole: port, settle, selection, passes, station bytes, ESC.
#include <gtest/gtest.h>

#include <functional>

#include "RunFixture.h"
#include "base/Errors.h"
#include "base/StationLineGuard.h"
#include "link/XpressNet.h"

using namespace ferovia;
using namespace ferovia::test;

TEST(ItineraryRun, OneRouteOfOneRecordSendsOnceAndEndsWithTheFirstPass)
{
    RunFixture f;
    f.route("seul", {{.address = 5, .direction = 1, .speed = 12, .duration = 5}});
    f.itinerary(3, {"seul"});
    f.selection({3});
    ASSERT_EQ(f.run(), "");

    EXPECT_EQ(f.dir.read("portcomarduino.txt"), "4\r\n");
    EXPECT_EQ(f.ports.opened, std::vector<int>{4});
    EXPECT_EQ(f.ports.closed, 1);
    EXPECT_EQ(f.station.writtenValues(), (std::vector<uint8_t>{5, 1, 112, 5, 150, 5, 190}));
    // The station settles 3 s before the first byte.
    EXPECT_DOUBLE_EQ(f.station.written().front().time, 3.0);
    EXPECT_EQ(f.station.readCount(), 1);  // one pass
    EXPECT_EQ(f.captionHistory("Label4"),
              (std::vector<std::string>{"itinéraire N° 3", "Fin du trajet", "fin de l'itinéraire"}));
    EXPECT_EQ(f.captions["Label66"], "OFF");  // only slot 2 shows the alarm flag there
}

TEST(ItineraryRun, WithOneRouteAlarmLabelKeepsOff)
{
    RunFixture f;
    f.route("a", {{.duration = 2}, {.duration = 5}});
    f.itinerary(1, {"a"});
    f.selection({1});
    ASSERT_EQ(f.run(), "");
    EXPECT_EQ(f.captionHistory("Label66"), (std::vector<std::string>{"OFF"}));
}

TEST(ItineraryRun, SelectionRunsRepeatsInOrderAndPassesOverOtherValues)
{
    RunFixture f;
    f.route("a", {{.address = 7, .speed = 1}});
    f.route("b", {{.address = 8, .speed = 2}});
    f.itinerary(3, {"a"});
    f.itinerary(10, {"b"});
    f.selection({3, 0, 10, 11, 3});
    ASSERT_EQ(f.run(), "");
    EXPECT_EQ(f.captionHistory("Label4"),
              (std::vector<std::string>{"itinéraire N° 3", "Fin du trajet", "itinéraire N° 10", "Fin du trajet",
                                        "itinéraire N° 3", "Fin du trajet", "fin de l'itinéraire"}));
    // Each itinerary starts from zeroed sums, so itinerary 3 sends again the second time.
    EXPECT_EQ(commandsOf(f.commands(), Command::Speed, 7).size(), 2u);
    EXPECT_EQ(commandsOf(f.commands(), Command::Speed, 8).size(), 1u);
}

TEST(ItineraryRun, StationBytesReportsDecodedLoneOthersShownOthersTogetherDropped)
{
    RunFixture f;
    // Waits on detector 2 (code 102), so the run goes on until ESC.
    f.route("a", {{.address = 3, .speed = 4, .duration = 102}, {.duration = 5}, {.duration = 5}});
    f.itinerary(1, {"a"});
    f.selection({1});
    f.arriveAt(10.0, {211});     // detector 1 only
    f.arriveAt(11.0, {5, 7});    // two bytes between reads that are no reports: dropped
    f.arriveAt(12.0, {5});       // not a report: shown, table unchanged
    f.arriveAt(13.0, {6, 235});  // detectors 5 and 7, behind a byte that is dropped
    f.pressEscapeAt(14.0);
    ASSERT_EQ(f.run(), "");

    EXPECT_EQ(f.captionHistory("Label17").front(), "0");
    EXPECT_EQ(f.captions["Label17"], "235");
    auto shown = f.captionHistory("Label17");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "5"), shown.end());
    for (const char* dropped : {"6", "7"}) EXPECT_EQ(std::find(shown.begin(), shown.end(), dropped), shown.end());
    EXPECT_EQ(f.captions["Label49"], "1");
    EXPECT_EQ(f.captions["Label50"], "0");  // the wait on detector 2 never ended
    EXPECT_EQ(f.captions["Label53"], "1");
    EXPECT_EQ(f.captions["Label54"], "0");
    EXPECT_EQ(f.captions["Label18"], "1");
    EXPECT_EQ(f.captions["Label36"], "0");
    EXPECT_EQ(f.captions["Label5"], "1");
}

TEST(ItineraryRun, ReportsReadTogetherAreEachTakenInOrder)
{
    RunFixture f;
    // Train 1 waits on detector 1, train 2 on detector 6; then each stops and
    // waits on detector 2.
    f.route("a", {{.address = 3, .speed = 4, .duration = 101}, {.address = 3, .duration = 102}, {.address = 3}});
    f.route("b", {{.address = 5, .speed = 6, .duration = 106}, {.address = 5, .duration = 102}, {.address = 5}});
    f.itinerary(1, {"a", "b"});
    f.selection({1});
    // Both detectors report in one read. Then detector 2 comes and goes within
    // one read: the table keeps the group's last state, and the trains wait on.
    f.arriveAt(10.0, {211, 232});
    f.arriveAt(20.0, {213, 210});
    f.pressEscapeAt(30.0);
    ASSERT_EQ(f.run(), "");

    for (int address : {3, 5}) {
        SCOPED_TRACE(address);
        auto speeds = commandsOf(f.commands(), Command::Speed, address);
        ASSERT_EQ(speeds.size(), 2u);
        EXPECT_EQ(speeds[1].value % 1000, 0);
        EXPECT_GE(speeds[1].time, 10.0);
        EXPECT_LT(speeds[1].time, 20.0);
    }
    auto shown = f.captionHistory("Label17");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "232"), shown.end());
    EXPECT_EQ(f.captions["Label17"], "210");
    EXPECT_EQ(f.captions["Label49"], "0");
    EXPECT_EQ(f.captions["Label50"], "0");
    EXPECT_EQ(f.captions["Label54"], "1");  // detector 6, from the first read
}

TEST(ItineraryRun, DetectorTableAndStationCodeStartAtZeroForEachItinerary)
{
    RunFixture f;
    // Itinerary 1 ends once detector 1 reports; itinerary 2 waits on detector 1
    // again and must not see the old report.
    f.route("a", {{.address = 3, .duration = 101}, {.address = 3, .duration = 5}});
    f.itinerary(1, {"a"});
    f.itinerary(2, {"a"});
    f.selection({1, 2});
    f.arriveAt(10.0, {211});
    f.pressEscapeAt(50.0);
    ASSERT_EQ(f.run(), "");
    auto label4 = f.captionHistory("Label4");
    ASSERT_EQ(label4.size(), 5u);
    auto label17 = f.captionHistory("Label17");
    // After itinerary 2 starts, Label17 goes back to 0 and stays there.
    EXPECT_EQ(label17.back(), "0");
    EXPECT_EQ(f.captions["Label5"], "1");  // still waiting on step 1 when ESC came
}

TEST(ItineraryRun, EscapeEndsTheCurrentItineraryOnlyAfterItsPass)
{
    RunFixture f;
    f.route("boucle", {{.address = 3, .speed = 5, .duration = 10}, {.duration = 100}});
    f.route("court", {{.address = 9, .speed = 2, .duration = 5}});
    f.itinerary(2, {"boucle"});
    f.itinerary(5, {"court"});
    f.selection({2, 5});
    f.pressEscapeAt(40.0);
    ASSERT_EQ(f.run(), "");
    EXPECT_EQ(f.captionHistory("Label4"),
              (std::vector<std::string>{"itinéraire N° 2", "Fin du trajet", "itinéraire N° 5", "Fin du trajet",
                                        "fin de l'itinéraire"}));
    auto nine = commandsOf(f.commands(), Command::Speed, 9);
    ASSERT_EQ(nine.size(), 1u);
    EXPECT_GE(nine[0].time, 40.0);
    EXPECT_LT(nine[0].time, 40.1);  // the current pass ends, the next itinerary starts at once
}

TEST(ItineraryRun, LoopingRouteNeverFinishes)
{
    // 100 at step 6 of 6: back to step 1, never counted as finished.
    RunFixture f;
    std::vector<Step> steps;
    for (int i = 1; i <= 5; ++i) steps.push_back({.address = 3, .speed = i, .duration = 2});
    steps.push_back({.duration = 100});
    f.route("boucle", steps);
    f.itinerary(1, {"boucle"});
    f.selection({1});
    f.pressEscapeAt(300.0);
    ASSERT_EQ(f.run(), "");
    auto shown = f.captionHistory("Label5");
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "6"), shown.end());
    EXPECT_GT(std::count(shown.begin(), shown.end(), "1"), 10);
    EXPECT_GE(f.clock.now(), 300.0);
}

TEST(ItineraryRun, ExportedLoopMarkLoopsAsHundred)
{
    RunFixture f;
    f.route("boucle",
            {{.address = 3, .speed = 1, .duration = 2}, {.address = 3, .speed = 2, .duration = 200}, {.duration = 5}});
    f.itinerary(1, {"boucle"});
    f.selection({1});
    f.pressEscapeAt(30.0);
    ASSERT_EQ(f.run(), "");
    auto shown = f.captionHistory("Label5");
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "3"), shown.end());
    // Step 2 is reached by time and loops at once: its speed is never sent.
    EXPECT_EQ(commandsOf(f.commands(), Command::Speed, 3).size(), 1u);
}

TEST(ItineraryRun, AFaultyItineraryStopsTheRunBeforeThePortIsOpened)
{
    // Itineraries 1 and 2 are sound; the third one of the selection is not.
    struct Case {
        const char* fault;
        std::function<void(RunFixture&)> make;
        const char* named;
    };
    const Case cases[] = {
        {"a step that cannot be sent",
         [](RunFixture& f) {
             f.route("mauvais", {{.address = 8, .speed = 1}, {.address = 8, .duration = 300}});
             f.itinerary(3, {"bon", "mauvais"});
         },
         "temp/mauvais.txt"},
        // Address 150 would reach the station as a function-group code, speed
        // 30 as byte 130, an accessory code.
        {"an address out of the station's range",
         [](RunFixture& f) {
             f.route("mauvais", {{.address = 150, .speed = 1}});
             f.itinerary(3, {"mauvais"});
         },
         "séquence 1, champ «\u00A0adresse\u00A0»\u00A0: 150 est hors des limites (1 à 99)."},
        {"a speed out of the station's range",
         [](RunFixture& f) {
             f.route("mauvais", {{.address = 8, .speed = 1}, {.address = 8, .speed = 30}});
             f.itinerary(3, {"bon", "mauvais"});
         },
         "séquence 2, champ «\u00A0vitesse\u00A0»\u00A0: 30 est hors des limites (0 à 19)."},
        {"a missing route", [](RunFixture& f) { f.itinerary(3, {"absent"}); }, "temp/absent.txt"},
        {"a missing itinerary", [](RunFixture&) {}, "trajet03.txt"},
        {"five routes",
         [](RunFixture& f) {
             f.itinerary(3, {"bon", "bon", "bon", "bon", "bon"});
         },
         "trajet03.txt"},
    };
    for (const Case& c : cases) {
        RunFixture f;
        f.route("bon", {{.address = 7, .speed = 1}});
        f.itinerary(1, {"bon"});
        f.itinerary(2, {"bon"});
        c.make(f);
        f.selection({1, 2, 3});
        std::string error = f.run();
        EXPECT_NE(error.find(c.named), std::string::npos) << c.fault << ": " << error;
        EXPECT_TRUE(f.ports.opened.empty()) << c.fault;
        EXPECT_TRUE(f.captionHistory("Label4").empty()) << c.fault;
        EXPECT_FALSE(lineInUse(LineUse::itineraryRun));
    }
}

TEST(ItineraryRun, EachItineraryIsReadAgainAtItsTurn)
{
    RunFixture f;
    f.route("a", {{.address = 7, .speed = 1, .duration = 10}, {.address = 7, .duration = 0}});
    f.route("b", {{.address = 8, .speed = 2}});
    f.itinerary(1, {"a"});
    f.itinerary(2, {"b"});
    f.selection({1, 2});
    // While itinerary 1 runs, the user changes a route of itinerary 2 ...
    f.clock.at(5.0, [&] { f.route("b", {{.address = 8, .speed = 9}}); });
    ASSERT_EQ(f.run(), "");
    std::vector<Command> eight = commandsOf(f.commands(), Command::Speed, 8);
    ASSERT_EQ(eight.size(), 1u);
    EXPECT_EQ(eight[0].value, 1009);  // ... and itinerary 2 runs it as it is now

    // A route spoiled meanwhile stops the run at its turn, as a faulty file does.
    RunFixture g;
    g.route("a", {{.address = 7, .speed = 1, .duration = 10}, {.address = 7, .duration = 0}});
    g.route("b", {{.address = 8, .speed = 2}});
    g.itinerary(1, {"a"});
    g.itinerary(2, {"b"});
    g.selection({1, 2});
    g.clock.at(5.0, [&] { g.dir.write("temp/b.txt", "8,1\r\n"); });
    EXPECT_NE(g.run().find("temp/b.txt"), std::string::npos);
    EXPECT_TRUE(commandsOf(g.commands(), Command::Speed, 8).empty());
    EXPECT_EQ(commandsOf(g.commands(), Command::Speed, 7).size(), 1u);
}

// A selection missing, empty, or with no number 1 to 10 asks for a choice at
// once: no port is opened (which would restart the station).
TEST(ItineraryRun, ASelectionThatNamesNoItineraryAsksForOneWithNoPortOpened)
{
    for (const char* text : {static_cast<const char*>(nullptr), "", "\r\n", "0\r\n11\r\n"}) {
        RunFixture f;
        if (text) f.dir.write("f1.txt", text);
        EXPECT_EQ(f.run(),
                  "Choisissez au moins un itinéraire avant d'exécuter\u00A0: la sélection «\u00A0f1.txt\u00A0» n'en "
                  "nomme aucun.")
            << (text ? text : "(missing)");
        EXPECT_TRUE(f.ports.opened.empty());
        EXPECT_DOUBLE_EQ(f.clock.now(), 0.0);
    }
}

TEST(ItineraryRun, MissingFilesAndTooManyRoutesAreNamed)
{
    {
        RunFixture f;
        f.selection({4});
        EXPECT_EQ(f.run(), "Le fichier «\u00A0trajet04.txt\u00A0» est introuvable" + inCurrentFolder() + ".");
    }
    {
        RunFixture f;
        f.route("a", {{}});
        f.itinerary(1, {"a", "a", "a", "a", "a"});
        f.selection({1});
        EXPECT_EQ(f.run(),
                  "L'itinéraire «\u00A0trajet01.txt\u00A0» nomme 5 trajets\u00A0: 4 trains au plus roulent ensemble.");
        EXPECT_TRUE(f.station.written().empty());
    }
}

TEST(ItineraryRun, SecondRunWhileOneGoesOnIsRefused)
{
    RunFixture f;
    f.route("a", {{.address = 3, .duration = 101}, {.duration = 5}});
    f.itinerary(1, {"a"});
    f.selection({1});
    std::string second;
    f.clock.at(5.0, [&] { second = f.run(); });
    f.pressEscapeAt(6.0);
    EXPECT_EQ(f.run(), "");
    EXPECT_EQ(second, "Un itinéraire est déjà en cours d'exécution\u00A0: attendez sa fin ou appuyez sur ESC.");
    EXPECT_EQ(f.ports.opened, std::vector<int>{4});
}

TEST(ItineraryRun, PortThatCannotBeOpenedStopsBeforeAnything)
{
    RunFixture f;
    f.route("a", {{}});
    f.itinerary(1, {"a"});
    f.selection({1});
    f.env.openPort = [](int n) -> std::unique_ptr<StationPort> {
        throw UserError("Le port COM" + std::to_string(n) + " est introuvable.");
    };
    EXPECT_EQ(f.run(), "Le port COM4 est introuvable.");
    EXPECT_FALSE(lineInUse(LineUse::itineraryRun));
}
