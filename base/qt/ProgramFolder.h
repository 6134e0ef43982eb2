#pragma once
// The program's own folder, and the files shipped with the program (manual,
// layout plan).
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

}  // namespace ferovia
