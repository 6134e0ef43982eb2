// Time of one workbook transfer ("Transférer dans FEROVIA") against the real
// LibreOffice: the whole export (start, open, write, save, quit) for a short
// and for the longest route, and the start and quit of the application alone.
// Usage: bench_export_bench [ROUNDS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/Captions.h"
#include "base/DataFiles.h"
#include "base/TextRecord.h"
#include "base/spreadsheet/OfficeProcess.h"
#include "base/spreadsheet/Spreadsheet.h"
#include "record/WorkbookExport.h"

namespace fs = std::filesystem;
using namespace ferovia;

namespace {

// A one-sheet flat OpenDocument workbook with a single row, the text "Adresse" and a SUM over
// A6:A200; LibreOffice converts it to route.xls below, the file each export round starts from.
const char* const kWorkbook = R"fods(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet><table:table table:name="Trajet1">
  <table:table-row><table:table-cell office:value-type="string"><text:p>Adresse</text:p></table:table-cell>
   <table:table-cell table:formula="of:=SUM([.A6:.A200])" office:value-type="float" office:value="0"/></table:table-row>
 </table:table></office:spreadsheet></office:body></office:document>
)fods";

// Writes `steps` records of 16 integers each; field 3 is i % 100, so 99 steps give speeds 1 to 99,
// and field 14 counts 1 to `steps`.
void writeDraftRoute(int steps)
{
    TextRecordWriter w;
    for (int i = 1; i <= steps; ++i) {
        // Steps that the route loader accepts: speeds and accessories change, functions stay off.
        const int fields[16] = {3, 1, i % 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, i, 0, 0};
        for (int field : fields) w.integer(field);
        w.endRecord();
    }
    std::ofstream(kDraftRouteFile, std::ios::binary) << w.text();
}

// Runs `once` `rounds` times and prints min, median and max; the median takes index size / 2 of
// the sorted times, so 5 rounds give the third, and 4 the upper middle.
void measure(const char* what, int rounds, const std::function<void()>& once)
{
    std::vector<double> seconds;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        once();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%-44s min %.3f s  median %.3f s  max %.3f s  (%d rounds)\n", what, seconds.front(),
                seconds[seconds.size() / 2], seconds.back(), rounds);
}

}  // namespace

int main(int argc, char** argv)
{
    // Never below 1: a 0 or unreadable argument gives 1, so measure never reads front() of an
    // empty vector.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The process id keeps parallel runs apart; the working directory moves into it so that
    // route.fods, the draft route file and the workbook copy all land there.
    const fs::path work = fs::temp_directory_path() / ("ferovia-export-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    fs::current_path(work);
    try {
        std::ofstream("route.fods") << kWorkbook;
        {
            // The conversion gets a profile folder inside the work folder, and the block ends the
            // process object before route.xls is checked.
            OfficeProcess convert(OfficeOptions::defaultOfficeProgram(),
                                  {"--headless", "--norestore", "-env:UserInstallation=" + fileUrl(work / "profile"),
                                   "--convert-to", "xls", "route.fods"});
            convert.waitForExit(std::chrono::seconds(120));
        }
        // Throwing here goes through the catch, which removes the work folder as well.
        if (!fs::exists("route.xls")) throw std::runtime_error("the test workbook could not be made");

        NoCaptions captions;
        for (int steps : {10, 99}) {
            writeDraftRoute(steps);
            measure(steps == 10 ? "export of 10 steps (11 rows)" : "export of 99 steps (100 rows)", rounds, [&] {
                // Copied afresh each round, so every export writes into the same untouched
                // workbook.
                fs::copy_file("route.xls", routeWorkbookName(20), fs::copy_options::overwrite_existing);
                exportDraftRoute({20, 1, false, false}, captions, work);
            });
        }
        // The app is built and dropped at once, so the round times only its start and quit.
        measure("start and quit of LibreOffice alone", rounds, [] { SpreadsheetApp app; });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export_bench: %s\n", e.what());
        // Leaves the work folder first so that it can be removed.
        fs::current_path("/");
        fs::remove_all(work);
        return 1;
    }
    fs::current_path("/");
    fs::remove_all(work);
    return 0;
}
