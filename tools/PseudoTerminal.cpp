/*
 * Opens a pseudo-terminal pair whose slave starts raw at 9600 baud, marks both ends close-on-exec
 * and the master non-blocking, and records the slave's path. The destructor removes the link only
 * while it still points at that path, then closes the slave before the master.
 */
#include "tools/PseudoTerminal.h"

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace ferovia {

namespace fs = std::filesystem;

namespace {

// Reads the descriptor's current flags with get and writes them back with flag added, so flags
// already set are kept.
void addFlag(int fd, int get, int set, int flag)
{
    ::fcntl(fd, set, ::fcntl(fd, get) | flag);
}

}  // namespace

PseudoTerminal::PseudoTerminal()
{
    struct termios raw {};
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B9600);
    if (::openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "openpty");
    }
    addFlag(master_, F_GETFD, F_SETFD, FD_CLOEXEC);
    addFlag(slave_, F_GETFD, F_SETFD, FD_CLOEXEC);
    addFlag(master_, F_GETFL, F_SETFL, O_NONBLOCK);
    char name[128];
    // A throwing constructor runs no destructor, so both descriptors are closed here by hand.
    if (int error = ::ptsname_r(master_, name, sizeof name); error != 0) {
        ::close(master_);
        ::close(slave_);
        throw std::system_error(error, std::generic_category(), "ptsname_r");
    }
    path_ = name;
}

PseudoTerminal::~PseudoTerminal()
{
    std::error_code ec;
    // A link now pointing elsewhere is left in place; ec absorbs every filesystem error so the
    // destructor never throws.
    if (!link_.empty() && fs::read_symlink(link_, ec) == path_ && !ec) fs::remove(link_, ec);
    letGoOfPort();
    hangUp();
}

void PseudoTerminal::linkAs(const fs::path& link)
{
    fs::create_directories(link.parent_path());
    fs::create_symlink(path_, link);
    link_ = link;
}

void PseudoTerminal::letGoOfPort()
{
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
}

void PseudoTerminal::hangUp()
{
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

}  // namespace ferovia
