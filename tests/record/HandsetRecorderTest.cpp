// The handset recorder on the virtual clock, with the handset's codes played
// by the in-process station: the records it appends to temp.txt, the live
// labels, the status line, and how it starts, ends and fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>

#include "PortLender.h"
#include "TestSupport.h"
#include "base/Errors.h"
#include "base/EscapeKey.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/LockFile.h"
#include "base/StationPort.h"
#include "base/VirtualClock.h"
#include "record/HandsetRecorder.h"
#include "record/RouteBuilder.h"
#include "run/ItineraryRun.h"
#include "tools/StationScript.h"

namespace ferovia::test {
namespace {

// 10:00:00 when the recording starts: a byte at t = 5.7 s is stamped 36005.
constexpr double kStartOfDay = 36000.0;

// One log line: the state, F0 ... F8 as nine digits ("010000000": F1 on), the
// time, the wait marker as written ("" when empty), the accessory fields.
std::string logLine(int address, int direction, int speed, const char* f, int time, const char* marker, int acc,
                    int pos)
{
    std::string s = std::to_string(address) + "," + std::to_string(direction) + "," + std::to_string(speed);
    for (const char* c = f; *c; ++c) s += std::string(",") + *c;
    return s + "," + std::to_string(time) + "," + marker + "," + std::to_string(acc) + "," + std::to_string(pos) +
           "\r\n";
}

// Notes each flush of the log asked for: its kind, when, and how much of the
// file it covers.
class FlushLog : public FileSync {
public:
    explicit FlushLog(Clock& clock) : clock_(clock) {}
    int syncSoon(int fd) override { return note("soon", fd); }
    int syncNow(int fd) override { return note("now", fd); }

    struct Flush {
        std::string kind;
        double time;
        long long bytes;
    };
    std::vector<Flush> flushes;
    int error = 0;  // what the next flush reports

private:
    int note(const char* kind, int fd)
    {
        struct stat st {};
        ::fstat(fd, &st);
        flushes.push_back({kind, clock_.now(), static_cast<long long>(st.st_size)});
        return std::exchange(error, 0);
    }
    Clock& clock_;
};

// A recording on COM 4 with the in-process station, whose script plays the
// handset (station-sim's rules: "after open wait 3 send 9").
struct RecorderFixture {
    explicit RecorderFixture(std::string_view stationScript = "")
        : station(clock, {parseStationScript(stationScript, "manette")}), env{clock,  clock,          captions,
                                                                              escape, ports.opener(), &flushes}
    {
    }

    // Codes the station sends at that time, whatever happened before.
    void arriveAt(double time, std::vector<uint8_t> bytes) { station.sendAt(time, std::move(bytes)); }
    void escapeAt(double time)
    {
        clock.at(time, [this] { escape.press(); });
    }
    // Runs the recording on COM 4; the error text, or "" when it ended on ESC.
    std::string record()
    {
        try {
            HandsetRecord(4, env);
        } catch (const UserError& e) {
            return e.what();
        }
        return "";
    }
    // The lines of temp.txt, each with its CR LF.
    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        std::istringstream in(dir.read(kRecordingLogFile));
        for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
        return lines;
    }
    // The texts a caption showed, in order, a text set again over itself counting once.
    std::vector<std::string> history(const std::string& control) const
    {
        std::vector<std::string> values;
        const std::string prefix = control + ": ";
        for (const std::string& c : captions.changes()) {
            if (c.rfind(prefix, 0) != 0) continue;
            std::string text = c.substr(prefix.size());
            if (values.empty() || values.back() != text) values.push_back(text);
        }
        return values;
    }

