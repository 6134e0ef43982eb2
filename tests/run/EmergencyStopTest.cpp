// The emergency stop, during a run and with no run: which locomotives, in
// which order and direction, the commands back to back with the station's
// gaps inside each, the command under way (a speed command ends with speed
// 0, nothing else starts), a stop during the settle, the panel, the end of the
// run, and a port that is gone.
#include <gtest/gtest.h>

#include "RunFixture.h"
#include "base/Errors.h"
#include "base/StationLineGuard.h"
#include "run/EmergencyStop.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

struct StopFixture : RunFixture {
    StopFixture() { env.emergencyStop = &request; }
    void stopWithoutRun()
    {
        StopEnvironment stopEnv{clock, clock, captions, env.openPort};
        EmergencyStopWithoutRun(4, stopEnv);
    }
    void pressStopAt(double time)
    {
        clock.at(time, [this] { request.press(); });
    }
    // Speed commands with speed 0 sent from a given time on, as address/direction.
    std::vector<std::pair<int, int>> stopsFrom(double time) const
    {
        std::vector<std::pair<int, int>> out;
        for (const Command& c : commands()) {
            if (c.kind == Command::Speed && c.time >= time && c.value % 1000 == 0) {
                out.emplace_back(c.address, c.value / 1000);
            }
        }
        return out;
    }
    std::vector<double> timesFrom(double time) const
    {
        std::vector<double> out;
        for (const WrittenByte& b : station.written()) {
            if (b.time >= time) out.push_back(b.time);
        }
        return out;
    }
    std::vector<int> valuesFrom(double time) const
    {
        std::vector<int> out;
        for (const WrittenByte& b : station.written()) {
            if (b.time >= time) out.push_back(b.value);
        }
        return out;
    }
    EmergencyStopRequest request;
};

// Two trains of itinerary 1 wait on detectors: train 5 forward then backward,
// train 3 forward. Itinerary 2 drives train 9.
void twoTrainsThenAnother(RunFixture& f)
{
    f.route("a", {{.address = 5, .direction = 1, .speed = 8, .duration = 2},
                  {.address = 5, .direction = 0, .speed = 3, .duration = 101},
                  {.address = 5, .direction = 0, .duration = 5}});
    f.route("b", {{.address = 3, .direction = 1, .speed = 6, .duration = 102}, {.address = 3, .duration = 5}});
    f.route("c", {{.address = 9, .speed = 4, .duration = 5}});
    f.itinerary(1, {"a", "b"});
    f.itinerary(2, {"c"});
    f.selection({1, 2});
}

// Writes fail from a given time on, as on a cable pulled then.
class PortPulledAt : public StationPort {
public:
    PortPulledAt(std::unique_ptr<StationPort> port, Clock& clock, double pulled)
        : port_(std::move(port)), clock_(clock), pulled_(pulled)
    {
    }
    void write(std::span<const uint8_t> bytes) override
    {
        if (clock_.now() >= pulled_) throw UserError("Le port COM4 a disparu.");
        port_->write(bytes);
    }
    std::vector<uint8_t> readAll() override { return port_->readAll(); }

private:
    std::unique_ptr<StationPort> port_;
    Clock& clock_;
    double pulled_;
};

}  // namespace

TEST(EmergencyStop, DuringARunStopsEveryTrainInSlotOrderAndEndsTheRun)
{
    StopFixture f;
    twoTrainsThenAnother(f);
    f.pressStopAt(20.0);
    EXPECT_EQ(ItineraryRun(4, f.env), RunEnd::EmergencyStop);

    // Train 5 last went backward; each gets address, direction, 100 with the
    // 0.5 s gaps, each command right after the one before: 1 s a locomotive.
    EXPECT_EQ(f.stopsFrom(20.0), (std::vector<std::pair<int, int>>{{5, 0}, {3, 1}}));
    EXPECT_EQ(f.station.writtenValues().size(),
              7u + 7u + 3u + 6u);  // both trains' first step, train 5's second, the stops
    EXPECT_EQ(f.timesFrom(20.0), (std::vector<double>{20.0, 20.5, 21.0, 21.0, 21.5, 22.0}));
    EXPECT_TRUE(commandsOf(f.commands(), Command::Speed, 9).empty());
    EXPECT_EQ(f.captionHistory("Label4"), (std::vector<std::string>{"itinéraire N° 1", "Arrêt d'urgence",
                                                                    "Arrêt d'urgence : 2 locomotive(s) arrêtée(s)"}));
    // The panel: trains 1 and 2 at speed 0.
    EXPECT_EQ(f.captions["Label13"], "0");
    EXPECT_EQ(f.captions["Label27"], "0");
    EXPECT_EQ(f.ports.closed, 1);
    EXPECT_FALSE(f.request.pressed());
    EXPECT_FALSE(lineInUse(LineUse::itineraryRun));
}

