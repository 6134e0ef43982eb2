// Files replaced whole on Linux: the temporary is made by mkostemp, given the
// mode of the file it replaces, flushed by fsync and renamed into place. A
// new file is put in place by renameat2 without replacing; where the file
// system has no such rename, by a hard link; where it has no links either,
// by a rename after a look, which the layout lock keeps from racing.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/SystemErrors.h"

namespace ferovia {

namespace {

[[noreturn]] void fail(const std::filesystem::path& target, const char* step, int error)
{
    throw UserError("Impossible d'écrire le fichier « " + target.generic_string() + " » (" + step + " : " +
                    systemErrorText(error) + ").");
}

}  // namespace

PreparedFile::PreparedFile(const std::filesystem::path& target, std::string_view content) : target_(target)
{
    struct stat old {};
    const mode_t mode =
        ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : mode_t{0644};
    std::string temporary = target.native() + std::string(kTemporaryMark) + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) fail(target, "création", errno);
    auto abandon = [&](const char* step) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        fail(target, step, error);
    };
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("écriture");
        }
        done += static_cast<std::size_t>(n);
    }
    // mkostemp makes the file private: it takes the mode of the file it replaces.
    ::fchmod(fd, mode);
    if (::fsync(fd) != 0) abandon("écriture");
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(target, "écriture", error);
    }
    temporary_ = temporary;
}

PreparedFile::~PreparedFile()
{
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void PreparedFile::replaceTarget()
{
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(target_, "remplacement", errno);
    temporary_.clear();
}

bool PreparedFile::createTarget()
{
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
        temporary_.clear();
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) fail(target_, "remplacement", errno);
    // No rename without replacing here: a hard link is made only where no
    // file is.
    if (::link(temporary_.c_str(), target_.c_str()) == 0) return true;  // the temporary goes with the object
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != EOPNOTSUPP) fail(target_, "remplacement", errno);
    struct stat there {};
    if (::lstat(target_.c_str(), &there) == 0) return false;
    replaceTarget();
    return true;
}

void reportFileSizeLimitAsError()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace ferovia