    TempWorkingDir dir;
    VirtualClock clock{0.0, kStartOfDay};
    InProcessStation station;
    CaptionLog captions;
    EscapeLatch escape;
    PortLender ports{clock, station};
    FlushLog flushes{clock};
    RecordingEnvironment env;
};

using Lines = std::vector<std::string>;

TEST(HandsetRecorder, FirstByteWritesDriveAndBothGroupRecordsAtOneTimeAndShowsThem)
{
    RecorderFixture f("after open wait 5.7 send 7");
    f.escapeAt(9.0);
    ASSERT_EQ(f.record(), "");
    // Every sum holds the address, so each differs from its start value 0.
    const std::string first = logLine(7, 1, 0, "000000000", 36005, "0", 0, 0);
    EXPECT_EQ(f.log(), Lines({first, first, first}));
    EXPECT_EQ(f.captions["Label4"], "7");
    EXPECT_EQ(f.captions["Label43"], "7");
    EXPECT_EQ(f.captions["Label16"], "1");
    EXPECT_EQ(f.captions["Label17"], "0");
    EXPECT_EQ(f.captions["Label18"], "0");
    EXPECT_EQ(f.captions["Label19"], "0");
    EXPECT_EQ(f.history("Label3"), Lines({"0", "1", "0"}));
}

TEST(HandsetRecorder, DecodingAndRecordChecks)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> codes;  // one a second from t = 3
        Lines log;                   // the records after the three of the first byte
        std::vector<std::pair<const char*, const char*>> labels;
    };
    // The first code 9 latches the address; each case then sends its codes.
    const Case cases[] = {
        {"a later address is ignored", {7}, {}, {{"Label43", "9"}}},
        {"a speed writes one drive record, the same speed nothing",
         {105, 105},
         {logLine(9, 1, 5, "000000000", 36004, "0", 0, 0)},
         {{"Label17", "5"}}},
        {"direction 0",
         {0, 1},
         {logLine(9, 0, 0, "000000000", 36004, "0", 0, 0), logLine(9, 1, 0, "000000000", 36005, "0", 0, 0)},
         {{"Label16", "1"}}},
        {"group 1 shows its weighted value",
         {152, 150},
         {logLine(9, 1, 0, "010000000", 36004, "0", 0, 0), logLine(9, 1, 0, "110000000", 36005, "0", 0, 0)},
         {{"Label18", "17"}}},
        {"F1 off",
         {152, 153},
         {logLine(9, 1, 0, "010000000", 36004, "0", 0, 0), logLine(9, 1, 0, "000000000", 36005, "0", 0, 0)},
         {{"Label18", "0"}}},
        {"group 2", {160}, {logLine(9, 1, 0, "000001000", 36004, "0", 0, 0)}, {{"Label19", "1"}}},
        {"F8 on and off",
         {166, 167},
         {logLine(9, 1, 0, "000000001", 36004, "0", 0, 0), logLine(9, 1, 0, "000000000", 36005, "0", 0, 0)},
         {{"Label19", "0"}}},
        {"an accessory reaches the log with the next record",
         {133, 106, 145, 153, 152},
         {logLine(9, 1, 6, "000000000", 36005, "0", 3, 1), logLine(9, 1, 6, "010000000", 36008, "0", 5, 0)},
         {}},
        {"a selector record, the same selector nothing, another one",
         {182, 182, 184},
         {logLine(9, 1, 0, "000000000", 36004, "0", 52, 0), logLine(9, 1, 0, "000000000", 36006, "0", 54, 0)},
         {}},
        {"a selector record carries the selector, not the accessory",
         {131, 181},
         {logLine(9, 1, 0, "000000000", 36005, "0", 51, 0)},
         {}},
        {"detector records: marker, kept, replaced",
         {211, 210, 212},
         {logLine(9, 1, 0, "000000000", 36004, "101", 0, 0), logLine(9, 1, 0, "000000000", 36005, "101", 0, 0),
          logLine(9, 1, 0, "000000000", 36006, "102", 0, 0)},
         {{"Label22", "0"}, {"Label23", "1"}, {"Label24", "0"}, {"Label25", "0"}}},
        {"a report before any detector turned 1 has an empty marker",
         {210},
         {logLine(9, 1, 0, "000000000", 36004, "", 0, 0)},
         {{"Label22", "0"}}},
        {"two detectors turning 1 at once: the last one marks",
         {213},
         {logLine(9, 1, 0, "000000000", 36004, "102", 0, 0)},
         {{"Label22", "1"}, {"Label23", "1"}}},
        {"a detector record carries no accessory",
         {134, 218},
         {logLine(9, 1, 0, "000000000", 36005, "104", 0, 0)},
         {{"Label25", "1"}}},
        {"detectors 5 to 8 are only shown",
         {235},
         {},
         {{"Label26", "1"}, {"Label27", "0"}, {"Label35", "1"}, {"Label36", "0"}}},
        {"codes without a meaning change nothing",
         {2, 120, 139, 149, 168, 185, 209, 250, 255},
         {},
         {{"Label4", "255"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string handset = "after open wait 2.5 send 9\n";
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            handset += "after open wait " + std::to_string(4 + i) + " send " + std::to_string(c.codes[i]) + "\n";
        }
        RecorderFixture f(handset);
        f.escapeAt(4.5 + c.codes.size());
        ASSERT_EQ(f.record(), "");
        Lines log = f.log();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], logLine(9, 1, 0, "000000000", 36002, "0", 0, 0));
        EXPECT_EQ(Lines(log.begin() + 3, log.end()), c.log);
        for (const auto& [label, text] : c.labels) EXPECT_EQ(f.captions[label], text) << label;
    }
}

