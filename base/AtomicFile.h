#pragma once
// Files replaced whole. A new content goes to a temporary file beside its
// file, named "<file name>.ferovia-" and six random letters or digits, is
// flushed to the disk, then renamed into place: a crash leaves the old file
// or the new one, never half of one. A file replaced keeps its permissions
// (its mode on Linux); a new one is made readable by all (0644 on Linux).
//
// Every failure throws UserError naming the file, the step ("création",
// "écriture", "remplacement") and its cause, with the files as they were and
// no temporary left. A temporary is left only by a writer that died; the next
// writer of the folder removes it (removeLeftoverTemporaries, called under the
// layout lock: base/LayoutLock.h).
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferovia {

// What a temporary's name adds to its file's name, six characters after it.
inline constexpr std::string_view kTemporaryMark = ".ferovia-";
inline constexpr std::size_t kTemporarySuffixBytes = kTemporaryMark.size() + 6;

// Replaces the file at path with content (makes it when missing).
void writeFileAtomically(const std::filesystem::path& path, std::string_view content);

// Writes content at path when no file is there, and returns true. When one is
// there, or appears while this writes, it is left as it is and false is
// returned: the check and the creation are one step of the system's.
bool writeNewFileAtomically(const std::filesystem::path& path, std::string_view content);

// Replaces several files (two or more) as one change, whole or not at all. Every new
// content, and a copy of every file it replaces, is first written beside its
// file; then each new content is renamed into place, in the order given. When
// one fails, those already in place are put back (a file that was missing is
// removed again), so that after a UserError every file is as it was, and the
// message says so; should a file not go back, the message names it.
struct FileContent {
    std::filesystem::path path;
    std::string content;
};
void replaceFilesTogether(const std::vector<FileContent>& files);

// One new content waiting beside its file, written and flushed (the step that
// the functions above share): the constructor throws UserError ("création",
// "écriture") with nothing left behind; the temporary is removed when the
// object goes without having been put in place.
class PreparedFile {
public:
    PreparedFile(const std::filesystem::path& target, std::string_view content);
    PreparedFile(PreparedFile&& other) noexcept
        : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {}))
    {
    }
    PreparedFile& operator=(PreparedFile&&) = delete;
    ~PreparedFile();

    // Renames the temporary over the file. Throws UserError ("remplacement"),
    // the file then as it was.
    void replaceTarget();
    // Renames the temporary into place when no file is there; false, with the
    // file there left as it is, otherwise. Throws UserError ("remplacement").
    bool createTarget();

    const std::filesystem::path& target() const { return target_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty once in place or removed
};

// True for the name (without folder) of such a temporary.
bool isTemporaryName(std::string_view fileName);
// Removes the temporaries lying in folder (not in its subfolders); a missing
// folder has none. For a writer that holds the folder's layout lock only: no
// other writer's temporary can be live there then.
void removeLeftoverTemporaries(const std::filesystem::path& folder);

// From the call on, a write past the process's file-size limit (ulimit -f)
// fails with an error that the writers report in French, instead of ending
// the program by a signal (SIGXFSZ). Called once as the program starts.
void reportFileSizeLimitAsError();

}  // namespace ferovia
