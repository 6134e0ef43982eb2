#include "base/qt/ProgramFolder.h"

#include <QCoreApplication>
#include <cstdlib>
#include <vector>

namespace ferovia {

namespace fs = std::filesystem;

fs::path programFolder()
{
    const char* dir = std::getenv("FEROVIA_PROGRAM_DIR");
    if (dir && *dir) return dir;
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

fs::path findProgramFile(std::string_view name)
{
    const fs::path program = programFolder();
    std::vector<fs::path> places = {program, program / ".." / "share" / "ferovia"};
    // Run from a build folder: the files stand in the sources. A folder named
    // by FEROVIA_PROGRAM_DIR is taken at its word.
    const char* dir = std::getenv("FEROVIA_PROGRAM_DIR");
    if (!dir || !*dir) places.push_back(FEROVIA_SOURCE_RESOURCES);
    std::error_code ec;
    for (const fs::path& folder : places) {
        fs::path candidate = folder / name;
        if (fs::is_regular_file(candidate, ec)) return fs::absolute(candidate, ec).lexically_normal();
    }
    return {};
}

}  // namespace ferovia