TEST(HandsetRecorder, BytesThatCameTogetherAreLostButTheFirst)
{
    RecorderFixture f("after open wait 3 send 9\nafter open wait 4 send 105 106 152");
    f.escapeAt(6.0);
    ASSERT_EQ(f.record(), "");
    EXPECT_EQ(f.log().size(), 4u);
    EXPECT_EQ(f.log().back(), logLine(9, 1, 5, "000000000", 36004, "0", 0, 0));
    EXPECT_EQ(f.captions["Label4"], "105");
    EXPECT_EQ(f.history("Label3"), Lines({"0", "1", "0", "3", "0"}));
}

TEST(HandsetRecorder, StartsAfterTwoSecondsAndReplacesTheLogThenAndEndsOnEscape)
{
    RecorderFixture f("after open wait 1 send 12  # during the settle: read by the first pass");
    f.dir.write(kRecordingLogFile, "the previous recording\r\n");
    std::string logDuringSettle;
    f.clock.at(1.9, [&] { logDuringSettle = f.dir.read(kRecordingLogFile); });
    f.escapeAt(20.0);
    ASSERT_EQ(f.record(), "");

    EXPECT_EQ(f.ports.opened, std::vector<int>({4}));
    EXPECT_EQ(f.ports.closed, 1);
    EXPECT_EQ(logDuringSettle, "the previous recording\r\n");
    ASSERT_FALSE(f.ports.readTimes.empty());
    EXPECT_DOUBLE_EQ(f.ports.readTimes.front(), 2.0);
    EXPECT_EQ(f.log().front(), logLine(12, 1, 0, "000000000", 36002, "0", 0, 0));
    EXPECT_EQ(f.history("Label28"),
              Lines({"ouverture des port com ", "enregistrement du trajet", "fin de l'enregistrement"}));
    // The pass that sees ESC is the last.
    EXPECT_DOUBLE_EQ(f.ports.readTimes.back(), 20.0);
}

// The builder takes 1000 records: the recording warns at 900 and ends by
// itself at 1000, with a log the builder takes whole.
TEST(HandsetRecorder, WarnsAtNineHundredRecordsAndStopsAtAThousand)
{
    RecorderFixture f;
    // The first code writes three records, each speed code after it one.
    f.arriveAt(3.0, {105});
    for (int i = 0; i < 1100; ++i) f.arriveAt(3.1 + 0.1 * i, {static_cast<uint8_t>(i % 2 == 0 ? 106 : 105)});
    f.escapeAt(500.0);
    ASSERT_EQ(f.record(), "");

    EXPECT_EQ(f.log().size(), 1000u);
    EXPECT_EQ(f.ports.closed, 1);
    EXPECT_EQ(f.history("Label28"),
              Lines({"ouverture des port com ", "enregistrement du trajet",
                     "attention\u00A0: 900 enregistrements, l'enregistrement s'arrêtera de lui-même à 1000",
                     "fin de l'enregistrement\u00A0: 1000 enregistrements, le plus que «\u00A0Création du "
                     "trajet\u00A0» accepte"}));
    // Stopped at the byte that made the thousandth record, long before ESC.
    EXPECT_LT(f.clock.now(), 110.0);
    EXPECT_NO_THROW(draftRouteFromLog(f.dir.read(kRecordingLogFile)));
}

