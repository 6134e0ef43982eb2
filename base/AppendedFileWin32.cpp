// Appended files on Windows, through the C runtime's descriptors: opened in
// binary mode (no line end is translated) with reading left to others. The
// flush is FlushFileBuffers on the descriptor's handle, which also writes the
// file's entry in its folder.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "base/AppendedFile.h"

namespace ferovia {

AppendedFile::AppendedFile(const std::filesystem::path& path)
{
    fd_ = ::_wsopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _SH_DENYWR,
                    _S_IREAD | _S_IWRITE);
    if (fd_ < 0) throw Failure("ouverture", errno);
}

void AppendedFile::append(std::string_view text)
{
    if (fd_ < 0) throw Failure("écriture", EBADF);
    std::size_t done = 0;
    while (done < text.size()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(text.size() - done, 1u << 30));
        const int n = ::_write(fd_, text.data() + done, chunk);
        if (n < 0) throw Failure("écriture", errno);
        done += static_cast<std::size_t>(n);
    }
}

void AppendedFile::close()
{
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
}

int flushToDisk(int fd)
{
    // Not _commit: some C runtimes let a descriptor that is not open pass
    // without an error number, or with a stale one.
    const intptr_t handle = ::_get_osfhandle(fd);
    if (handle == -1) return EBADF;
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) return 0;
    switch (GetLastError()) {
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

}  // namespace ferovia
