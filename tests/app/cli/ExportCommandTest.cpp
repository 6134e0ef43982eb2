// `ferovia export`: options, captions printed as they change, errors in French.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "OfficeTestSupport.h"
#include "TestSupport.h"
#include "app/cli/CommandLine.h"
#include "base/TextRecord.h"

namespace ferovia {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Exit status and everything the run printed to standard output and standard error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Takes the arguments by value so that the strings outlive the call and `data()` gives writable
// `char*` for argv.
Outcome runFerovia(std::vector<std::string> arguments)
{
    // The program name goes first as argv[0], so argc counts it.
    arguments.insert(arguments.begin(), "ferovia");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    // argv is null-terminated, but argc is taken from `arguments.size()`, so the terminator is not
    // counted.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = runCommandLine(static_cast<int>(arguments.size()), argv.data());
    // Both captures start before the call, so whatever the command prints while it runs is caught.
    std::string out = ::testing::internal::GetCapturedStdout();
    return {status, out, ::testing::internal::GetCapturedStderr()};
}

// The layout folder for the DraftRoute and the workbooks; FEROVIA_PROGRAM_DIR
// unset, so that the workbooks are looked for in the layout folder.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(program());
        std::filesystem::create_directories(layout());
        unsetenv("FEROVIA_PROGRAM_DIR");
        // Two steps of 4 s for locomotive 3, the second one switching accessory 1.
        TextRecordWriter w;
        for (int step = 1; step <= 2; ++step) {
            // Traced, step 1 gives {3,1,9,0,…,4,0,0,0} and step 2 gives {3,1,18,0,…,4,1,0,0}: the
            // third field is `step * 9`, and the fourteenth is 0, then 1.
            const int fields[16] = {3, 1, step * 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, step - 1, 0, 0};
            for (int field : fields) w.integer(field);
            w.endRecord();
        }
        // Binary mode writes the writer's text unchanged, with no line-ending translation.
        std::ofstream(layout() / "trajettemp1.txt", std::ios::binary) << w.text();
    }
    // RefusesBadArgumentsAndReportsErrors sets FEROVIA_PROGRAM_DIR, so it is cleared here to keep
    // it from reaching later tests.
    void TearDown() override { unsetenv("FEROVIA_PROGRAM_DIR"); }

    std::filesystem::path program() const { return dir_.path() / "programme"; }
    std::filesystem::path layout() const { return dir_.path() / "réseau"; }

    test::TempWorkingDir dir_;
};

TEST_F(ExportCommand, PrintsTheCaptionsAndFillsTheWorkbook)
{
    // The original bytes are kept so the check after the run can see that the workbook was
    // rewritten in place.
    const auto workbook = test::copyTestWorkbook(layout(), "trajet 20.xls");
    const std::string original = test::fileBytes(workbook);
    Outcome r = runFerovia({"-C", layout().string(), "export", "--workbook", "20", "--sheet", "2", "--loop"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Label28: Transfert en cours\n"
              "Label4: trajet 20.xls\n"
              "Label11: 0\n"
              "Label28: Transfert dans Excel réussi\n");
    EXPECT_EQ(r.err, "");
    // This only checks that the bytes changed, not what was written.
    EXPECT_FALSE(test::fileBytes(workbook) == original) << "the workbook did not change";
    EXPECT_THAT(test::officeProcessesLeft(), IsEmpty());
}

TEST_F(ExportCommand, RefusesBadArgumentsAndReportsErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* error;
    };
    // Missing or unknown options end with status 2, while values that cannot be read or fall out
    // of range end with status 1.
    const Case cases[] = {
        {{"export", "--sheet", "1"}, 2, "indiquez le numéro du classeur"},
        {{"export", "--workbook", "20"}, 2, "indiquez le numéro du classeur"},
        {{"export", "--workbook", "20", "--sheet", "1", "--fast"},
         2,
         "option inconnue ou incomplète «\u00A0--fast\u00A0»"},
        {{"export", "--workbook"}, 2, "option inconnue ou incomplète «\u00A0--workbook\u00A0»"},
        {{"export", "--workbook", "vingt", "--sheet", "1"},
         1,
         "Option --workbook\u00A0: «\u00A0vingt\u00A0» n'est pas un nombre"},
        {{"export", "--workbook", "20", "--sheet", "70000"}, 1, "Option --sheet\u00A0: 70000 doit être compris entre"},
    };
    for (const Case& c : cases) {
        // The last argument names the failing case in the trace.
        SCOPED_TRACE(c.arguments.back());
        std::vector<std::string> arguments = {"-C", layout().string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Outcome r = runFerovia(arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_THAT(r.err, HasSubstr(c.error));
    }

    // No workbook in the layout folder, then one there but FEROVIA_PROGRAM_DIR
    // naming another folder, which wins: refused before LibreOffice starts,
    // naming the workbook where it was looked for.
    auto missing = [](const std::filesystem::path& folder) {
        // The whole expected standard error, with non-breaking spaces inside the French quotes and
        // before the colon.
        return "ferovia : Le classeur «\u00A0" + (folder / "trajet 20.xls").string() +
               "\u00A0» est introuvable\u00A0: le transfert ne crée pas de classeur, il remplit un classeur existant "
               "de ce dossier.\n";
    };
    const std::vector<std::string> arguments = {"-C", layout().string(), "export", "--workbook", "20", "--sheet", "1"};
    Outcome r = runFerovia(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, missing(layout()));
    test::copyTestWorkbook(layout(), "trajet 20.xls");
    // The program folder exists from SetUp but holds no workbook, so the copy just made in the
    // layout folder is not found.
    setenv("FEROVIA_PROGRAM_DIR", program().c_str(), 1);
    r = runFerovia(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, missing(program()));
    // The refusals come before any office process starts, so none is left running.
    EXPECT_THAT(test::officeProcessesLeft(), IsEmpty());
}

}  // namespace
}  // namespace ferovia
