// The train passes: what is sent when, how steps end, and the differences
// between the four slots.
#include <gtest/gtest.h>

#include "RunFixture.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

Step stop(int address)
{
    return {.address = address, .direction = 1, .speed = 0, .duration = 5};
}

}  // namespace

TEST(TrainPass, FirstPassOfSlot2SendsSpeedAndBothGroupsButNoAccessory)
{
    RunFixture f;
    f.route("un", {{.address = 3, .speed = 1, .duration = 101}, stop(3), stop(3)});
    f.route("deux", {{.address = 5, .direction = 1, .speed = 12, .duration = 10}, stop(5), stop(5)});
    f.itinerary(1, {"un", "deux"});
    f.selection({1});
    f.pressEscapeAt(4.0);
    ASSERT_EQ(f.run(), "");
    auto cmds = f.commands();
    ASSERT_EQ(commandsOf(cmds, Command::Speed, 5).size(), 1u);
    EXPECT_EQ(commandsOf(cmds, Command::Speed, 5)[0].value, 1012);
    ASSERT_EQ(commandsOf(cmds, Command::Group1, 5).size(), 1u);
    EXPECT_EQ(commandsOf(cmds, Command::Group1, 5)[0].value, 0);
    ASSERT_EQ(commandsOf(cmds, Command::Group2, 5).size(), 1u);
    EXPECT_EQ(commandsOf(cmds, Command::Group2, 5)[0].value, 0);
    for (const Command& c : cmds) EXPECT_NE(c.kind, Command::Accessory);
    // Slot 2's column shows its step.
    EXPECT_EQ(f.captions["Label23"], "1");
    EXPECT_EQ(f.captions["Label24"], "1");
    EXPECT_EQ(f.captions["Label26"], "5");
    EXPECT_EQ(f.captions["Label27"], "12");
    EXPECT_EQ(f.captions["Label14"], "10");
}

TEST(TrainPass, EqualChangeSumsSendNothing)
{
    RunFixture f;
    Step a{.address = 3, .direction = 1, .speed = 5, .duration = 2};
    a.f[1] = 1;
    Step b{.address = 3, .direction = 0, .speed = 6, .duration = 2};  // same speed sum
    b.f[2] = 1;                                                       // same group 1 sum
    f.route("un", {a, b, stop(3), stop(3)});
    // Slot 3 goes from accessory 3 position 1 to accessory 4 position 0: sums equal.
    f.route("deux", {{.address = 4, .duration = 2}, stop(4), stop(4)});
    f.route("trois", {{.address = 6, .duration = 2, .accessory = 3, .position = 1},
                      {.address = 6, .duration = 2, .accessory = 4, .position = 0},
                      stop(6),
                      stop(6)});
    f.itinerary(1, {"un", "deux", "trois"});
    f.selection({1});
    ASSERT_EQ(f.run(), "");
    auto cmds = f.commands();
    // Step a, then the stop step (sum 3+1+0 differs from 3+1+5).
    EXPECT_EQ(commandsOf(cmds, Command::Speed, 3).size(), 2u);
    ASSERT_EQ(commandsOf(cmds, Command::Group1, 3).size(), 2u);
    EXPECT_EQ(commandsOf(cmds, Command::Group1, 3)[1].value, 0);  // the stop step, not step b
    auto accessories = commandsOf(cmds, Command::Accessory, 3);
    EXPECT_EQ(accessories.size(), 1u);
    EXPECT_TRUE(commandsOf(cmds, Command::Accessory, 4).empty());
}

TEST(TrainPass, Slot1RepeatsItsAccessoryRequestWhileTheStepLasts)
{
    RunFixture f;
    f.route("un", {{.address = 3, .duration = 2},
                   {.address = 3, .duration = 2, .accessory = 2, .position = 1},
                   {.address = 3, .duration = 2, .accessory = 2, .position = 1},
                   stop(3),
                   stop(3)});
    f.itinerary(1, {"un"});
    f.selection({1});
    ASSERT_EQ(f.run(), "");
    auto requests = commandsOf(f.commands(), Command::Accessory, 2);
    ASSERT_GT(requests.size(), 50u);  // every pass during step 2's two seconds
    // Only while step 2 lasts: step 3 has the same accessory, so none during it.
    double first = requests.front().time, last = requests.back().time;
    EXPECT_LE(last - first, 2.1);
    for (const Command& c : requests) EXPECT_EQ(c.value, 1);
    EXPECT_EQ(f.captions["Label21"], "2");
    EXPECT_EQ(f.captions["Label64"], "1");
}

