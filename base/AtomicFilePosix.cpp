#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "base/Errors.h"

namespace ferovia {

void writeFileAtomically(const std::filesystem::path& path, std::string_view content)
{
    const std::string target = path.generic_string();
    std::string temp = target + ".XXXXXX";
    auto fail = [&](const char* what) {
        int err = errno;
        throw UserError("Impossible d'écrire le fichier « " + target + " » (" + what + " : " + std::strerror(err) +
                        ").");
    };
    int fd = ::mkstemp(temp.data());
    if (fd < 0) fail("création");
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = err;
            fail("écriture");
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; data files are ordinary user files.
    ::fchmod(fd, 0644);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        fail("écriture");
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        fail("remplacement");
    }
}

}  // namespace ferovia
