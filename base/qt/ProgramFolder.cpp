#include "base/qt/ProgramFolder.h"

#include <QCoreApplication>
#include <cstdlib>
#include <vector>

namespace ferovia {

namespace fs = std::filesystem;

namespace {

const char* programDirVariable()
{
    const char* dir = std::getenv("FEROVIA_PROGRAM_DIR");
    return dir && *dir ? dir : nullptr;
}

// The first of the program's places that holds name and passes isWanted.
// Run from a build folder, the shipped things stand in the sources; a folder
// named by FEROVIA_PROGRAM_DIR is taken at its word.
template <typename Wanted>
fs::path findShipped(std::string_view name, const char* sourceFolder, Wanted isWanted)
{
    const fs::path program = programFolder();
    std::vector<fs::path> places = {program, program / ".." / "share" / "ferovia"};
    if (!programDirVariable()) places.push_back(sourceFolder);
    std::error_code ec;
    for (const fs::path& folder : places) {
        fs::path candidate = folder / name;
        if (isWanted(candidate, ec)) return fs::absolute(candidate, ec).lexically_normal();
    }
    return {};
}

}  // namespace

fs::path programFolder()
{
    if (const char* dir = programDirVariable()) return dir;
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

fs::path findProgramFile(std::string_view name)
{
    return findShipped(name, FEROVIA_SOURCE_RESOURCES,
                       [](const fs::path& p, std::error_code& ec) { return fs::is_regular_file(p, ec); });
}

fs::path findProgramFolder(std::string_view name)
{
    return findShipped(name, FEROVIA_SOURCE_ROOT,
                       [](const fs::path& p, std::error_code& ec) { return fs::is_directory(p, ec); });
}

fs::path workbookFolder()
{
    std::error_code ec;
    if (const char* dir = programDirVariable()) return fs::absolute(dir, ec).lexically_normal();
    return fs::current_path(ec);
}

}  // namespace ferovia