TEST(TrainPass, Slot1ThrowsTheTurnoutOfAStepThatEndsInTheSamePass)
{
    // Each step changes the speed and throws a turnout, and lasts 0 or 1 s:
    // the pass that sends the step's speed also ends it, while the speed's last
    // byte is still on the line.
    RunFixture f;
    f.route("un", {{.address = 3, .speed = 5, .duration = 0, .accessory = 1, .position = 1},
                   {.address = 3, .speed = 6, .duration = 1, .accessory = 2, .position = 0},
                   {.address = 3, .speed = 7, .duration = 0, .accessory = 3, .position = 1},
                   {.address = 3, .speed = 8, .duration = 1, .accessory = 4, .position = 0},
                   stop(3),
                   stop(3)});
    f.itinerary(1, {"un"});
    f.selection({1});
    ASSERT_EQ(f.run(), "");

    // As the station received them: no two bytes arrive at the same time.
    const std::vector<WrittenByte>& bytes = f.station.received();
    std::vector<Command> commands = decodeCommands(bytes);
    for (int accessory = 1; accessory <= 4; ++accessory) {
        std::vector<Command> requests = commandsOf(commands, Command::Accessory, accessory);
        ASSERT_FALSE(requests.empty()) << "turnout " << accessory << " never thrown";
        EXPECT_EQ(requests.front().value, accessory % 2) << accessory;
        // Its first request follows the step's own bytes on the line, back to back.
        auto first = std::find_if(bytes.begin(), bytes.end(),
                                  [&](const WrittenByte& b) { return b.time == requests.front().time; });
        ASSERT_NE(first, bytes.begin());
        EXPECT_NEAR(first->time - std::prev(first)->time, kLineByteSeconds, 1e-9) << accessory;
    }
}

TEST(TrainPass, Slot1FunctionGroup2LikeTheOthers)
{
    RunFixture f;
    Step withF5{.address = 3, .duration = 2};
    withF5.f[5] = 1;
    f.route("un", {{.address = 3, .duration = 2}, withF5, stop(3), stop(3)});
    f.itinerary(1, {"un"});
    f.selection({1});
    ASSERT_EQ(f.run(), "");
    auto groups = commandsOf(f.commands(), Command::Group2, 3);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1].value, 1);
}

TEST(TrainPass, TimedStepEndsAtTheFirstPassPastItsTime)
{
    RunFixture f;
    f.route("un", {{.address = 3, .speed = 4, .duration = 10}, stop(3), stop(3)});
    f.itinerary(1, {"un"});
    f.selection({1});
    ASSERT_EQ(f.run(), "");
    auto speeds = commandsOf(f.commands(), Command::Speed, 3);
    ASSERT_EQ(speeds.size(), 2u);
    // Step 1 began when loading ended (t = 3); the stop goes out on the pass
    // after the one that moved the train, within 20 ms plus that pass's work.
    EXPECT_GT(speeds[1].time, 13.0);
    EXPECT_LT(speeds[1].time, 13.05);
}

TEST(TrainPass, Slot1KeepsItsSpeedAliveEvery31SecondsOnADetectorWait)
{
    RunFixture f;
    f.route("un", {{.address = 3, .speed = 5, .duration = 103}, stop(3), stop(3)});
    f.route("deux", {{.address = 4, .speed = 5, .duration = 103}, stop(4), stop(4)});
    f.itinerary(1, {"un", "deux"});
    f.selection({1});
    f.pressEscapeAt(130.0);
    ASSERT_EQ(f.run(), "");
    auto speeds = commandsOf(f.commands(), Command::Speed, 3);
    ASSERT_EQ(speeds.size(), 5u);  // at about 3, 34, 65, 96, 127
    for (std::size_t i = 1; i < speeds.size(); ++i) {
        EXPECT_GT(speeds[i].time - speeds[i - 1].time, 31.0);
        EXPECT_LT(speeds[i].time - speeds[i - 1].time, 31.1);
    }
    EXPECT_EQ(commandsOf(f.commands(), Command::Speed, 4).size(), 1u);
}

