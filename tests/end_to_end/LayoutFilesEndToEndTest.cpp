// The layout's files as a user may leave them: written on a Windows PC (a
// byte-order mark, the Windows-1252 code page, UTF-16), or replaced by a FIFO
// that nothing writes into. Each command reads them as `ferovia` does, in a
// child process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FeroviaCommand.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace ferovia::test;

namespace {

const std::string kStop = "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";

}  // namespace

TEST(LayoutFiles, FilesFromWindowsReadWithTheirAccentsAndUtf16IsRefused)
{
    TempWorkingDir dir;
    const fs::path layout = dir.path() / "layout";
    // Notepad's UTF-8, with its byte-order mark, and a name with terminal controls.
    dir.write("layout/liste.txt", "\xEF\xBB\xBF\"Gare\x1B]0;x\x07\"\r\n\"Dépôt\"\r\n");
    // The ANSI code page of a French Windows: "dépôt" is d\xE9p\xF4t.
    dir.write("layout/trajet02.txt", "\"d\xE9p\xF4t\"\r\n");
    dir.write("layout/temp/dépôt.txt", "5,1,4,0,0,0,0,0,0,0,0,0,2,0,0,0\r\n" + kStop + kStop);
    dir.write("layout/trajet01.txt", "\"dépôt\"\r\n");
    dir.write("layout/f1.txt", "2\r\n");
    // "Unicode" in Notepad: UTF-16 with its byte-order mark.
    dir.write("layout/trajet03.txt", std::string("\xFF\xFE\"\0d\0\xE9\0p\0\xF4\0t\0\"\0\r\0\n\0", 20));

    Outcome shown = runFerovia(layout, {"itinerary", "show", "1"});
    EXPECT_EQ(shown.status, 0) << shown.errors;
    EXPECT_EQ(shown.output, "1. Gare\\x1B]0;x\\x07 : dépôt\n");
    Outcome second = runFerovia(layout, {"itinerary", "show", "2"});
    EXPECT_EQ(second.status, 0) << second.errors;
    EXPECT_EQ(second.output, "2. Dépôt : dépôt\n");

    // The run finds temp/dépôt.txt from the name in Windows-1252.
    Outcome simulated = runFerovia(layout, {"simulate"});
    EXPECT_EQ(simulated.status, 0) << simulated.errors;
    EXPECT_NE(simulated.output.find("Durée simulée"), std::string::npos) << simulated.output;

    Outcome utf16 = runFerovia(layout, {"itinerary", "show", "3"});
    EXPECT_EQ(utf16.status, 1);
    EXPECT_EQ(utf16.output, "");
    EXPECT_EQ(utf16.output.find('\0'), std::string::npos);
    EXPECT_EQ(utf16.errors,
              "ferovia : Le fichier «\u00A0trajet03.txt\u00A0» est écrit en UTF-16\u00A0: FEROVIA lit les fichiers en "
              "UTF-8 ou en Windows-1252 (ANSI)\u00A0; enregistrez-le dans l'un de ces codages.\n");
}

// Every data file a command reads, made a FIFO that nothing writes into: each
// command ends at once with the reason, where it used to wait for ever.
TEST(LayoutFiles, AFifoForADataFileIsRefusedAtOnce)
{
    struct Case {
        const char* file;
        std::vector<std::string> command;
        const char* message;
    };
    const std::string fifo = "(c'est un tube nommé (FIFO), pas un fichier)";
    const Case cases[] = {
        {"liste.txt", {"itinerary", "show", "1"}, "«\u00A0liste.txt\u00A0» ne peut pas être lu "},
        {"trajet01.txt", {"itinerary", "show", "1"}, "«\u00A0trajet01.txt\u00A0» ne peut pas être lu "},
        {"f1.txt", {"simulate"}, "«\u00A0f1.txt\u00A0» ne peut pas être lu "},
        {"temp/nord.txt", {"route", "check", "nord"}, "«\u00A0temp/nord.txt\u00A0» ne peut pas être lu "},
        {"trajettemp1.txt", {"route", "save", "sud"}, "«\u00A0trajettemp1.txt\u00A0» ne peut pas être lu "},
        {"temp.txt", {"build"}, "«\u00A0temp.txt\u00A0» ne peut pas être lu "},
        {"portcomarduino.txt", {"run"}, "«\u00A0portcomarduino.txt\u00A0» ne peut pas être lu "},
        {"portcomb.txt", {"record"}, "«\u00A0portcomb.txt\u00A0» ne peut pas être lu "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempWorkingDir dir;
        const fs::path layout = dir.path() / "layout";
        dir.write("layout/liste.txt", "\"Gare\"\r\n");
        dir.write("layout/trajet01.txt", "\"nord\"\r\n");
        dir.write("layout/f1.txt", "1\r\n");
        dir.write("layout/temp/nord.txt", kStop + kStop);
        dir.write("layout/trajettemp1.txt", kStop + kStop);
        dir.write("layout/temp.txt", "3,1,0,0,0,0,0,0,0,0,0,0,36000,0,0,0\r\n");
        fs::remove(layout / c.file);
        ASSERT_EQ(::mkfifo((layout / c.file).c_str(), 0644), 0);

        Outcome outcome = runFerovia(layout, c.command);
        ASSERT_TRUE(outcome.status.has_value()) << "the command waits on the FIFO";
        EXPECT_EQ(outcome.status, 1) << outcome.errors;
        EXPECT_NE(outcome.errors.find(c.message + fifo), std::string::npos) << outcome.errors;
        EXPECT_TRUE(fs::is_fifo(layout / c.file)) << "the FIFO was replaced";
    }
}
