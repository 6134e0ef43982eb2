#pragma once
// Names of files the program makes that must hold on Linux and on Windows
// alike, since a layout folder goes from one computer to the other.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ferovia {

// Why Windows could not hold this file name (without a folder), in French
// for a message, or empty when it can: a character it forbids (< > : " / \ |
// ? * and the control characters), the name of a device (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, in any case, with or without an extension), a
// dot or a space at the end.
std::string windowsNameFault(std::string_view name);

// The longest file name the folder holds, in the units of fileNameLength: the
// system's own figure for the folder (or for the nearest folder above it that
// exists), 255 when it does not tell.
std::size_t longestFileName(const std::filesystem::path& folder);
// The length of a UTF-8 file name as the system counts it: bytes on Linux,
// UTF-16 units on Windows.
std::size_t fileNameLength(std::string_view name);
// n in those units, in French: "236 octets" on Linux, "236 caractères" on Windows.
std::string fileNameLengthText(std::size_t n);

}  // namespace ferovia
