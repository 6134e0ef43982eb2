// The parts of whole-file replacement that are the same on every system; the
// system's own calls are in AtomicFile{Posix,Win32}.cpp.
#include "base/AtomicFile.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/SystemErrors.h"

namespace ferovia {

namespace {

// « a », « b » et « c »
std::string namesText(const std::vector<std::filesystem::path>& paths)
{
    // Joins the names in guillemets with ", " between them and " et " before the last: three paths
    // give « a », « b » et « c », two give « a » et « b », and an empty list gives an empty text.
    std::string text;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        if (k > 0) text += k + 1 == paths.size() ? " et " : ", ";
        text += guillemets(paths[k].generic_string());
    }
    return text;
}

// A change that failed with every file as it was.
[[noreturn]] void throwUntouched(const char* failure, const std::vector<FileContent>& files)
{
    std::vector<std::filesystem::path> paths;
    for (const FileContent& file : files) paths.push_back(file.path);
    throw UserError(std::string(failure) + " Rien n'a été modifié : " + namesText(paths) +
                    " sont restés tels qu'ils étaient.");
}

// A copy of the file at path beside it, to put it back; none when no file is there.
std::optional<PreparedFile> copyOfOldFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // A path that is missing, is not a regular file, or cannot be examined gives no copy, so
    // undoing the change removes the new file there instead.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    // Cleared so that a failure which sets no errno is reported as EIO rather than with a stale
    // number.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    std::string content;
    if (in) content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in) {
        throw UserError("Impossible de garder une copie du fichier « " + path.generic_string() +
                        " » (lecture : " + systemErrorText(errno != 0 ? errno : EIO) + ").");
    }
    // The old content goes into a temporary beside the file, ready to be renamed back over it.
    return PreparedFile(path, content);
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view content)
{
    // When the rename throws, the temporary object's destructor removes the temporary before the
    // error leaves.
    PreparedFile(path, content).replaceTarget();
}

bool writeNewFileAtomically(const std::filesystem::path& path, std::string_view content)
{
    return PreparedFile(path, content).createTarget();
}

void replaceFilesTogether(const std::vector<FileContent>& files)
{
    std::vector<PreparedFile> fresh;
    std::vector<std::optional<PreparedFile>> old;
    fresh.reserve(files.size());
    old.reserve(files.size());
    // Every new content and every copy is written before anything is renamed. A failure here
    // leaves every target untouched, and the temporaries already made go with the vectors as the
    // error unwinds.
    try {
        for (const FileContent& file : files) {
            fresh.emplace_back(file.path, file.content);
            old.push_back(copyOfOldFile(file.path));
        }
    } catch (const UserError& e) {
        throwUntouched(e.what(), files);
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        try {
            fresh[k].replaceTarget();
        } catch (const UserError& e) {
            std::vector<std::filesystem::path> notBack;
            // Walks back from k-1 down to 0, undoing the renames in reverse order: for k = 2 it
            // restores index 1, then 0. Files from k on were never renamed.
            for (std::size_t j = k; j-- > 0;) {
                try {
                    if (old[j]) {
                        old[j]->replaceTarget();
                    } else {
                        // A filesystem_error from this remove is caught below, so the file is
                        // named as not put back.
                        std::filesystem::remove(files[j].path);
                    }
                } catch (const std::exception&) {
                    notBack.push_back(files[j].path);
                }
            }
            // Only when every undo worked does the message say that nothing was modified.
            if (notBack.empty()) throwUntouched(e.what(), files);
            throw UserError(std::string(e.what()) + " Ce qui était déjà remplacé n'a pas pu être remis comme avant : " +
                            namesText(notBack) + ".");
        }
    }
}

bool isTemporaryName(std::string_view fileName)
{
    const std::size_t mark = fileName.rfind(kTemporaryMark);
    // A mark at position 0 has no file name before it. For "plan.txt.ferovia-a1B2c3", the tail
    // "a1B2c3" has the six characters required.
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view tail = fileName.substr(mark + kTemporaryMark.size());
    if (tail.size() != kTemporarySuffixBytes - kTemporaryMark.size()) return false;
    for (const char c : tail) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

void removeLeftoverTemporaries(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    // A missing or unreadable folder sets ec, so the loop never runs. Matches are gathered first
    // and removed only after iterating, and failures to remove are ignored.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::u8string name = it->path().filename().u8string();
        std::error_code kind;
        if (isTemporaryName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size())) &&
            it->is_regular_file(kind)) {
            leftovers.push_back(it->path());
        }
    }
    for (const std::filesystem::path& leftover : leftovers) std::filesystem::remove(leftover, ec);
}

}  // namespace ferovia
