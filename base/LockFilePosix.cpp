// The lock on Linux: flock on a descriptor of the file, which a child started
// by exec does not inherit. A file that may only be read is locked all the
// same (flock needs no right to write); its holder text is then left as it is.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/LockFile.h"

namespace ferovia {

namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

LockFile::Attempt LockFile::tryTake(const std::filesystem::path& path, std::string_view holder)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return {nullptr, busy};
    }
    const std::string line = std::to_string(::getpid()) + " " + std::string(holder) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, line.data(), line.size(), 0);
        (void)written;  // the holder text only names the holder in a refusal
    }
    return {std::unique_ptr<LockFile>(new LockFile(fd)), false};
}

LockFile::~LockFile()
{
    ::close(static_cast<int>(handle_));
}

std::string LockFile::holderLine(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0) return {};
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    if (n <= 0) return {};
    const std::string_view all(text, static_cast<std::size_t>(n));
    return std::string(all.substr(0, all.find_first_of("\r\n")));
}

}  // namespace ferovia
