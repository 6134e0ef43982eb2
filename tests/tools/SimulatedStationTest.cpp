// The simulated station in-process, on the virtual clock: its script rules
// fire at their virtual times, its log reads as station-sim's, and the
// program's port gets the codes when they are sent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/VirtualClock.h"
#include "tools/InProcessStation.h"
#include "tools/StationScript.h"

namespace ferovia {
namespace {

// One step of a case at its virtual time: the port opened or closed, bytes written or read, or
// bytes the station sends by itself.
struct Event {
    enum Kind { Open, Close, Write, Read, Type } kind;
    double time;
    std::vector<uint8_t> bytes = {};  // written; read (expected); typed at the station
};

// One scenario: a label for failures, the script text, the steps in time order, the expected
// station log, and whether the script ended the simulation.
struct Case {
    const char* what;
    const char* script;
    std::vector<Event> events;
    std::vector<std::string> log;  // after the last event, once every rule due by 30 s has played
    bool ended = false;
};

TEST(SimulatedStation, ScriptRulesFireAtTheirVirtualTimes)
{
    using E = Event;
    // First case: the opening at 1.0 boots the station, so "at 0.5" fires at 1.5 and "at 2.5" at
    // 3.5, when no port is open and the codes are logged as not sent; the reopening at 5.0
    // restarts the count, giving 5.5 and 7.5. Third case: each opening starts both after-open
    // waits, so the opening at 10.0 sends 7 at 12.0, lost unread at the 12.5 closing, and logs 105
    // at 13.0 as not sent.
    const Case cases[] = {
        {"at: counted from the opening that boots the station, lost while no program holds the port",
         "at 0.5 send 9\nat 2.5 send 211 212\n",
         {{E::Open, 1.0},
          {E::Read, 1.4, {}},
          {E::Read, 1.5, {9}},
          {E::Close, 2.0},
          {E::Open, 5.0},
          {E::Read, 5.5, {9}},
          {E::Read, 7.5, {211, 212}}},
         {"   1.000 port ouvert par un programme", "   1.500 envoyé : 9 (ligne 1 du script)",
          "   2.000 port fermé par le programme",
          "   3.500 non envoyé, aucun programme n'a ouvert le port : 211, 212 (ligne 2 du script)",
          "   5.000 port ouvert par un programme", "   5.500 envoyé : 9 (ligne 1 du script)",
          "   7.500 envoyé : 211, 212 (ligne 2 du script)"}},
        {"after codes: each time they come in a row, even across writes, then the wait",
         "after 5,1,112 wait 0.2 send 211\n",
         {{E::Open, 0.0},
          {E::Write, 3.0, {5}},
          {E::Write, 3.5, {1, 112}},
          {E::Read, 3.6, {}},
          {E::Read, 3.7, {211}},
          {E::Write, 4.0, {5, 1, 113}},
          {E::Write, 5.0, {5, 1, 112}},
          {E::Type, 5.1, {230, 231}},
          {E::Read, 5.2, {230, 231, 211}}},
         {"   0.000 port ouvert par un programme", "   3.000 reçu : 5", "   3.500 reçu : 1", "   3.500 reçu : 112",
          "   3.500 commande vitesse : adresse 5, sens 1, vitesse 12", "   3.700 envoyé : 211 (ligne 1 du script)",
          "   4.000 reçu : 5", "   4.000 reçu : 1", "   4.000 reçu : 113",
          "   4.000 commande vitesse : adresse 5, sens 1, vitesse 13", "   5.000 reçu : 5", "   5.000 reçu : 1",
          "   5.000 reçu : 112", "   5.000 commande vitesse : adresse 5, sens 1, vitesse 12",
          "   5.100 envoyé : 230, 231", "   5.200 envoyé : 211 (ligne 1 du script)"}},
        {"after open: at each opening; codes left unread at the closing are lost",
         "after open wait 2 send 7\nafter open wait 3 send 105\n",
         {{E::Open, 1.0},
          {E::Read, 3.0, {7}},
          {E::Close, 3.5},
          {E::Open, 10.0},
          {E::Close, 12.5},
          {E::Open, 20.0},
          {E::Read, 20.0, {}},
          {E::Read, 23.0, {7, 105}}},
         {"   1.000 port ouvert par un programme", "   3.000 envoyé : 7 (ligne 1 du script)",
          "   3.500 port fermé par le programme",
          "   4.000 non envoyé, aucun programme n'a ouvert le port : 105 (ligne 2 du script)",
          "  10.000 port ouvert par un programme", "  12.000 envoyé : 7 (ligne 1 du script)",
          "  12.500 port fermé par le programme",
          "  13.000 non envoyé, aucun programme n'a ouvert le port : 105 (ligne 2 du script)",
          "  20.000 port ouvert par un programme", "  22.000 envoyé : 7 (ligne 1 du script)",
          "  23.000 envoyé : 105 (ligne 2 du script)"}},
        {"exit: the station logs, plays and sends nothing more",
         "at 1 send 1\nafter 3,1,100 exit\nat 5 send 2\n",
         {{E::Open, 0.0}, {E::Write, 2.0, {3, 1, 100}}, {E::Write, 3.0, {130}}, {E::Read, 6.0, {1}}},
         {"   0.000 port ouvert par un programme", "   1.000 envoyé : 1 (ligne 1 du script)", "   2.000 reçu : 3",
          "   2.000 reçu : 1", "   2.000 reçu : 100", "   2.000 commande vitesse : adresse 3, sens 1, vitesse 0",
          "   2.000 fin de la simulation (ligne 2 du script)"},
         true},
    };
    // Each case gets a fresh clock and station, so no rule or log line carries over; SCOPED_TRACE
    // names the case in any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualClock clock;
        // An ideal line and no boot: the rules alone.
        InProcessStation station(clock, {parseStationScript(c.script, "script"), true, 0.0}, 0.0);
        for (const Event& e : c.events) {
            // Bytes typed at the station are scheduled by absolute time before the clock moves, so
            // they go out at their moment among the other steps: in the second case 230, 231 at
            // 5.1 come ahead of the 211 due at 5.2.
            if (e.kind == Event::Type) station.sendAt(e.time, e.bytes);
        }
        std::unique_ptr<StationPort> port;
        for (const Event& e : c.events) {
            // Steps are listed in time order, so advancing to each step's time plays every rule
            // due before it.
            clock.advanceTo(e.time);
            if (e.kind == Event::Open) port = station.open();
            if (e.kind == Event::Close) port.reset();
            // Second case: 5 at 3.0 and 1, 112 at 3.5 match "after 5,1,112" across the two writes,
            // so 211 comes 0.2 s later at 3.7; 5, 1, 113 at 4.0 does not match.
            if (e.kind == Event::Write) port->write(e.bytes);
            if (e.kind == Event::Read) {
                // Fourth case: the exit at 2.0 means the write at 3.0 is not logged and "at 5"
                // never sends, but the read at 6.0 still gets the 1 sent at 1.0.
                EXPECT_EQ(port->readAll(), e.bytes) << "read at " << e.time;
            }
        }
        // Advancing to 30 s lets every rule due by then play before the log is compared.
        clock.advanceTo(30.0);
        EXPECT_EQ(station.logLines(), c.log);
        EXPECT_EQ(station.ended(), c.ended);
    }
}

TEST(SimulatedStation, TheProgramsIdleWaitWakesWhenTheStationSends)
{
    VirtualClock clock;
    InProcessStation station(clock, {parseStationScript("after 5,1,112 wait 0.25 send 211\n", "script")});
    std::unique_ptr<StationPort> port = station.open();
    clock.advanceTo(3.0);
    const uint8_t speed[] = {5, 1, 112};
    port->write(speed);
    // idle(1.0) comes back once the station's answer is due, not after the full second: the third
    // byte arrives at 3.0 + 3 × kLineByteSeconds and the rule waits 0.25 s from there.
    clock.idle(1.0);
    // The last byte crossed the line first.
    EXPECT_DOUBLE_EQ(clock.now(), 3.0 + 3 * kLineByteSeconds + 0.25);
    EXPECT_EQ(port->readAll(), std::vector<uint8_t>{211});
    ASSERT_EQ(station.written().size(), 3u);
    EXPECT_DOUBLE_EQ(station.written().back().time, 3.0);
    // written() keeps the program's write time, 3.0, for all three bytes, and one write call
    // counts once.
    EXPECT_EQ(station.writeCount(), 1);
}

TEST(SimulatedStation, BytesTakeTheirTimeOnTheLineAndArePendingMeanwhile)
{
    VirtualClock clock{10.0};
    InProcessStation station(clock, {{}, true, 0.0});
    const double b = kLineByteSeconds;
    EXPECT_NEAR(b, 0.0010417, 1e-7);
    {
        std::unique_ptr<StationPort> port = station.open();
        EXPECT_FALSE(port->outputPending());
        // The three bytes leave one after another and arrive at 10 + b, 10 + 2b and 10 + 3b, so at
        // 10 + 1.5b the station has received one.
        port->write(std::vector<uint8_t>{5, 1, 112});
        EXPECT_TRUE(port->outputPending());
        EXPECT_TRUE(station.received().empty());
        clock.advanceTo(10.0 + 1.5 * b);
        ASSERT_EQ(station.received().size(), 1u);
        // A write while bytes are on the line queues behind them.
        port->write(std::vector<uint8_t>{5});
        clock.advanceTo(10.0 + 3.5 * b);
        EXPECT_TRUE(port->outputPending());
        clock.advanceTo(10.0 + 4 * b + 1e-9);
        EXPECT_FALSE(port->outputPending());
        // On a free line a byte leaves at once; closing waits for it.
        clock.advanceTo(11.0);
        port->write(std::vector<uint8_t>{167});
    }
    std::vector<double> arrivals;
    for (const WrittenByte& w : station.received()) arrivals.push_back(w.time);
    const std::vector<double> expected = {10.0 + b, 10.0 + 2 * b, 10.0 + 3 * b, 10.0 + 4 * b, 11.0 + b};
    ASSERT_EQ(arrivals.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(arrivals[i], expected[i], 1e-9) << i;
    EXPECT_DOUBLE_EQ(station.written().back().time, 11.0);  // as the program wrote it
    // Log times here count from 10.0, where the clock started: the closing waits for 167 to arrive
    // at 11.0 + b, shown as 1.001.
    EXPECT_EQ(station.logLines().back(), "   1.001 port fermé par le programme");
}

TEST(SimulatedStation, BootsAtEachOpeningAndIgnoresWhatComesMeanwhile)
{
    // Ideal line: the bytes arrive when written.
    VirtualClock clock;
    // The station boots until 2.0 after the opening at 0.0: bytes written before 2.0 are logged as
    // ignored, and the 3 written at 2.0 is received.
    InProcessStation station(clock, {parseStationScript("at 2.5 send 9\n", "script"), true, 2.0}, 0.0);
    std::unique_ptr<StationPort> port = station.open();
    clock.advanceTo(1.0);
    port->write(std::vector<uint8_t>{5, 1});
    clock.advanceTo(1.999);
    port->write(std::vector<uint8_t>{112});
    clock.advanceTo(2.0);
    port->write(std::vector<uint8_t>{3});
    // A second program opening the port while one holds it restarts nothing.
    std::unique_ptr<StationPort> second = station.open();
    second->write(std::vector<uint8_t>{1, 100});
    clock.advanceTo(3.0);
    EXPECT_EQ(port->readAll(), std::vector<uint8_t>{9});  // it sends during its boot as after
    second.reset();
    port.reset();
    // The next opening boots it again.
    clock.advanceTo(10.0);
    port = station.open();
    clock.advanceTo(11.0);
    port->write(std::vector<uint8_t>{7});
    // The second port's opening and its bytes log normally, the two closings at 3.0 leave one
    // closing line, and the reopening at 10.0 boots again, so the 7 at 11.0 is ignored.
    EXPECT_EQ(station.logLines(), (std::vector<std::string>{
                                      "   0.000 port ouvert par un programme",
                                      "   1.000 démarrage : octet 5 ignoré",
                                      "   1.000 démarrage : octet 1 ignoré",
                                      "   1.999 démarrage : octet 112 ignoré",
                                      "   2.000 reçu : 3",
                                      "   2.000 port ouvert par un programme",
                                      "   2.000 reçu : 1",
                                      "   2.000 reçu : 100",
                                      "   2.000 commande vitesse : adresse 3, sens 1, vitesse 0",
                                      "   2.500 envoyé : 9 (ligne 1 du script)",
                                      "   3.000 port fermé par le programme",
                                      "  10.000 port ouvert par un programme",
                                      "  11.000 démarrage : octet 7 ignoré",
                                  }));
}

}  // namespace
}  // namespace ferovia
