#pragma once
// Where per-user state that must outlive a process is kept.
#include <filesystem>

namespace ferovia {

// $XDG_STATE_HOME/ferovia, or ~/.local/state/ferovia; on Windows
// %LOCALAPPDATA%\ferovia. Not created here.
std::filesystem::path userStateFolder();

}  // namespace ferovia