TEST(EmergencyStop, CommandUnderWayEndsFirstWithSpeedZeroAndNoOtherStarts)
{
    // Train 5's first step goes out from 3.0 (speed 3.0-4.0, group 1
    // 4.0-4.5, group 2 4.5-5.0), then train 3's (speed 5.0-6.0, groups to 7.0).
    const std::vector<int> train5 = {5, 1, 108, 5, 150, 5, 190};
    const std::vector<int> stops = {5, 1, 100, 3, 1, 100};
    auto join = [](std::vector<std::vector<int>> parts) {
        std::vector<int> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* name;
        double pressed;
        std::vector<int> bytes;  // everything the run sent
        double lastByte;
        int stopped;
    };
    const Case cases[] = {
        // The cut speed command ends with 100; train 5's groups and train 3
        // never go out; train 5 then gets its stop.
        {"between the address and the direction", 3.25, {5, 1, 100, 5, 1, 100}, 5.0, 1},
        {"between the direction and the speed", 3.75, {5, 1, 100, 5, 1, 100}, 5.0, 1},
        // A function group is sent whole; the second one never starts.
        {"inside train 5's first function group", 4.25, {5, 1, 108, 5, 150, 5, 1, 100}, 5.5, 1},
        // Train 3 got speed 0 as its first command: stopped with the others.
        {"inside train 3's speed command", 5.25, join({train5, {3, 1, 100}, stops}), 8.0, 2},
        {"inside train 3's last function group", 6.75, join({train5, {3, 1, 106, 3, 150, 3, 190}, stops}), 9.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopFixture f;
        twoTrainsThenAnother(f);
        f.pressStopAt(c.pressed);
        EXPECT_EQ(ItineraryRun(4, f.env), RunEnd::EmergencyStop);
        EXPECT_EQ(f.valuesFrom(0.0), c.bytes);
        EXPECT_DOUBLE_EQ(f.station.written().back().time, c.lastByte);
        EXPECT_EQ(f.captions["Label4"], emergencyStopEndCaption(c.stopped));
    }
}

TEST(EmergencyStop, AskedDuringTheSettleStopsTheSelectionsTrainsOnceItIsOver)
{
    // Trains of an earlier run may be moving: those of every route of the
    // selection, in the direction of their first step, from the settle's end.
    StopFixture f;
    twoTrainsThenAnother(f);
    f.pressStopAt(1.0);
    EXPECT_EQ(ItineraryRun(4, f.env), RunEnd::EmergencyStop);
    EXPECT_EQ(f.valuesFrom(0.0), (std::vector<int>{5, 1, 100, 3, 1, 100, 9, 1, 100}));
    EXPECT_DOUBLE_EQ(f.station.written().front().time, 3.0);
    EXPECT_DOUBLE_EQ(f.station.written().back().time, 6.0);
    EXPECT_EQ(f.captionHistory("Label4"),
              (std::vector<std::string>{"Arrêt d'urgence", "Arrêt d'urgence : 3 locomotive(s) arrêtée(s)"}));
    EXPECT_FALSE(f.request.pressed());
}

TEST(EmergencyStop, AfterEscapeEndedAnItineraryItsTrainsAreStoppedToo)
{
    StopFixture f;
    // ESC ends itinerary 1 with trains 3 and 4 still running; itinerary 2
    // drives 9 and 4 again, backward.
    f.route("boucle", {{.address = 3, .direction = 1, .speed = 5, .duration = 10}, {.duration = 100}});
    f.route("quatre", {{.address = 4, .direction = 1, .speed = 2, .duration = 101}, {.address = 4}});
    f.route("neuf", {{.address = 9, .direction = 0, .speed = 4, .duration = 101}, {.address = 9}});
    f.route("quatre-retour", {{.address = 4, .direction = 0, .speed = 1, .duration = 102}, {.address = 4}});
    f.itinerary(1, {"boucle", "quatre"});
    f.itinerary(2, {"neuf", "quatre-retour"});
    f.selection({1, 2});
    f.pressEscapeAt(30.0);
    f.pressStopAt(50.0);
    EXPECT_EQ(ItineraryRun(4, f.env), RunEnd::EmergencyStop);

    // Itinerary 2's slots first, then train 3 that ESC left running.
    EXPECT_EQ(f.stopsFrom(50.0), (std::vector<std::pair<int, int>>{{9, 0}, {4, 0}, {3, 1}}));
    EXPECT_EQ(f.captionHistory("Label4"),
              (std::vector<std::string>{"itinéraire N° 1", "Fin du trajet", "itinéraire N° 2", "Arrêt d'urgence",
                                        "Arrêt d'urgence : 3 locomotive(s) arrêtée(s)"}));
}

TEST(EmergencyStop, WithoutRunStopsEachAddressOfTheSelectedRoutesOnce)
{
    StopFixture f;
    f.route("x", {{.address = 7, .direction = 0}, {.address = 7, .direction = 1}});
    f.route("y", {{.address = 3, .direction = 1}, {.address = 8, .direction = 0, .speed = 0}});
    f.route("z", {{.address = 3, .direction = 0, .speed = 5}, {.address = 5, .direction = 1}});
    f.itinerary(2, {"x", "y"});
    f.itinerary(1, {"z"});
    f.selection({2, 1, 2, 11});
    f.stopWithoutRun();

    // Selection order, route order, step order; the direction of the first
    // step naming the address; from the end of the 3 s settle, 1 s each.
    EXPECT_EQ(f.stopsFrom(0.0), (std::vector<std::pair<int, int>>{{7, 0}, {3, 1}, {8, 0}, {5, 1}}));
    EXPECT_EQ(f.station.writtenValues().size(), 12u);
    EXPECT_DOUBLE_EQ(f.station.written().front().time, 3.0);
    EXPECT_DOUBLE_EQ(f.station.written().back().time, 3.0 + 4 * 1.0);
    EXPECT_EQ(f.captionHistory("Label4"),
              (std::vector<std::string>{"Arrêt d'urgence", "Arrêt d'urgence : 4 locomotive(s) arrêtée(s)"}));
    EXPECT_EQ(f.ports.opened, std::vector<int>{4});
    EXPECT_EQ(f.ports.closed, 1);
    EXPECT_FALSE(std::filesystem::exists("portcomarduino.txt"));
}

TEST(EmergencyStop, WithoutRunFilesThatCannotBeReadAreNamedAfterTheOthersAreStopped)
{
    {
        StopFixture f;
        f.route("z", {{.address = 3, .direction = 0}, {.address = 5, .direction = 1}});
        f.itinerary(1, {"absent", "z"});
        f.selection({1});
        try {
            f.stopWithoutRun();
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_EQ(
                std::string(e.what()),
                "Arrêt d'urgence incomplet\u00A0: les locomotives des fichiers illisibles n'ont pas reçu d'arrêt. "
                "Le fichier «\u00A0temp/absent.txt\u00A0» est introuvable" +
                    inCurrentFolder() + ".");
        }
        EXPECT_EQ(f.stopsFrom(0.0), (std::vector<std::pair<int, int>>{{3, 0}, {5, 1}}));
    }
    {
        StopFixture f;
        try {
            f.stopWithoutRun();
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Arrêt d'urgence impossible\u00A0: aucune locomotive connue. Le fichier «\u00A0f1.txt\u00A0» est "
                      "introuvable" +
                          inCurrentFolder() + ".");
        }
        EXPECT_TRUE(f.ports.opened.empty());
    }
}

