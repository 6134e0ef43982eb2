// Reading on Linux: the path is looked at first (stat), then opened without
// blocking (O_NONBLOCK: a FIFO put there meanwhile opens at once) and looked
// at again on the descriptor, which is what is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/RegularFile.h"

namespace ferovia {

namespace {

FileKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::directory;
    if (S_ISFIFO(mode)) return FileKind::fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
    if (S_ISSOCK(mode)) return FileKind::socket;
    return FileKind::other;
}

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

}  // namespace

FileReading readRegularFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    FileReading content;
    content.kind = fileKind(path, content.error);
    if (content.error || content.kind != FileKind::regular) return content;

    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            content.kind = FileKind::missing;
        } else {
            content.error = lastError();
        }
        return content;
    }
    content.opened = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        content.error = lastError();
    } else if (content.kind = kindOfMode(st.st_mode); content.kind != FileKind::regular) {
        // Replaced between the look and the opening.
    } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        content.tooLarge = true;
    } else {
        content.bytes.reserve(static_cast<std::size_t>(st.st_size));
        char chunk[16 * 1024];
        while (true) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                content.error = lastError();
                break;
            }
            if (n == 0) break;
            content.bytes.append(chunk, static_cast<std::size_t>(n));
            // A file that grows, or one whose size the system does not tell.
            if (content.bytes.size() > maxBytes) {
                content.tooLarge = true;
                break;
            }
        }
    }
    ::close(fd);
    if (content.error || content.tooLarge || content.kind != FileKind::regular) content.bytes.clear();
    return content;
}

}  // namespace ferovia
