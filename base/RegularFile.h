#pragma once
// Data files must be regular files. What a path names is looked at without
// opening it, and a file is read only once it is known to be a regular file,
// opened so that nothing can block: a FIFO, a device or a folder put where a
// data file should be is refused at once, never waited on.
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace ferovia {

enum class FileKind { missing, regular, directory, fifo, device, socket, other };

// What the path names, following links: missing when it names nothing (a
// folder on the way missing too). When the system cannot tell (a folder on
// the way that cannot be searched), error says why and the kind is other.
FileKind fileKind(const std::filesystem::path& path, std::error_code& error);

// Why what the path names is not a file, in French, for a message's
// parentheses: "c'est un dossier", "c'est un tube nommé (FIFO), pas un
// fichier" … Empty for missing and regular.
std::string notAFileWords(FileKind kind);

// What reading a whole file gave.
struct FileReading {
    // What the path named: the content is read only for regular.
    FileKind kind = FileKind::missing;
    // When the system refused to look at, open or read it: why, and whether
    // the reading had begun (the file was opened).
    std::error_code error;
    bool opened = false;
    // More than maxBytes: known from the size, or found while reading (a
    // file that grows); bytes then holds nothing useful.
    bool tooLarge = false;
    std::string bytes;
};

// The whole content of the file when it is a regular file of at most maxBytes.
// Nothing else is ever opened; a path that turns into something else between
// the look and the opening is found out on the file opened and refused too.
FileReading readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace ferovia