TEST(HandsetRecorder, PollsWithoutSpinningAndPassesAtOnceAfterAByte)
{
    RecorderFixture f("after open wait 5 send 9");
    f.escapeAt(12.0);
    ASSERT_EQ(f.record(), "");
    // Between passes it idles up to 20 ms: about 500 reads in 10 s, not millions.
    EXPECT_LE(f.ports.readTimes.size(), 10u / 0.02 + 5);
    EXPECT_GE(f.ports.readTimes.size(), 10u / 0.02 - 5);
    // The pass that took the byte at 5 s is followed at once.
    auto took = std::find(f.ports.readTimes.begin(), f.ports.readTimes.end(), 5.0);
    ASSERT_NE(took, f.ports.readTimes.end());
    ASSERT_NE(took + 1, f.ports.readTimes.end());
    EXPECT_DOUBLE_EQ(*(took + 1), 5.0);
}

TEST(HandsetRecorder, EachRecordIsInTheFileAsSoonAsWritten)
{
    RecorderFixture f("after open wait 3 send 9\nafter open wait 4 send 105");
    std::string atFive;
    f.clock.at(5.0, [&] { atFive = f.dir.read(kRecordingLogFile); });
    f.escapeAt(8.0);
    ASSERT_EQ(f.record(), "");
    const std::string first = logLine(9, 1, 0, "000000000", 36003, "0", 0, 0);
    EXPECT_EQ(atFive, first + first + first + logLine(9, 1, 5, "000000000", 36004, "0", 0, 0));
}

// Bytes every 0.3 s from 3 s to 6 s, one more at 8.5 s, ESC at 10 s. The
// flush is asked on the first pass a second or more after the last one when
// records were written since (an idle pass comes every 20 ms), and made once
// more at the end: the reading never waits on the disk.
TEST(HandsetRecorder, TheLogIsFlushedAtMostOnceASecondAndAtTheEnd)
{
    RecorderFixture f;
    uint8_t code = 100;
    std::vector<double> sent;
    for (int k = 0; k <= 10; ++k) sent.push_back(3.0 + 0.3 * k);
    sent.push_back(8.5);
    for (double t : sent) f.arriveAt(t, {code++});
    f.escapeAt(10.0);
    ASSERT_EQ(f.record(), "");

    const auto& flushes = f.flushes.flushes;
    const std::vector<std::pair<std::string, double>> expected = {{"soon", 3.0}, {"soon", 4.0}, {"soon", 5.0},
                                                                  {"soon", 6.0}, {"soon", 8.5}, {"now", 10.0}};
    ASSERT_EQ(flushes.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(flushes[k].kind, expected[k].first) << k;
        EXPECT_GE(flushes[k].time, expected[k].second - 1e-9) << k;
        EXPECT_LT(flushes[k].time, expected[k].second + 0.05) << k;
        // At most once a second, and each covers records written since the one before.
        if (k > 0 && k + 1 < expected.size()) {
            EXPECT_GE(flushes[k].time - flushes[k - 1].time, 1.0) << k;
            EXPECT_GT(flushes[k].bytes, flushes[k - 1].bytes) << k;
        }
    }
    // No record waits more than a second and a pass for its flush; the last covers the whole log.
    for (double t : sent) {
        EXPECT_TRUE(std::any_of(flushes.begin(), flushes.end(), [t](const auto& flush) {
            return flush.time >= t && flush.time <= t + 1.05;
        })) << t;
    }
    EXPECT_EQ(flushes.back().bytes, static_cast<long long>(f.dir.read(kRecordingLogFile).size()));
}

TEST(HandsetRecorder, EscapePressedBeforeTheStartStopsNothing)
{
    RecorderFixture f;
    f.escape.press();
    f.escapeAt(6.0);
    ASSERT_EQ(f.record(), "");
    EXPECT_DOUBLE_EQ(f.ports.readTimes.back(), 6.0);
}

