/*
 * Supports export tests that run the real LibreOffice. It copies the built test workbook into
 * place and finds the office processes and private profiles this test program left behind, by
 * matching its own process id in /proc command lines and temp folder names. It kills such
 * leftovers and reads saved workbooks back through one headless CSV conversion. findOurs feeds
 * both officeProcessesLeft and killOfficeProcessesLeft. The read-back's work folder carries the
 * same id prefix, so its converter and profile count as ours while they exist.
 */
#include "OfficeTestSupport.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/spreadsheet/OfficeProcess.h"

// LibreOffice's UNO runtime keeps its type descriptions and bridges for the
// life of the process and never frees them: not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libuno_cppu.so\nleak:libuno_sal.so\nleak:libuno_cppuhelpergcc3.so\nleak:libgcc3_uno.so\n"
           "leak:libbinaryurplo.so\n";
}

namespace ferovia::test {

namespace fs = std::filesystem;

fs::path copyTestWorkbook(const fs::path& dir, const std::string& name)
{
    fs::create_directories(dir);
    fs::path target = dir / name;
    fs::copy_file(FEROVIA_TEST_WORKBOOK, target, fs::copy_options::overwrite_existing);
    return target;
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

std::string readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads until end of stream rather than by size, as /proc files report a size of zero.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The pipe name and the private profile folder of every application we start
// carry our process id.
bool ours(const std::string& commandLine)
{
    const std::string id = std::to_string(getpid());
    // The separator after the id keeps process 12 from matching a command line made for process
    // 123; find searches straight across the NUL bytes that separate cmdline arguments.
    return commandLine.find("ferovia_office_" + id + "_") != std::string::npos ||
           commandLine.find("ferovia-office-" + id + "-") != std::string::npos;
}

struct Found {
    int pid;
    int parent;
};

std::vector<Found> findOurs()
{
    std::vector<Found> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that ended since the listing reads as an empty command line and is skipped.
        if (!ours(readWhole(entry.path() / "cmdline"))) continue;
        std::string stat = readWhole(entry.path() / "stat");
        // stat reads "pid (name) state parent ...", and the name may itself hold spaces or ')', so
        // parsing starts after the last ')': "4321 (soffice.bin) S 4300" gives state 'S' and
        // parent 4300.
        std::istringstream rest(stat.substr(stat.rfind(')') + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        // A zombie has exited and only waits to be reaped, so it is not counted as running.
        if (state != 'Z') found.push_back({std::stoi(name), parent});
    }
    return found;
}

}  // namespace

std::vector<int> officeProcessesLeft()
{
    std::vector<int> pids;
    for (const Found& f : findOurs()) pids.push_back(f.pid);
    return pids;
}

std::vector<fs::path> privateProfilesLeft()
{
    std::vector<fs::path> left;
    const std::string prefix = "ferovia-office-" + std::to_string(getpid()) + "-";
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) left.push_back(entry.path());
    }
    return left;
}

bool processGone(int pid)
{
    // Signal 0 only tests for existence; a zombie still exists, so this turns true only once the
    // process is reaped and kill fails with ESRCH.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

void killOfficeProcessesLeft()
{
    for (const Found& f : findOurs()) {
        // The first pass spares our direct children, the launchers, and kills what they started,
        // so each application goes before its launcher.
        if (f.parent != getpid()) kill(f.pid, SIGKILL);
    }
    // Waits up to 250 × 20 ms = 5 s for the rest to end; a launcher that exited but is not yet
    // reaped shows as a zombie and no longer counts.
    for (int i = 0; i < 250 && !officeProcessesLeft().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int pid : officeProcessesLeft()) kill(pid, SIGKILL);
}

std::string SheetText::cell(int row, int column) const
{
    // Rows and columns count from 1: cell(2, 3) is rows_[1][2]; row 0, column 0 or anything past
    // the data gives "".
    if (row < 1 || static_cast<std::size_t>(row) > rows_.size()) return "";
    const auto& cells = rows_[row - 1];
    if (column < 1 || static_cast<std::size_t>(column) > cells.size()) return "";
    return cells[column - 1];
}

std::string SheetText::stepRow(int row) const
{
    std::string joined;
    // Always 16 fields, so an empty or missing row gives 15 commas and nothing else.
    for (int column = 1; column <= 16; ++column) {
        if (column > 1) joined += ',';
        joined += cell(row, column);
    }
    return joined;
}

std::map<std::string, SheetText> readBackSheets(const std::vector<fs::path>& workbooks)
{
    const fs::path work = fs::temp_directory_path() / ("ferovia-office-" + std::to_string(getpid()) + "-readback");
    // Clearing first keeps CSV files of an earlier run from being read back as this run's sheets.
    fs::remove_all(work);
    const fs::path out = work / "csv";
    fs::create_directories(out);
    // Comma-separated, UTF-8, formulas as written, every sheet to its own file.
    std::vector<std::string> arguments = {"--headless",
                                          "--norestore",
                                          "-env:UserInstallation=" + fileUrl(work / "profile"),
                                          "--convert-to",
                                          "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,true,false,-1",
                                          "--outdir",
                                          out.string()};
    for (const fs::path& w : workbooks) arguments.push_back(w.string());
    {
        // The converter gets 120 s; the block ends the process object's life before the output
        // folder is read.
        OfficeProcess converter(FEROVIA_SOFFICE_PATH, arguments);
        if (!converter.waitForExit(std::chrono::seconds(120))) throw std::runtime_error("conversion to CSV hangs");
    }

    std::map<std::string, SheetText> sheets;
    for (const auto& entry : fs::directory_iterator(out)) {
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(readWhole(entry.path()));
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> cells;
            std::string cell;
            bool quoted = false;
            for (char c : line) {
                // Quote marks are not kept, and between them a comma is text: "a,b",c gives the
                // cells a,b and c.
                if (c == '"') {
                    quoted = !quoted;
                } else if (c == ',' && !quoted) {
                    cells.push_back(cell);
                    cell.clear();
                } else {
                    cell += c;
                }
            }
            // The last cell is pushed after the loop, so an empty line becomes one empty cell and
            // a trailing comma adds an empty cell.
            cells.push_back(cell);
            rows.push_back(cells);
        }
        sheets.emplace(entry.path().stem().string(), SheetText(std::move(rows)));
    }
    fs::remove_all(work);
    return sheets;
}

}  // namespace ferovia::test
