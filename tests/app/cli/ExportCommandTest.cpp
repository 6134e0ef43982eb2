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

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome runFerovia(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "ferovia");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = runCommandLine(static_cast<int>(arguments.size()), argv.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    return {status, out, ::testing::internal::GetCapturedStderr()};
}

// The program's folder for the workbooks, the layout folder for the DraftRoute.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(program());
        std::filesystem::create_directories(layout());
        setenv("FEROVIA_PROGRAM_DIR", program().c_str(), 1);
        // Two steps of 4 s for locomotive 3, the second one switching accessory 1.
        TextRecordWriter w;
        for (int step = 1; step <= 2; ++step) {
            const int fields[16] = {3, 1, step * 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, step - 1, 0, 0};
            for (int field : fields) w.integer(field);
            w.endRecord();
        }
        std::ofstream(layout() / "trajettemp1.txt", std::ios::binary) << w.text();
    }
    void TearDown() override { unsetenv("FEROVIA_PROGRAM_DIR"); }

    std::filesystem::path program() const { return dir_.path() / "programme"; }
    std::filesystem::path layout() const { return dir_.path() / "réseau"; }

    test::TempWorkingDir dir_;
};

TEST_F(ExportCommand, PrintsTheCaptionsAndFillsTheWorkbook)
{
    const auto workbook = test::copyTestWorkbook(program(), "trajet 20.xls");
    const std::string original = test::fileBytes(workbook);
    Outcome r = runFerovia({"-C", layout().string(), "export", "--workbook", "20", "--sheet", "2", "--loop"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Label28: Transfert en cours\n"
              "Label4: trajet 20.xls\n"
              "Label11: 0\n"
              "Label28: Transfert dans Excel réussi\n");
    EXPECT_EQ(r.err, "");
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
        // No workbook in the program's folder: nothing is started.
        {{"export", "--workbook", "20", "--sheet", "1"}, 1, "ferovia : Le classeur «\u00A0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        std::vector<std::string> arguments = {"-C", layout().string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Outcome r = runFerovia(arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_THAT(r.err, HasSubstr(c.error));
    }
    EXPECT_THAT(test::officeProcessesLeft(), IsEmpty());
}

}  // namespace
}  // namespace ferovia
