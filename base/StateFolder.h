#pragma once
// Where per-user state and settings that must outlive a process are kept.
#include <filesystem>

namespace ferovia {

// $XDG_STATE_HOME/ferovia, or ~/.local/state/ferovia; on Windows
// %LOCALAPPDATA%\ferovia. Not created here.
std::filesystem::path userStateFolder();

// The user's FEROVIA settings (the COM port links, the layouts opened):
// $XDG_CONFIG_HOME/ferovia, or ~/.config/ferovia; on Windows
// %APPDATA%\ferovia. Not created here.
std::filesystem::path userConfigFolder();

}  // namespace ferovia
