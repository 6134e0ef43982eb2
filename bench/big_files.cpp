// Every data-file reader given a file far larger than its kind can need: a
// 1 GiB sparse file (all zero bytes) and the 68 MB route of 2 million lines
// a user once fed it. Each reading runs in a fresh process of its own, so
// that its peak resident memory is its own; the time is the reader's call.
//
// Usage: bench_big_files            (the table)
//        bench_big_files READER DIR (one reading; what the table runs)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "base/Captions.h"
#include "base/Errors.h"
#include "record/RouteBuilder.h"
#include "record/WorkbookExport.h"
#include "run/ItinerarySelection.h"
#include "run/RouteFiles.h"
#include "run/Settings.h"

namespace fs = std::filesystem;
using namespace ferovia;

namespace {

// Each reader, run in the layout folder, on the file it reads there.
const std::map<std::string, std::pair<const char*, std::function<void()>>>& readers()
{
    static NoCaptions captions;
    static const std::map<std::string, std::pair<const char*, std::function<void()>>> table = {
        {"route", {"temp/big.txt", [] { readRouteFile(routeFilePath("big")); }}},
        {"itinerary", {"trajet01.txt", [] { readItineraryFile("trajet01.txt"); }}},
        {"selection", {"f1.txt", [] { readSelectionList("f1.txt"); }}},
        {"catalog", {"liste.txt", [] { readItineraryCatalog(); }}},
        {"settings", {"config.txt", [] { ReadInterfaceSettings(); }}},
        {"recording-log", {"temp.txt", [] { BuildRoute(captions); }}},
        {"draft-route",
         {"trajettemp1.txt",
          [] {
              OfficeOptions office;
              office.program = "/nonexistent/soffice";  // never reached: the draft is read first
              exportDraftRoute({20, 1, false, false}, captions, "/nonexistent", office);
          }}},
    };
    return table;
}

// One reading in this process: prints the seconds it took and the message.
int readOnce(const std::string& reader, const fs::path& layout)
{
    fs::current_path(layout);
    // Should a reader try to hold the whole file, it fails here rather than
    // take the machine's memory.
    rlimit limit{6L << 30, 6L << 30};
    setrlimit(RLIMIT_AS, &limit);
    std::string outcome = "read without error";
    const auto start = std::chrono::steady_clock::now();
    try {
        readers().at(reader).second();
    } catch (const UserError& e) {
        outcome = e.what();
    } catch (const std::bad_alloc&) {
        outcome = "(out of memory at 6 GiB of address space)";
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (char& c : outcome) c = c == '\n' ? ' ' : c;
    std::printf("%.4f %s\n", seconds, outcome.substr(0, 110).c_str());
    return 0;
}

struct Reading {
    std::string output;
    long peakKb = 0;
};

Reading runChild(const std::string& reader, const fs::path& layout)
{
    int out[2];
    if (pipe(out) != 0) std::exit(1);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl("/proc/self/exe", "bench_big_files", reader.c_str(), layout.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    Reading r;
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) r.output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.peakKb = usage.ru_maxrss;
    if (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
    return r;
}

void sparseFile(const fs::path& path, off_t size)
{
    fs::create_directories(path.parent_path());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, size) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3) return readOnce(argv[1], argv[2]);

    const fs::path root = fs::temp_directory_path() / ("ferovia-big-files-" + std::to_string(getpid()));
    const fs::path layout = root / "layout";
    fs::create_directories(layout / "temp");

    std::printf("%-14s %-22s %10s %12s  %s\n", "reader", "file", "seconds", "peak RSS kB", "outcome");
    auto row = [&](const std::string& reader, const char* file) {
        Reading r = runChild(reader, layout);
        char* rest = nullptr;
        double seconds = std::strtod(r.output.c_str(), &rest);
        std::printf("%-14s %-22s %10.4f %12ld  %s\n", reader.c_str(), file, seconds, r.peakKb,
                    rest && *rest ? rest + 1 : "(no outcome)");
    };

    // For reference: a reading of a small, good route.
    {
        std::ofstream(layout / "temp/big.txt") << "3,1,4,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";
        row("route", "route of 1 step");
    }
    for (const auto& [reader, entry] : readers()) {
        sparseFile(layout / entry.first, off_t{1} << 30);
        row(reader, "1 GiB sparse");
        fs::remove(layout / entry.first);
    }
    {
        // A file that never ends.
        fs::create_symlink("/dev/zero", layout / "temp/big.txt");
        row("route", "link to /dev/zero");
        fs::remove(layout / "temp/big.txt");
    }
    {
        // The route of 2 million lines, 34 bytes each.
        std::ofstream route(layout / "temp/big.txt", std::ios::binary);
        const std::string line = "3,1,4,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";
        std::string block;
        for (int i = 0; i < 10000; ++i) block += line;
        for (int i = 0; i < 200; ++i) route << block;
    }
    row("route", "2 M lines, 68 MB");
    {
        // Under the size limit but far past the 100 steps a route may hold.
        std::ofstream route(layout / "temp/big.txt", std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 30000; ++i) route << "3,1,4,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";
    }
    row("route", "30000 lines, 1 MB");
    fs::remove_all(root);
    return 0;
}
