#pragma once
// COM port numbers, as the settings and windows give them, mapped to devices.
//
// On Windows COM n is the device \\.\COM<n>. On Linux COM n is the entry
// COM<n> of the link folder when that entry exists (usually a symbolic link to
// a stable /dev/serial/by-id/ name), even when what it points to is missing;
// otherwise it is /dev/ttyS<n-1>.
#include <filesystem>
#include <string>

namespace ferovia {

// The device path that COM n resolves to (n >= 1).
std::filesystem::path comPortDevice(int n);

// How a message names a port: "COM4 (/dev/ttyACM0)" on Linux, "COM4" on
// Windows.
std::string describeComPort(int n);

#ifndef _WIN32
// The link folder of Linux: $XDG_CONFIG_HOME/ferovia/ports, or
// ~/.config/ferovia/ports.
std::filesystem::path comPortLinkFolder();

std::filesystem::path comPortLink(int n);
#endif

}  // namespace ferovia
