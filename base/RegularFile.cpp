/*
 * Classifies a path with std::filesystem::status, which follows links, and gives the French words
 * a message uses for each kind that is not a file.
 */
#include "base/RegularFile.h"

namespace ferovia {

FileKind fileKind(const std::filesystem::path& path, std::error_code& error)
{
    namespace fs = std::filesystem;
    error.clear();
    const fs::file_status status = fs::status(path, error);
    // status reports a missing path, or a missing folder on the way, as an error with type
    // not_found. That case becomes a plain missing with the error cleared. Any other error stays
    // in error with kind other.
    if (error) return status.type() == fs::file_type::not_found ? (error.clear(), FileKind::missing) : FileKind::other;
    switch (status.type()) {
        case fs::file_type::not_found:
            return FileKind::missing;
        case fs::file_type::regular:
            return FileKind::regular;
        case fs::file_type::directory:
            return FileKind::directory;
        case fs::file_type::fifo:
            return FileKind::fifo;
        case fs::file_type::block:
        case fs::file_type::character:
            return FileKind::device;
        case fs::file_type::socket:
            return FileKind::socket;
        default:
            return FileKind::other;
    }
}

std::string notAFileWords(FileKind kind)
{
    switch (kind) {
        case FileKind::directory:
            return "c'est un dossier";
        case FileKind::fifo:
            return "c'est un tube nommé (FIFO), pas un fichier";
        case FileKind::device:
            return "c'est un appareil, pas un fichier";
        case FileKind::socket:
            return "c'est une prise de communication (socket), pas un fichier";
        case FileKind::other:
            return "ce n'est pas un fichier ordinaire";
        case FileKind::missing:
        case FileKind::regular:
            break;
    }
    // missing and regular are not reasons to refuse, so they give no words.
    return "";
}

}  // namespace ferovia
