// Appended files on Linux: the file's name is made durable too by syncing its
// folder once the file is created; the flush is fdatasync.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/AppendedFile.h"

namespace ferovia {

AppendedFile::AppendedFile(const std::filesystem::path& path)
{
    // Without blocking on a FIFO put there since the caller looked.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd_ < 0) throw Failure("ouverture", errno);
    // The new (empty) file's name reaches the disk too.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void AppendedFile::append(std::string_view text)
{
    if (fd_ < 0) throw Failure("écriture", EBADF);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure("écriture", errno);
        done += static_cast<std::size_t>(n);
    }
}

void AppendedFile::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int flushToDisk(int fd)
{
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

}  // namespace ferovia