TEST(TrainPass, OneAlarmAtATimeSharedByTheSlots)
{
    // Slots 2 and 3 wait on detectors for ever; slot 1 ends 99 s steps at
    // about 102 s and 201 s, each clearing AlarmRaised.
    RunFixture f;
    f.route("un", {{.address = 3, .duration = 99},
                   {.address = 3, .duration = 99},
                   {.address = 3, .duration = 99},
                   stop(3),
                   stop(3)});
    f.route("deux", {{.address = 4, .duration = 104}, stop(4), stop(4)});
    f.route("trois", {{.address = 5, .duration = 105}, stop(5), stop(5)});
    f.itinerary(1, {"un", "deux", "trois"});
    f.selection({1});
    f.pressEscapeAt(250.0);
    ASSERT_EQ(f.run(), "");
    std::vector<double> alarms;
    for (auto& [file, t] : f.sound.played) {
        if (file == "alarm.wav") alarms.push_back(t);
    }
    // Slot 2 passes 100 s first (t ~ 104) and raises the one alarm; slot 3,
    // past 100 s too, stays silent. Slot 1's clearing at ~201 s lets slot 2
    // raise it again in the same pass.
    ASSERT_EQ(alarms.size(), 2u) << ::testing::PrintToString(alarms);
    EXPECT_NEAR(alarms[0], 104.0, 0.1);
    EXPECT_NEAR(alarms[1], 201.0, 0.1);
    EXPECT_EQ(f.captions["Label66"], "1");
}

TEST(TrainPass, Slot3TimeStepClearsNothingSlot4ClearsTheAlarm)
{
    struct Case {
        int timedSlot;
        std::size_t alarms;
    };
    for (Case c : {Case{3, 1u}, Case{4, 2u}}) {
        RunFixture f;
        // Slot 2 waits for ever; the timed slot ends a 99 s step at ~150 s.
        std::vector<std::string> routes = {"un", "deux", "trois"};
        f.route("un", {{.address = 3, .duration = 110}, stop(3), stop(3)});
        f.route("deux", {{.address = 4, .duration = 110}, stop(4), stop(4)});
        f.route("trois", {{.address = 5, .duration = 110}, stop(5), stop(5)});
        f.route("timed", {{.address = 6, .duration = 50}, {.address = 6, .duration = 99}, {.duration = 100}});
        if (c.timedSlot == 3) {
            routes = {"un", "deux", "timed"};
        } else {
            routes = {"un", "deux", "trois", "timed"};
        }
        f.itinerary(1, routes);
        f.selection({1});
        f.pressEscapeAt(180.0);
        ASSERT_EQ(f.run(), "");
        std::size_t alarms = 0;
        for (auto& [file, t] : f.sound.played) alarms += file == "alarm.wav";
        EXPECT_EQ(alarms, c.alarms) << "timed slot " << c.timedSlot;
    }
}

TEST(TrainPass, OneStepSoundHoldsBackTheOthersUntilAClearing)
{
    RunFixture f;
    // Slot 1 plays sound 1 at once; slot 2's sound 2 waits until slot 1's
    // time step clears SoundPlayed at ~8 s.
    f.route("un", {{.address = 3, .duration = 5, .sound = 1}, {.address = 3, .duration = 50}, stop(3), stop(3)});
    f.route("deux", {{.address = 4, .duration = 110, .sound = 2}, stop(4), stop(4)});
    f.itinerary(1, {"un", "deux"});
    f.selection({1});
    f.pressEscapeAt(20.0);
    ASSERT_EQ(f.run(), "");
    ASSERT_EQ(f.sound.played.size(), 2u);
    EXPECT_EQ(f.sound.played[0].first, "sound/1.wav");
    EXPECT_EQ(f.sound.played[1].first, "sound/2.wav");
    EXPECT_GT(f.sound.played[1].second, 8.0);
    EXPECT_LT(f.sound.played[1].second, 8.1);
}

TEST(TrainPass, StepSoundPlaysAgainAfterEachClearingWhileTheSlotStaysOnIt)
{
    RunFixture f;
    // Slot 1 ends a 2 s step every 2 s (clearing SoundPlayed); slot 2 stays on
    // its step with sound 7 and plays it again after each clearing.
    std::vector<Step> steps;
    for (int i = 0; i < 5; ++i) steps.push_back({.address = 3, .duration = 2});
    steps.push_back(stop(3));
    steps.push_back(stop(3));
    f.route("un", steps);
    f.route("deux", {{.address = 4, .duration = 110, .sound = 7}, stop(4), stop(4)});
    f.itinerary(1, {"un", "deux"});
    f.selection({1});
    f.pressEscapeAt(30.0);
    ASSERT_EQ(f.run(), "");
    EXPECT_GE(f.sound.played.size(), 6u);
    for (auto& [file, t] : f.sound.played) EXPECT_EQ(file, "sound/7.wav");
}