TEST(HandsetRecorder, EveryRecordingStartsFromTheStartValues)
{
    RecorderFixture f;
    f.arriveAt(3.0, {9});
    f.arriveAt(4.0, {211});
    f.escapeAt(5.0);
    ASSERT_EQ(f.record(), "");
    f.arriveAt(8.0, {7});
    f.arriveAt(9.0, {210});
    f.escapeAt(10.0);
    ASSERT_EQ(f.record(), "");
    // The latch is open again, and the marker is empty again.
    const std::string first = logLine(7, 1, 0, "000000000", 36008, "0", 0, 0);
    EXPECT_EQ(f.log(), Lines({first, first, first, logLine(7, 1, 0, "000000000", 36009, "", 0, 0)}));
}

TEST(HandsetRecorderFailures, PortThatCannotOpenLeavesTheLogAsItWas)
{
    RecorderFixture f;
    f.dir.write(kRecordingLogFile, "kept\r\n");
    f.ports.openError = "Le port COM4 (/dev/ttyS3) est introuvable.";
    EXPECT_EQ(f.record(), "Le port COM4 (/dev/ttyS3) est introuvable.");
    EXPECT_EQ(f.dir.read(kRecordingLogFile), "kept\r\n");
    // Nothing is left in progress: the next recording starts.
    f.ports.openError = nullptr;
    f.escapeAt(3.0);
    EXPECT_EQ(f.record(), "");
}

TEST(HandsetRecorderFailures, LogThatCannotBeWrittenClosesThePort)
{
    RecorderFixture f;
    std::filesystem::create_directory(f.dir.path() / kRecordingLogFile);
    const std::string error = f.record();
    EXPECT_NE(error.find("«\u00A0temp.txt\u00A0» ne peut pas être écrit"), std::string::npos) << error;
    EXPECT_EQ(f.ports.closed, 1);
    EXPECT_TRUE(f.ports.readTimes.empty());
}

#ifndef _WIN32
// A FIFO of the log's name would hold the recording until something read it:
// it is refused at once, and left as it is.
TEST(HandsetRecorderFailures, ALogThatIsAFifoIsRefusedWithoutWaiting)
{
    RecorderFixture f;
    ASSERT_EQ(::mkfifo((f.dir.path() / kRecordingLogFile).c_str(), 0644), 0);
    EXPECT_EQ(f.record(),
              "Le journal d'enregistrement «\u00A0temp.txt\u00A0» ne peut pas être écrit (ouverture\u00A0: "
              "c'est un tube nommé (FIFO), pas un fichier)\u00A0: l'enregistrement s'arrête, le port est "
              "fermé.");
    EXPECT_EQ(f.ports.closed, 1);
    EXPECT_TRUE(std::filesystem::is_fifo(f.dir.path() / kRecordingLogFile));
}
#endif

TEST(HandsetRecorderFailures, AFlushThatFailsStopsTheRecordingAndClosesThePort)
{
    RecorderFixture f("after open wait 3 send 9");
    f.flushes.error = EIO;
    const std::string error = f.record();
    EXPECT_EQ(error,
              "Le journal d'enregistrement «\u00A0temp.txt\u00A0» ne peut pas être écrit (écriture\u00A0: erreur "
              "d'entrée-sortie du disque ou de l'appareil)\u00A0: l'enregistrement s'arrête, le port est fermé.");
    EXPECT_EQ(f.ports.closed, 1);
    EXPECT_EQ(f.log().size(), 3u);
}

TEST(HandsetRecorderFailures, PortGoneKeepsEveryRecordWrittenBefore)
{
    RecorderFixture f("after open wait 3 send 9\nafter open wait 4 send 105");
    f.ports.beforeRead = [&f] {
        if (f.clock.now() >= 6.0) throw UserError("Le port COM4 a disparu.");
    };
    EXPECT_EQ(f.record(), "Le port COM4 a disparu.");
    EXPECT_EQ(f.ports.closed, 1);
    EXPECT_EQ(f.log().size(), 4u);
    EXPECT_EQ(f.log().back(), logLine(9, 1, 5, "000000000", 36004, "0", 0, 0));
}

