// The transfer of the DraftRoute into route workbooks, against the real
// LibreOffice; what is saved is read back by LibreOffice's CSV converter.
#include "record/WorkbookExport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "OfficeTestSupport.h"
#include "TestSupport.h"
#include "base/Errors.h"
#include "base/TextRecord.h"
#include "record/LayoutWorkbook.h"
#include "run/RouteFiles.h"

namespace ferovia {
namespace {

using test::copyTestWorkbook;
using test::fileBytes;
using test::officeProcessesLeft;
using test::privateProfilesLeft;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Step i of a test route (i up to 99), within the station's ranges that the
// route loader holds it to: the fields that take many values differ from step
// to step and from one another, and each 0-or-1 field follows a pattern of its
// own over three steps, so that a shifted row or column shows.
std::vector<int> stepFields(int i)
{
    auto bit = [i](int column) { return (i + column) % 3 == 0 ? 1 : 0; };
    return {1 + i % 99,       // Address
            bit(0),           // Direction
            i % 20,           // Speed
            bit(1),           // F0
            1 - bit(1),       // F1
            bit(2),           // F2
            1 - bit(2),       // F3
            (i / 2) % 2,      // F4
            1 - (i / 2) % 2,  // F5
            (i / 3) % 2,      // F6
            1 - (i / 3) % 2,  // F7
            (i / 5) % 2,      // F8
            10 + i % 90,      // DurationCode
            800 + i,          // AccessoryNumber
            1 - bit(0),       // AccessoryPosition
            i * 100 + 15};    // SoundNumber
}

std::string joined(const std::vector<int>& fields)
{
    std::string s;
    for (std::size_t k = 0; k < fields.size(); ++k) s += (k ? "," : "") + std::to_string(fields[k]);
    return s;
}

void writeDraftRoute(int steps)
{
    TextRecordWriter w;
    for (int i = 1; i <= steps; ++i) {
        for (int v : stepFields(i)) w.integer(v);
        w.endRecord();
    }
    std::ofstream("trajettemp1.txt", std::ios::binary) << w.text();
}

std::string stopRow(int address)
{
    return std::to_string(address) + ",1,0,0,0,0,0,0,0,0,0,0,5,0,0,0";
}

// A row of Trajet1 as the test workbook holds it.
std::string oldRow(int row)
{
    std::string s = std::to_string(900 + row);
    for (int k = 2; k <= 16; ++k) s += "," + std::to_string(row);
    return s;
}

TEST(WorkbookExport, NamesTheWorkbookWithTheSignPosition)
{
    const std::pair<int16_t, const char*> cases[] = {{20, "trajet 20.xls"},
                                                     {0, "trajet 0.xls"},
                                                     {-3, "trajet-3.xls"},
                                                     {32767, "trajet 32767.xls"},
                                                     {-32768, "trajet-32768.xls"}};
    for (auto [number, name] : cases) EXPECT_EQ(routeWorkbookName(number), name);
}

// Every case exports into its own copy of the test workbook; all of them are
// then read back in one run of the converter.
TEST(WorkbookExport, WritesTheRouteIntoTheWorksheet)
{
    struct Case {
        const char* label;
        WorkbookExportRequest request;
        int steps;
        const char* sheetName;
        int present;        // rows already there that an append follows
        std::string after;  // the row below the added stop step, as it must stay
    };
    const Case cases[] = {
        {"new route on sheet 1 overwrites rows 6 to 16, row 17 stays",
         {20, 1, false, false},
         10,
         "Trajet1",
         0,
         oldRow(17)},
        {"looping route on sheet 2: \"oui\", 200 on the last step, 5 on the stop",
         {-3, 2, true, false},
         3,
         "Trajet2",
         0,
         ",,,,,,,,,,,,,,,"},
        {"append after rows 6 to 12: row 13 holds 0 and ends the count",
         {7, 1, false, true},
         1,
         "Trajet1",
         7,
         oldRow(15)},
        {"append 99 steps after 100 rows, looping", {8, 4, true, true}, 99, "Cent", 100, ",,,,,,,,,,,,,,,"},
    };

    test::TempWorkingDir dir;
    const auto program = dir.path() / "programme";
    std::vector<std::filesystem::path> workbooks;
    std::vector<test::CaptionLog> captions(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        workbooks.push_back(copyTestWorkbook(program, routeWorkbookName(c.request.workbookNumber)));
        writeDraftRoute(c.steps);
        ASSERT_NO_THROW(exportDraftRoute(c.request, captions[i], program));
        EXPECT_THAT(officeProcessesLeft(), IsEmpty());
    }
    EXPECT_THAT(privateProfilesLeft(), IsEmpty());

    const auto sheets = test::readBackSheets(workbooks);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        const std::string name = routeWorkbookName(c.request.workbookNumber);
        EXPECT_EQ(captions[i].changes().front(), "Label28: Transfert en cours");
        EXPECT_EQ(captions[i]["Label4"], name);
        EXPECT_EQ(captions[i]["Label11"], std::to_string(c.present));
        EXPECT_EQ(captions[i]["Label28"], "Transfert dans Excel réussi");

        const std::string stem = std::filesystem::path(name).stem().string();
        ASSERT_TRUE(sheets.count(stem + "-" + c.sheetName)) << stem;
        const test::SheetText& sheet = sheets.at(stem + "-" + c.sheetName);
        EXPECT_EQ(sheet.cell(3, 2), c.request.sheetIndex > 1 ? "oui" : "non");
        EXPECT_EQ(sheet.cell(1, 1), "Adresse");

        const int first = 6 + c.present;
        for (int j = 1; j <= c.steps; ++j) {
            std::vector<int> fields = stepFields(j);
            if (c.request.loop && j == c.steps) fields[12] = 200;
            EXPECT_EQ(sheet.stepRow(first + j - 1), joined(fields)) << "row " << first + j - 1;
        }
        EXPECT_EQ(sheet.stepRow(first + c.steps), stopRow(stepFields(c.steps)[0]));
        EXPECT_EQ(sheet.stepRow(first + c.steps + 1), c.after);
        if (c.present > 0 && std::string(c.sheetName) == "Trajet1") {
            for (int row = 6; row < first; ++row) EXPECT_EQ(sheet.stepRow(row), oldRow(row));
        }
        // The workbook's own formulas and its other worksheets are kept.
        EXPECT_EQ(sheets.at(stem + "-Trajet1").cell(1, 2), "=SUM(A6:A200)");
        EXPECT_EQ(sheets.at(stem + "-Trajet2").cell(1, 2), "=COUNT(A6:A200)");
        if (c.request.sheetIndex != 1) {
            EXPECT_EQ(sheets.at(stem + "-Trajet1").cell(3, 2), "non");
            EXPECT_EQ(sheets.at(stem + "-Trajet1").stepRow(6), oldRow(6));
        }
    }
}

TEST(WorkbookExport, RefusesWithAMessageAndWritesNothing)
{
    struct Case {
        const char* label;
        WorkbookExportRequest request;
        std::function<void(test::TempWorkingDir&)> draft;
        const char* message;
        bool workbookThere = true;
        std::filesystem::path office = OfficeOptions::defaultOfficeProgram();
    };
    auto steps = [](int n) { return [n](test::TempWorkingDir&) { writeDraftRoute(n); }; };
    auto text = [](const char* content) {
        return [content](test::TempWorkingDir& d) { d.write("trajettemp1.txt", content); };
    };
    auto none = [](test::TempWorkingDir&) {};
    const Case cases[] = {
        {"workbook missing",
         {20, 1, false, false},
         steps(2),
         "est introuvable\u00A0: le transfert ne crée pas de classeur",
         false},
        {"DraftRoute missing", {20, 1, false, false}, none, "«\u00A0trajettemp1.txt\u00A0» est introuvable"},
        {"DraftRoute empty", {20, 1, false, false}, text(""), "«\u00A0trajettemp1.txt\u00A0» est vide"},
        {"field not a number",
         {20, 1, false, false},
         text("3,1,x,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n"),
         "«\u00A0x\u00A0» n'est pas un nombre entier"},
        {"last record short", {20, 1, false, false}, text("3,1,0,0,0,0,0,0,0,0\r\n"), "est incomplet"},
        {"100 steps", {20, 1, false, false}, steps(100), "plus de 99 étapes"},
        {"DraftRoute past 1 Mio",
         {20, 1, false, false},
         [](test::TempWorkingDir& d) {
             d.write("trajettemp1.txt", "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n" + std::string(1024 * 1024, '\n'));
         },
         "Le fichier «\u00A0trajettemp1.txt\u00A0» fait plus de 1 Mio\u00A0: il est refusé."},
        {"sheet 0", {20, 0, false, false}, steps(2), "numérotées à partir de 1"},
        {"sheet the workbook lacks", {20, 5, false, false}, steps(2), "n'a pas de feuille numéro 5"},
        {"more than 100 rows present", {20, 3, false, true}, steps(2), "a déjà plus de 100 lignes"},
        {"application cannot start",
         {20, 1, false, false},
         steps(2),
         "Impossible de lancer",
         true,
         "/nonexistent/soffice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempWorkingDir dir;
        const auto program = dir.path() / "programme";
        std::filesystem::create_directories(program);
        const auto workbook = program / "trajet 20.xls";
        if (c.workbookThere) copyTestWorkbook(program, workbook.filename().string());
        const std::string original = fileBytes(workbook);
        c.draft(dir);
        test::CaptionLog captions;
        OfficeOptions office;
        office.program = c.office;
        try {
            exportDraftRoute(c.request, captions, program, office);
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        EXPECT_TRUE(fileBytes(workbook) == original) << "the workbook changed";
        EXPECT_EQ(std::filesystem::exists(workbook), c.workbookThere);
        EXPECT_THAT(captions["Label28"], Not(HasSubstr("réussi")));
        EXPECT_THAT(officeProcessesLeft(), IsEmpty());
        EXPECT_THAT(privateProfilesLeft(), IsEmpty());
    }
}

// What is no Excel 97-2003 workbook is refused before anything is written,
// and the file is left byte for byte: LibreOffice would open a text as CSV,
// an empty file as a new workbook, and save them as such.
TEST(WorkbookExport, RefusesWhatIsNoWorkbookAndLeavesItByteForByte)
{
    test::TempWorkingDir scratch;
    const std::string workbook = fileBytes(copyTestWorkbook(scratch.path(), "model.xls"));
    std::string randomBytes;
    for (int i = 0; i < 5000; ++i) randomBytes += static_cast<char>((i * 7919 + 13) % 256);
    const std::pair<const char*, std::string> cases[] = {
        {"a text", "Adresse,Sens\r\n3,1\r\n"},
        {"random bytes", randomBytes},
        {"an empty file", ""},
        {"a broken workbook (its first half)", workbook.substr(0, workbook.size() / 2)},
    };
    for (const auto& [label, content] : cases) {
        SCOPED_TRACE(label);
        test::TempWorkingDir dir;
        const auto program = dir.path() / "programme";
        dir.write("programme/trajet 20.xls", content);
        dir.write("trajettemp1.txt", "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
        test::CaptionLog captions;
        try {
            exportDraftRoute({20, 1, false, false}, captions, program);
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_THAT(e.what(), HasSubstr("n'est pas un classeur Excel 97-2003 (.xls)"));
            EXPECT_THAT(e.what(), HasSubstr("Il n'a pas été modifié."));
        }
        EXPECT_TRUE(fileBytes(program / "trajet 20.xls") == content) << "the file changed";
        EXPECT_THAT(captions["Label28"], Not(HasSubstr("réussi")));
        EXPECT_THAT(officeProcessesLeft(), IsEmpty());
    }

    // What is no file at all is refused before LibreOffice starts, never opened.
    test::TempWorkingDir dir;
    const auto program = dir.path() / "programme";
    std::filesystem::create_directories(program / "trajet 20.xls");
    ASSERT_EQ(::mkfifo((program / "trajet 21.xls").c_str(), 0644), 0);
    dir.write("trajettemp1.txt", "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    const std::pair<int16_t, const char*> notFiles[] = {{20, "(c'est un dossier)"},
                                                        {21, "(c'est un tube nommé (FIFO), pas un fichier)"}};
    for (const auto& [number, reason] : notFiles) {
        test::CaptionLog captions;
        try {
            exportDraftRoute({number, 1, false, false}, captions, program);
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_THAT(e.what(), HasSubstr(std::string("ne peut pas être lu ") + reason));
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(program / "trajet 20.xls"));
    EXPECT_EQ(std::filesystem::status(program / "trajet 21.xls").type(), std::filesystem::file_type::fifo);
    EXPECT_THAT(officeProcessesLeft(), IsEmpty());
}

// The DraftRoute is read by the route loader's own reader: a draft that the
// loader would refuse is refused with the loader's message, before the
// application starts.
TEST(WorkbookExport, RefusesWhatTheRouteLoaderRefusesWithItsMessage)
{
    const std::string good = "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";
    const char* const refused[] = {
        "150,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n",   // address past 99: a function-group code
        "3,1,30,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n",    // speed past 19: byte 130, an accessory code
        "3,1,0,7,0,0,0,0,0,0,0,0,5,0,0,0\r\n",     // F0 neither 0 nor 1
        "3,1,0,0,0,0,0,0,0,0,0,9,5,0,0,0\r\n",     // F8 neither 0 nor 1
        "3,1,0,0,0,0,0,0,0,0,0,0,150,0,0,0\r\n",   // no such duration code
        "3,1,0,0,0,0,0,0,0,0,0,0,5,1025,0,0\r\n",  // accessory past 1024
        "3,1,0,0,0,0,0,0,0,0,0,0,5,1,200,0\r\n",   // accessory position neither 0 nor 1
        "3,1,x,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n",     // not a number
        "3,1,0,0,0,0,0,0,0,0\r\n",                 // short last record
    };
    for (const char* bad : refused) {
        SCOPED_TRACE(bad);
        const std::string draft = good + bad;
        std::string loaderMessage;
        try {
            parseRouteFile(draft, "trajettemp1.txt");
        } catch (const UserError& e) {
            loaderMessage = e.what();
        }
        ASSERT_THAT(loaderMessage, HasSubstr("trajettemp1.txt"));

        test::TempWorkingDir dir;
        const auto program = dir.path() / "programme";
        const auto workbook = copyTestWorkbook(program, "trajet 20.xls");
        const std::string original = fileBytes(workbook);
        dir.write("trajettemp1.txt", draft);
        test::CaptionLog captions;
        try {
            exportDraftRoute({20, 1, false, false}, captions, program);
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_EQ(e.what(), loaderMessage);
        }
        EXPECT_TRUE(fileBytes(workbook) == original) << "the workbook changed";
        EXPECT_THAT(captions["Label28"], Not(HasSubstr("réussi")));
        EXPECT_THAT(officeProcessesLeft(), IsEmpty());
    }
}

TEST(OpenLayoutWorkbook, LeavesTheLayoutWorkbookOpenForTheUser)
{
    test::TempWorkingDir dir;
    const auto program = dir.path() / "programme";
    std::filesystem::create_directories(program);
    EXPECT_THROW(OpenLayoutWorkbook(program), UserError);
    EXPECT_THAT(officeProcessesLeft(), IsEmpty());

    copyTestWorkbook(program, "dessin_réseau.xls");
    // No display here: the same start, headless.
    OfficeOptions office;
    office.visible = false;
    OpenLayoutWorkbook(program, office);
    EXPECT_THAT(officeProcessesLeft(), Not(IsEmpty()));
    // The application holds the workbook open: its lock file is there.
    EXPECT_TRUE(std::filesystem::exists(program / ".~lock.dessin_réseau.xls#"));
    EXPECT_THAT(privateProfilesLeft(), Not(IsEmpty()));
    // The user ends the application: its private profile goes with it.
    test::killOfficeProcessesLeft();
    EXPECT_THAT(officeProcessesLeft(), IsEmpty());
    // Removed by the thread that reaps the application, in its own time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!privateProfilesLeft().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_THAT(privateProfilesLeft(), IsEmpty());
}

}  // namespace
}  // namespace ferovia