TEST(EmergencyStop, PortGoneNamesTheLocomotivesNotStopped)
{
    {
        // Pulled after train 5's stop went out, during train 3's.
        StopFixture f;
        twoTrainsThenAnother(f);
        f.env.openPort = [&f](int) -> std::unique_ptr<StationPort> {
            return std::make_unique<PortPulledAt>(f.station.open(), f.clock, 21.2);
        };
        f.pressStopAt(20.0);
        try {
            ItineraryRun(4, f.env);
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Arrêt d'urgence inachevé\u00A0: locomotive(s) 3 non arrêtée(s). Le port COM4 a disparu.");
        }
        EXPECT_EQ(f.valuesFrom(20.0), (std::vector<int>{5, 0, 100, 3}));
        EXPECT_EQ(f.captions["Label4"], "Arrêt d'urgence : 1 locomotive(s) arrêtée(s)");
        // The panel shows 0 for train 5 only.
        EXPECT_EQ(f.captions["Label13"], "0");
        EXPECT_EQ(f.captions["Label27"], "6");
        EXPECT_FALSE(lineInUse(LineUse::itineraryRun));
    }
    {
        // With no run, a port that cannot be opened stops nothing.
        StopFixture f;
        f.route("z", {{.address = 7, .direction = 0}, {.address = 3, .direction = 1}});
        f.itinerary(1, {"z"});
        f.selection({1});
        f.ports.openError = "Le port COM4 est introuvable.";
        try {
            f.stopWithoutRun();
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_EQ(
                std::string(e.what()),
                "Arrêt d'urgence impossible\u00A0: locomotive(s) 7, 3 non arrêtée(s). Le port COM4 est introuvable.");
        }
        EXPECT_EQ(f.captionHistory("Label4"), (std::vector<std::string>{"Arrêt d'urgence"}));
    }
}
