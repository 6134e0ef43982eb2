// The route builder: small recording logs and the DraftRoute each must give,
// byte for byte; and the logs it refuses, leaving trajettemp1.txt as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "TestSupport.h"
#include "base/Errors.h"
#include "base/LayoutLock.h"
#include "base/LockFile.h"
#include "base/VirtualClock.h"
#include "record/HandsetRecorder.h"
#include "record/RouteBuilder.h"

namespace ferovia::test {
namespace {

// A log record: address, direction 1, speed, F0 ... F8 as nine digits, time,
// wait marker as written ("" for an empty field), accessory number and position.
std::string rec(int address, int speed, int time, const char* marker = "0", const char* f = "000000000", int acc = 0,
                int pos = 0)
{
    // Each record starts with the address, the fixed direction field 1 and the speed; the fields
    // are comma-separated.
    std::string s = std::to_string(address) + ",1," + std::to_string(speed);
    // Each character of f becomes a field of its own, so the nine digits of the default give F0 to
    // F8 as nine separate fields.
    for (const char* c = f; *c; ++c) s += std::string(",") + *c;
    // The marker is copied as written, so "" leaves an empty field between two commas. Every
    // record, the last one included, ends with CRLF.
    return s + "," + std::to_string(time) + "," + marker + "," + std::to_string(acc) + "," + std::to_string(pos) +
           "\r\n";
}

// A DraftRoute step, in the same way, with its duration code and sound 0.
std::string step(int address, int speed, int duration, const char* f = "000000000", int acc = 0, int pos = 0)
{
    std::string s = std::to_string(address) + ",1," + std::to_string(speed);
    for (const char* c = f; *c; ++c) s += std::string(",") + *c;
    // A step has 16 fields: three leading ones, nine functions, then duration, accessory, position
    // and a sound number that is always 0.
    return s + "," + std::to_string(duration) + "," + std::to_string(acc) + "," + std::to_string(pos) + ",0\r\n";
}

std::string stops(int address)
{
    // Every expected draft ends with these two stop steps: speed 0, duration code 5, all functions
    // and accessory fields at 0.
    return step(address, 0, 5) + step(address, 0, 5);
}

// Durations are traced from the times. In the first multi-record case, 104−100 gives 4 and 110−104
// gives 6, and the record at 110 becomes no step at all. In the detector case, the record at 105
// takes the next marker, 102, in place of 107−105; the record at 107 gets 110−107, which is 3.
TEST(RouteBuilder, LogsAndTheirDraftRoutes)
{
    struct Case {
        const char* what;
        std::string log;
        std::string draft;
    };
    const Case cases[] = {
        {"one record: only the two stop steps, with its address", rec(5, 3, 100), stops(5)},
        {"durations from the times; the last record is no step", rec(3, 4, 100) + rec(3, 6, 104) + rec(3, 0, 110),
         step(3, 4, 4) + step(3, 6, 6) + stops(3)},
        {"a record whose next one has the same second is dropped", rec(3, 1, 100) + rec(3, 2, 100) + rec(3, 0, 103),
         step(3, 2, 3) + stops(3)},
        {"the record before a detector record waits for that detector",
         rec(3, 4, 100) + rec(3, 6, 105) + rec(3, 6, 107, "102") + rec(3, 0, 110),
         step(3, 4, 5) + step(3, 6, 102) + step(3, 6, 3) + stops(3)},
        {"durations 0, 101, 102, 7: records 2 and 4 are written",
         rec(3, 1, 100) + rec(3, 2, 100) + rec(3, 3, 150, "101") + rec(3, 4, 200, "102") + rec(3, 5, 207),
         step(3, 2, 101) + step(3, 4, 7) + stops(3)},
        {"in a run of waits the first and third are written, and the one after",
         rec(3, 1, 10) + rec(3, 2, 11, "101") + rec(3, 3, 12, "102") + rec(3, 4, 13, "103") + rec(3, 5, 15),
         step(3, 1, 101) + step(3, 3, 103) + step(3, 4, 2) + stops(3)},
        {"an empty marker reads 0: a duration from the times", rec(3, 4, 100) + rec(3, 0, 109, ""),
         step(3, 4, 9) + stops(3)},
        {"a stop of 99 s is one step", rec(3, 4, 100) + rec(3, 0, 199), step(3, 4, 99) + stops(3)},
        {"a stop of exactly 100 s is split: 100 would send the train back to step 1", rec(3, 4, 100) + rec(3, 0, 200),
         step(3, 4, 99) + step(3, 4, 1) + stops(3)},
        {"a stop of 150 s is split into identical steps of at most 99 s",
         rec(3, 4, 100, "0", "110000101", 7, 1) + rec(3, 0, 250),
         step(3, 4, 99, "110000101", 7, 1) + step(3, 4, 51, "110000101", 7, 1) + stops(3)},
        {"two long stops in a row: both written, none dropped", rec(3, 4, 100) + rec(3, 6, 298) + rec(3, 0, 448),
         step(3, 4, 99) + step(3, 4, 99) + step(3, 6, 99) + step(3, 6, 51) + stops(3)},
        {"a detector wait between two long stops: all written",
         rec(3, 4, 100) + rec(3, 6, 350) + rec(3, 6, 352, "101") + rec(3, 8, 472) + rec(3, 0, 480),
         step(3, 4, 99) + step(3, 4, 99) + step(3, 4, 52) + step(3, 6, 101) + step(3, 6, 99) + step(3, 6, 21) +
             step(3, 8, 8) + stops(3)},
        {"a negative marker leaves the duration 0: dropped", rec(3, 4, 100) + rec(3, 6, 109, "-1") + rec(3, 0, 110),
         step(3, 6, 1) + stops(3)},
        {"a marker needs no time difference, however far", rec(3, 4, 0) + rec(3, 4, 40000, "101"),
         step(3, 4, 101) + stops(3)},
        {"past midnight the day is added", rec(3, 4, 86398) + rec(3, 6, 2) + rec(3, 0, 7),
         step(3, 4, 4) + step(3, 6, 5) + stops(3)},
        {"functions and accessory go into the step; the stop steps take the last record's address",
         rec(3, 4, 100, "0", "110000101", 7, 1) + rec(9, 0, 104), step(3, 4, 4, "110000101", 7, 1) + stops(9)},
        {"a record may span lines; a time written with a fraction rounds",
         "3,1,4,0,0,0,0,0,0\r\n0,0,0,100.4,0,0,0\r\n" + rec(3, 0, 103), step(3, 4, 3) + stops(3)},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags any failure with the case's text, so one table can hold every case.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(draftRouteFromLog(c.log), c.draft);
    }
}

// A time that goes back is a passage through midnight only when the day's
// 86400 s then give a step that fits 16 bits; otherwise the clock went back,
// and the record, with its negative duration, is dropped like any other.
TEST(RouteBuilder, AClockThatGoesBackDropsTheRecordAndTheBuildGoesOn)
{
    // A stop of 32767 s becomes 330 steps of 99 s and one of 97 s. The midnight case gives 0 −
    // 53633 + 86400 = 32767 s. With 53632 the sum is 32768, which exceeds 16 bits, so that record
    // is dropped instead.
    std::string longStop;
    for (int k = 0; k < 330; ++k) longStop += step(3, 4, 99);
    longStop += step(3, 4, 97);  // 330 * 99 + 97 = 32767
    struct Case {
        const char* what;
        std::string log;
        std::string draft;
    };
    // Going back one second gives 104 − 105 + 86400 = 86399, which is too long for a step. Record
    // 2 is therefore dropped and record 3 takes 110 − 104 = 6.
    const Case cases[] = {
        {"back by one second", rec(3, 1, 100) + rec(3, 2, 105) + rec(3, 3, 104) + rec(3, 0, 110),
         step(3, 1, 5) + step(3, 3, 6) + stops(3)},
        {"back by an hour: the end of summer time", rec(3, 1, 7200) + rec(3, 2, 3600) + rec(3, 0, 3610),
         step(3, 2, 10) + stops(3)},
        {"back by 11 h 6 min: no midnight could give a step of 16 bits", rec(3, 4, 50000) + rec(3, 0, 10000), stops(3)},
        {"the longest passage through midnight: a step of 32767 s", rec(3, 4, 53633) + rec(3, 0, 0),
         longStop + stops(3)},
        {"one second more cannot be a passage through midnight", rec(3, 4, 53632) + rec(3, 0, 0), stops(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string draft;
        // A UserError is turned into a failure of this case only. The draft then stays empty, so
        // the comparison below fails as well and the loop goes on.
        try {
            draft = draftRouteFromLog(c.log);
        } catch (const UserError& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(draft, c.draft);
    }
}

TEST(RouteBuilder, AThousandRecordsFit)
{
    std::string log;
    // Records are one second apart with speed i % 20, so the first step has speed 0 and duration
    // 1.
    for (int i = 0; i < kMaxLogRecords; ++i) log += rec(3, i % 20, 1000 + i);
    const std::string draft = draftRouteFromLog(log);
    EXPECT_EQ(draft.substr(0, step(3, 0, 1).size()), step(3, 0, 1));
    // Every record but the last gives one step, and the two stop steps are added, so the count is
    // kMaxLogRecords − 1 + 2 lines.
    EXPECT_EQ(std::count(draft.begin(), draft.end(), '\n'), kMaxLogRecords - 1 + 2);
}

TEST(RouteBuilder, BuildReplacesTheDraftRouteAndShowsItsProgress)
{
    // TempWorkingDir gives each test a working folder of its own where the log and draft files are
    // written and read.
    TempWorkingDir dir;
    dir.write(kRecordingLogFile, rec(3, 4, 100) + rec(3, 0, 104));
    dir.write(kDraftRouteFile, "an older route\r\n");
    CaptionLog captions;
    // CaptionLog keeps every caption change in order. The build must set exactly the start and end
    // captions on Label28 and overwrite the older draft.
    BuildRoute(captions);
    EXPECT_EQ(dir.read(kDraftRouteFile), step(3, 4, 4) + stops(3));
    EXPECT_EQ(captions.changes(),
              std::vector<std::string>({"Label28: création du trajet", "Label28: fin de la création du trajet"}));
}

// A route holds 100 steps: the build says which steps of a longer draft a
// route cannot hold; a draft of 100 steps passes without a word.
TEST(RouteBuilder, ADraftPastAHundredStepsIsWrittenAndSaidWhichStepsARouteCannotHold)
{
    // 99 records give 98 + 2 = 100 steps, which a route holds, so no warning appears. 150 records
    // give 151 steps, and the warning names steps 101 to 151.
    for (const int records : {99, 150}) {
        SCOPED_TRACE(records);
        TempWorkingDir dir;
        std::string log;
        for (int i = 0; i < records; ++i) log += rec(3, i % 20, 1000 + i);
        dir.write(kRecordingLogFile, log);
        CaptionLog captions;
        BuildRoute(captions);
        const std::string draft = dir.read(kDraftRouteFile);
        // The step count is taken from the newline count, since every step ends with CRLF.
        const auto steps = std::count(draft.begin(), draft.end(), '\n');
        EXPECT_EQ(steps, records - 1 + 2);
        std::vector<std::string> said{"Label28: création du trajet", "Label28: fin de la création du trajet"};
        if (steps > 100) {
            said.push_back(
                "Label28: attention\u00A0: le trajet créé compte 151 séquences\u00A0; un trajet en garde 100 au "
                "plus, les séquences 101 à 151 n'y tiendront pas");
        }
        EXPECT_EQ(captions.changes(), said);
    }
}

// The build reads the log and writes the draft under the layout lock: while
// another writer (a recording) holds the folder, it is refused after 2 s, and
// so is the log's own writer.
TEST(RouteBuilder, NothingIsWrittenWhileAnotherWriterHoldsTheFolder)
{
    TempWorkingDir dir;
    const std::string log = rec(3, 4, 100) + rec(3, 0, 104);
    dir.write(kRecordingLogFile, log);
    dir.write(kDraftRouteFile, "kept\r\n");
    // The virtual clock lets the lock waits advance time without sleeping.
    VirtualClock clock(0.0);
    LayoutLockWaits waits(clock, clock);
    // The owner name given here is the one the refusal message quotes.
    LockFile::Attempt other = LockFile::tryTake(kLayoutLockFile, "ferovia record");
    ASSERT_TRUE(other.lock);
    CaptionLog captions;
    EXPECT_NE(messageOf([&] { BuildRoute(captions); }).find("est occupé\u00A0: «\u00A0ferovia record\u00A0»"),
              std::string::npos);
    EXPECT_NE(messageOf([] { WriteTempOne(); }).find("est occupé"), std::string::npos);
    // Each of the two refused writers waits the full patience once, so virtual time ends at twice
    // kLayoutLockPatience.
    EXPECT_DOUBLE_EQ(clock.now(), 2 * kLayoutLockPatience);
    // Both the draft and the log must come out unchanged by the refused attempts.
    EXPECT_EQ(dir.read(kDraftRouteFile), "kept\r\n");
    EXPECT_EQ(dir.read(kRecordingLogFile), log);
}

TEST(RouteBuilder, RefusedLogsLeaveTheDraftRouteAsItWas)
{
    std::string tooLong;
    // The loop uses <=, so this log has kMaxLogRecords + 1 records, one past the limit.
    for (int i = 0; i <= kMaxLogRecords; ++i) tooLong += rec(3, 0, 1000 + i);
    struct Case {
        const char* what;
        std::optional<std::string> log;  // nothing: no temp.txt
        const char* message;             // a part of the message
    };
    const Case cases[] = {
        {"missing", std::nullopt, "«\u00A0temp.txt\u00A0» est introuvable dans le dossier «\u00A0"},
        {"empty", "", "«\u00A0temp.txt\u00A0» est vide"},
        {"only blank lines", "\r\n\r\n", "«\u00A0temp.txt\u00A0» est vide"},
        {"more than 1000 records", tooLong, "plus de 1000 enregistrements"},
        {"a short last record", rec(3, 4, 100) + "3,1,0,0,0", "fin du fichier atteinte avant le champ 22"},
        {"a field that is not a number", rec(3, 4, 100) + rec(3, 0, 104).replace(0, 1, "x"),
         "«\u00A0x\u00A0» n'est pas"},
        {"a time difference beyond 16 bits", rec(3, 4, 100) + rec(3, 4, 200) + rec(3, 0, 40000),
         "les enregistrements 2 (200 s) et 3 (40000 s) sont trop éloignés"},
        {"a log past 1 Mio", rec(3, 4, 100) + rec(3, 0, 104) + std::string(1024 * 1024, '\n'),
         "Le fichier «\u00A0temp.txt\u00A0» fait plus de 1 Mio\u00A0: il est refusé."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkingDir dir;
        // For the missing case nothing is written, so the log file does not exist.
        if (c.log) dir.write(kRecordingLogFile, *c.log);
        dir.write(kDraftRouteFile, "kept\r\n");
        CaptionLog captions;
        try {
            BuildRoute(captions);
            // Reaching this line means the build accepted a log it should have refused.
            ADD_FAILURE() << "built";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Each refusal must leave the existing draft untouched.
        EXPECT_EQ(dir.read(kDraftRouteFile), "kept\r\n");
        // Label28 still shows the start caption, since the build is refused before its end caption
        // is set.
        EXPECT_EQ(captions["Label28"], "création du trajet");
    }
}

}  // namespace
}  // namespace ferovia::test
