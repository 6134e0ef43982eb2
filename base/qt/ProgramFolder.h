#pragma once
// The program's own folder, what the program ships (manual, default layout
// plan, demo layout), and the folder of the route workbooks.
#include <filesystem>
#include <string_view>

namespace ferovia {

// FEROVIA_PROGRAM_DIR when set, else the folder of the executable.
std::filesystem::path programFolder();

// A file shipped with the program, looked for in the program folder, then in
// ../share/ferovia beside it (installed), then in the source tree's
// app/resources (running from a build folder, only when FEROVIA_PROGRAM_DIR
// is not set). Empty when none holds it.
std::filesystem::path findProgramFile(std::string_view name);

// A folder shipped with the program ("examples/demo"), looked for in the same
// places, the source tree's root taking the place of app/resources. Empty when
// none holds it.
std::filesystem::path findProgramFolder(std::string_view name);

// Where the route workbooks "trajet N.xls" are looked for: the folder named by
// FEROVIA_PROGRAM_DIR when it is set (as scripts gave it before layouts had
// folders of their own), else the layout folder, the current folder. Absolute;
// asked afresh at each use, since the windows may open another layout.
std::filesystem::path workbookFolder();

}  // namespace ferovia