TEST(TrainPass, DetectorAlreadyReportingLetsATrainSkipTheWaitStep)
{
    // A time step followed by a wait on detector 1, which already reports:
    // one pass moves by two steps and the wait step's speed is never sent.
    // Train 3 reaches detector 1 a second after its speed command, while its
    // time step still lasts.
    RunFixture f("after 3,1,101 wait 1 send 211");
    f.route("un", {{.address = 3, .speed = 1, .duration = 5},
                   {.address = 3, .speed = 2, .duration = 101},
                   {.address = 3, .speed = 3, .duration = 5},
                   stop(3),
                   stop(3)});
    f.itinerary(1, {"un"});
    f.selection({1});
    ASSERT_EQ(f.run(), "");
    std::vector<int> speeds;
    for (const Command& c : commandsOf(f.commands(), Command::Speed, 3)) speeds.push_back(c.value % 1000);
    EXPECT_EQ(speeds, (std::vector<int>{1, 3, 0}));
}

TEST(TrainPass, DetectorWaitEndsOnThePassThatReadsTheReport)
{
    // Train 3 reaches detector 1 four seconds after the last byte of its
    // speed command reached the station (3 at 3.0 s, 1 at 3.5 s, 105 at
    // 4.0 s, each on the line for one byte time): the stop goes out as soon as
    // the report is read, not a pass later.
    RunFixture f("after 3,1,105 wait 4 send 211");
    f.route("un", {{.address = 3, .speed = 5, .duration = 101}, stop(3), stop(3)});
    f.itinerary(1, {"un"});
    f.selection({1});
    ASSERT_EQ(f.run(), "");
    auto speeds = commandsOf(f.commands(), Command::Speed, 3);
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_DOUBLE_EQ(speeds[0].time, 3.0);
    EXPECT_DOUBLE_EQ(speeds[1].time, 8.0 + kLineByteSeconds);
    EXPECT_EQ(speeds[1].value, 1000);
}

TEST(TrainPass, DetectorEntryAboveOneDoesNotEndAWait)
{
    RunFixture f;
    f.route("un", {{.address = 3, .speed = 1, .duration = 104}, stop(3), stop(3)});
    f.itinerary(1, {"un"});
    f.selection({1});
    f.arriveAt(5.0, {226});  // stores 16, 8, 4, 2
    f.pressEscapeAt(10.0);
    ASSERT_EQ(f.run(), "");
    EXPECT_EQ(f.captions["Label52"], "2");
    EXPECT_EQ(f.captions["Label5"], "1");
}

TEST(TrainPass, SlotsTwoToFourShowTheZeroStepPastTheEndBeforeTheirFinishCheck)
{
    RunFixture f;
    // Slot 2's route is two steps; the last one is timed, so it runs past the
    // end while slot 1 keeps the itinerary going.
    f.route("un", {{.address = 3, .duration = 110}, stop(3), stop(3)});
    f.route("deux", {{.address = 4, .speed = 2, .duration = 2}, {.address = 4, .speed = 3, .duration = 2}});
    f.itinerary(1, {"un", "deux"});
    f.selection({1});
    f.pressEscapeAt(20.0);
    ASSERT_EQ(f.run(), "");
    auto index = f.captionHistory("Label23");
    EXPECT_NE(std::find(index.begin(), index.end(), "3"), index.end());  // one past the end, shown
    EXPECT_EQ(f.captions["Label23"], "2");
    auto address = f.captionHistory("Label26");
    EXPECT_NE(std::find(address.begin(), address.end(), "0"), address.end());  // the all-zero step
    // Slot 1's column never shows an index past its route.
    auto index1 = f.captionHistory("Label5");
    EXPECT_EQ(std::find(index1.begin(), index1.end(), "4"), index1.end());
}

TEST(TrainPass, ElapsedTimeTicksInWholeSeconds)
{
    RunFixture f;
    f.route("un", {{.address = 3, .duration = 5}, stop(3), stop(3)});
    f.itinerary(1, {"un"});
    f.selection({1});
    ASSERT_EQ(f.run(), "");
    auto elapsed = f.captionHistory("Label75");
    std::vector<std::string> distinct;
    for (auto& e : elapsed) {
        if (distinct.empty() || distinct.back() != e) distinct.push_back(e);
    }
    // The first pass's commands take 2 s; the step ends at the first pass past
    // 5 s, where the next step starts from 0.
    EXPECT_EQ(std::vector<std::string>(distinct.begin(), distinct.begin() + 6),
              (std::vector<std::string>{"2", "3", "4", "0", "1", "2"}));
}
