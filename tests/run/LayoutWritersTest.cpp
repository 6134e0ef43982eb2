// Every writer of the layout's files in run/ takes the folder's lock: while
// another writer holds it, each waits 2 s, then is refused with nothing
// written. The other writer is a lock of the test's own on the lock file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "TestSupport.h"
#include "base/LayoutLock.h"
#include "base/LockFile.h"
#include "base/VirtualClock.h"
#include "run/ItineraryFiles.h"
#include "run/ItinerarySelection.h"
#include "run/RouteModel.h"
#include "run/Settings.h"

using namespace ferovia;
namespace fs = std::filesystem;

namespace {

// One valid stop record, address 3, speed 0, duration 5. The files below are valid, so the refusal
// looked for comes from the lock.
const std::string kStop = "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";

// Every file under the working folder with its content.
std::map<std::string, std::string> snapshot(const test::TempWorkingDir& dir)
{
    // Keys are generic_string paths, so the same file gives the same key on every platform and two
    // snapshots compare equal.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file()) {
            const fs::path relative = fs::relative(entry.path(), dir.path());
            files[relative.generic_string()] = dir.read(relative);
        }
    }
    return files;
}

}  // namespace

TEST(LayoutWriters, EachIsRefusedWhileAnotherWriterHoldsTheFolder)
{
    test::TempWorkingDir dir;
    dir.write("temp/nord.txt", kStop + kStop);
    dir.write("f1.txt", "2\r\n");
    dir.write("liste.txt", "\"Gare\"\r\n");
    dir.write("config.txt", "1,2\r\n");
    VirtualClock clock(0.0);
    // The lock waits run on the virtual clock, so the patience passes without real time and can be
    // checked exactly.
    LayoutLockWaits waits(clock, clock);
    // A two-step draft for the two saveAs writers, one to a new route and one that replaces nord.
    RouteModel draft = RouteModel::fromText(kStop + kStop, "trajettemp1.txt");
    const std::map<std::string, std::function<void()>> writers = {
        {"startNewSelection", [] { startNewSelection(); }},
        {"appendToSelection", [] { appendToSelection(3); }},
        {"saveSelection", [] { saveSelection(); }},
        {"writeStationPortNumber", [] { writeStationPortNumber(4); }},
        {"writeRecordingPortNumber", [] { writeRecordingPortNumber(5); }},
        {"WriteInterfaceSettings",
         [] {
             WriteInterfaceSettings({StationKind::SPROG, FeedbackKind::HSI_88});
         }},
        {"chooseStationKind", [] { chooseStationKind(StationKind::LENZ_LI101F); }},
        {"chooseFeedbackKind", [] { chooseFeedbackKind(FeedbackKind::VM110); }},
        {"saveItinerary", [] { saveItinerary(2, {"nord"}, std::nullopt); }},
        {"saveItinerary with a name", [] { saveItinerary(2, {"nord"}, "Pont"); }},
        {"saveAs a new route", [&] { draft.saveAs("sud", ExistingRoute::refuse); }},
        {"saveAs replacing", [&] { draft.saveAs("nord", ExistingRoute::replace); }},
    };

    // The test itself holds the folder's lock under the label "ferovia build", which each refusal
    // message must name.
    LockFile::Attempt other = LockFile::tryTake(kLayoutLockFile, "ferovia build");
    ASSERT_TRUE(other.lock);
    // Taken once, after the lock file exists, so every writer is compared against the same state.
    const auto before = snapshot(dir);
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const double start = clock.now();
        EXPECT_NE(test::messageOf(write).find("est occupé\u00A0: «\u00A0ferovia build\u00A0» (processus "),
                  std::string::npos);
        // Each writer waits exactly kLayoutLockPatience on the virtual clock before it gives up.
        EXPECT_DOUBLE_EQ(clock.now(), start + kLayoutLockPatience);
        EXPECT_EQ(snapshot(dir), before);
    }
}
