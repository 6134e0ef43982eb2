// A whole recording as users make it: the simulated station plays the handset
// over a pseudo-terminal into `ferovia record`, ESC ends it, `ferovia build`
// makes the route steps. Real time is only waited on, with generous limits;
// the seconds between the records depend on it and are not compared.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

#include "ChildProcess.h"
#include "TestSupport.h"

using namespace ferovia::test;
using namespace std::chrono_literals;

namespace {

// The lines of a data file, each split into its fields.
std::vector<std::vector<std::string>> recordsOf(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::istringstream f(line);
        for (std::string field; std::getline(f, field, ',');) fields.push_back(field);
        if (!line.empty() && line.back() == ',') fields.push_back("");
        records.push_back(fields);
    }
    return records;
}

// The fields of a record with the one at index masked as "*".
std::string masked(std::vector<std::string> fields, std::size_t index)
{
    if (index < fields.size()) fields[index] = "*";
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : ",") + f;
    return line;
}

}  // namespace

TEST(RecordEndToEnd, AHandsetSessionBecomesRouteSteps)
{
    TempWorkingDir dir;
    dir.write("layout/temp.txt", "the previous recording\r\n");
    // Two seconds apart, so that each code gets a second of its own.
    dir.write("handset.txt",
              "after open wait 3 send 7\n"     // address 7: drive, group 1 and group 2 records
              "after open wait 5 send 105\n"   // speed 5
              "after open wait 7 send 133\n"   // accessory 3 to position 1: no record
              "after open wait 9 send 152\n"   // F1 on: carries accessory 3, 1
              "after open wait 11 send 212\n"  // detector 2 occupied: marker 102
    );
    std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", (dir.path() / "config").string()}};

    ChildProcess station({FEROVIA_BINARY, "station-sim", "--com", "8", "--script", "handset.txt"}, env, dir.path(),
                         "station");
    ASSERT_TRUE(waitForPath(dir.path() / "config/ferovia/ports/COM8", 60s)) << station.errors();

    ChildProcess record({FEROVIA_BINARY, "-C", "layout", "record", "--port", "8"}, env, dir.path(), "record");
    const bool allCame = record.waitForLine("Label4: 212", 60s).has_value();
    record.writeInput("\x1b");
    std::optional<int> recorded = record.waitFor(30s);
    station.signal(SIGINT);
    station.waitFor(10s);
    ASSERT_TRUE(allCame) << record.output() << record.errors() << station.output();
    ASSERT_EQ(recorded, 0) << record.errors();
    EXPECT_NE(record.output().find("Label28: fin de l'enregistrement"), std::string::npos);
    EXPECT_EQ(dir.read("layout/portcomb.txt"), "8\r\n");

    // The log, its times masked.
    std::vector<std::string> log;
    for (const auto& r : recordsOf(dir.read("layout/temp.txt"))) log.push_back(masked(r, 12));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "7,1,0,0,0,0,0,0,0,0,0,0,*,0,0,0",
                       "7,1,0,0,0,0,0,0,0,0,0,0,*,0,0,0",
                       "7,1,0,0,0,0,0,0,0,0,0,0,*,0,0,0",
                       "7,1,5,0,0,0,0,0,0,0,0,0,*,0,0,0",
                       "7,1,5,0,1,0,0,0,0,0,0,0,*,0,3,1",
                       "7,1,5,0,1,0,0,0,0,0,0,0,*,102,0,0",
                   }));

    ChildProcess build({FEROVIA_BINARY, "-C", "layout", "build"}, env, dir.path(), "build");
    ASSERT_EQ(build.waitFor(30s), 0) << build.errors();
    EXPECT_EQ(build.output(), "Label28: création du trajet\nLabel28: fin de la création du trajet\n");

    // The three records of the first byte share one second: the last of them
    // is the first step. The record before the detector report waits for it.
    const auto steps = recordsOf(dir.read("layout/trajettemp1.txt"));
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < steps.size(); ++i) lines.push_back(masked(steps[i], i < 2 ? 12 : 99));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "7,1,0,0,0,0,0,0,0,0,0,0,*,0,0,0",
                         "7,1,5,0,0,0,0,0,0,0,0,0,*,0,0,0",
                         "7,1,5,0,1,0,0,0,0,0,0,0,102,3,1,0",
                         "7,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0",
                         "7,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0",
                     }));
    for (std::size_t i = 0; i < 2 && i < steps.size(); ++i) EXPECT_GT(std::stoi(steps[i][12]), 0);
}