TEST(HandsetRecorderFailures, ALineThatHangsUpEndsTheRecordingWithinASecondKeepingItsRecords)
{
    const std::string lost = frenchSpacing(lineLostMessage("COM4 (station simulée)", kLineHungUp));
    struct Case {
        const char* during;
        double hangUp;
        std::size_t records;  // in temp.txt, "before" for a file left as it was
    };
    for (const Case& c : {Case{"the settle", 1.0, 1}, Case{"the recording", 30.0, 4}}) {
        SCOPED_TRACE(c.during);
        RecorderFixture f("after open wait 3 send 9\nafter open wait 4 send 105");
        f.dir.write(kRecordingLogFile, "before\r\n");
        f.station.hangUpAt(c.hangUp);
        EXPECT_EQ(f.record(), lost);
        EXPECT_LE(f.clock.now(), c.hangUp + 1.0);
        EXPECT_EQ(f.log().size(), c.records);
        EXPECT_EQ(f.ports.closed, 1);
        // The read that found the line dead was the last: no pass spins on it.
        EXPECT_LE(
            std::count_if(f.ports.readTimes.begin(), f.ports.readTimes.end(), [&](double t) { return t >= c.hangUp; }),
            1);
    }
}

// A recording holds the layout folder from before its port opens to its end;
// one that finds the folder held opens no port and leaves temp.txt as it was.
TEST(HandsetRecorderFailures, TheRecordingHoldsTheLayoutFolderToItsEnd)
{
    RecorderFixture f;
    LayoutLockWaits waits(f.clock, f.clock);
    bool heldDuring = false;
    f.clock.at(3.0, [&] { heldDuring = LockFile::tryTake(kLayoutLockFile, "essai").busy; });
    f.escapeAt(4.0);
    ASSERT_EQ(f.record(), "");
    EXPECT_TRUE(heldDuring);
    const std::string log = f.dir.read(kRecordingLogFile);

    LockFile::Attempt other = LockFile::tryTake(kLayoutLockFile, "ferovia build");
    ASSERT_TRUE(other.lock);
    EXPECT_NE(f.record().find("est occupé\u00A0: «\u00A0ferovia build\u00A0»"), std::string::npos);
    EXPECT_EQ(f.ports.opened, std::vector<int>({4}));
    EXPECT_EQ(f.dir.read(kRecordingLogFile), log);
}

TEST(HandsetRecorderFailures, ASecondRecordingOrARunMeanwhileIsRefusedBothWays)
{
    RecorderFixture f;
    std::string secondRecording;
    std::string run;
    f.clock.at(3.0, [&] {
        RecorderFixture other;
        secondRecording = other.record();
        RecordingSound sound(f.clock);
        RunEnvironment runEnv{f.clock, f.clock, f.captions, sound, f.escape, f.env.openPort};
        try {
            ItineraryRun(5, runEnv);
        } catch (const UserError& e) {
            run = e.what();
        }
    });
    f.escapeAt(4.0);
    ASSERT_EQ(f.record(), "");
    EXPECT_EQ(secondRecording, "Un enregistrement de trajet est déjà en cours\u00A0: arrêtez-le avec ESC.");
    EXPECT_EQ(run,
              "Un enregistrement de trajet est en cours\u00A0: arrêtez-le avec ESC avant d'exécuter les itinéraires.");
    EXPECT_EQ(f.ports.opened, std::vector<int>({4}));  // neither opened a port

    // A recording started while a run settles is refused.
    f.dir.write("temp/seul.txt", "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    f.dir.write("trajet01.txt", "seul\r\n");
    f.dir.write("f1.txt", "1\r\n");
    RecordingSound sound(f.clock);
    RunEnvironment runEnv{f.clock, f.clock, f.captions, sound, f.escape, f.env.openPort};
    std::string duringRun;
    f.clock.at(f.clock.now() + 1.0, [&] {
        RecorderFixture other;
        duringRun = other.record();
    });
    EXPECT_EQ(ItineraryRun(5, runEnv), RunEnd::Completed);
    EXPECT_EQ(duringRun,
              "Un itinéraire est en cours d'exécution\u00A0: arrêtez-le avec ESC avant d'enregistrer un trajet.");
    // And once it has ended, a recording starts.
    f.escapeAt(f.clock.now() + 3.0);
    EXPECT_EQ(f.record(), "");
}

}  // namespace
}  // namespace ferovia::test
