// The communication calls on Linux: a port is a terminal device opened without
// blocking and set raw (no line discipline: every byte passes untouched, as on
// a Windows port); reads and writes wait with poll() up to their total
// time-outs and finish before they return, so nothing is ever left pending.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>

#include "link/modcomm/CommMode.h"
#include "link/modcomm/CommSystem.h"

namespace ferovia::modCOMM::sys {

// Values no errno takes: reads and writes here never go on in the background.
const int32_t kErrorIoPending = -997;
const int32_t kErrorIoIncomplete = -996;
const int32_t kErrorInvalidParameter = EINVAL;
const int32_t kErrorOutOfMemory = ENOMEM;

namespace {

using Clock = std::chrono::steady_clock;

struct OpenPort {
    Timeouts timeouts{};
    // The driver's error counters when the error flags were last taken; only
    // real serial ports keep them.
    std::optional<serial_icounter_struct> counters;
};

// The descriptors this layer opened: a call on any other descriptor fails, so
// that a stale handle never reaches a file that happens to reuse its number.
std::map<int, OpenPort> openPorts;
int32_t lastError = 0;

bool fail(int error)
{
    lastError = error;
    return false;
}

OpenPort* find(Handle port)
{
    auto it = openPorts.find(port);
    return it == openPorts.end() ? nullptr : &it->second;
}

std::optional<serial_icounter_struct> errorCounters(int fd)
{
    serial_icounter_struct counters{};
    if (::ioctl(fd, TIOCGICOUNT, &counters) != 0) return std::nullopt;
    return counters;
}

std::optional<speed_t> speedCode(uint32_t baud)
{
    static const std::map<uint32_t, speed_t> codes = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
        {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    auto it = codes.find(baud);
    if (it == codes.end()) return std::nullopt;
    return it->second;
}

bool applyMode(const CommMode& mode, CommDcb& settings)
{
    if (mode.baud) {
        std::optional<speed_t> speed = speedCode(*mode.baud);
        if (!speed) return false;
        cfsetispeed(&settings, *speed);
        cfsetospeed(&settings, *speed);
    }
    if (mode.parity) {
        settings.c_cflag &= ~(PARENB | PARODD | CMSPAR);
        settings.c_iflag &= ~INPCK;
        switch (*mode.parity) {
            case 'E':
                settings.c_cflag |= PARENB;
                break;
            case 'O':
                settings.c_cflag |= PARENB | PARODD;
                break;
            case 'M':
                settings.c_cflag |= PARENB | PARODD | CMSPAR;
                break;
            case 'S':
                settings.c_cflag |= PARENB | CMSPAR;
                break;
            default:
                break;
        }
        if (settings.c_cflag & PARENB) settings.c_iflag |= INPCK;
    }
    if (mode.dataBits) {
        static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
        settings.c_cflag = (settings.c_cflag & ~CSIZE) | sizes[*mode.dataBits - 5];
    }
    if (mode.stopBits) {
        // A UART sends 1.5 stop bits for 5-bit characters when asked for 2.
        settings.c_cflag &= ~CSTOPB;
        if (*mode.stopBits != StopBits::One) settings.c_cflag |= CSTOPB;
    }
    if (mode.xon) {
        settings.c_iflag &= ~(IXON | IXOFF | IXANY);
        if (*mode.xon) settings.c_iflag |= IXON | IXOFF;
    }
    // One RTS/CTS handshake serves both directions: on when either side asks
    // for it, off when the text turns off the side it names.
    const bool rtsHandshake = mode.rts == LineControl::Handshake;
    if (mode.octs || mode.rts) {
        settings.c_cflag &= ~CRTSCTS;
        if (mode.octs == true || rtsHandshake) settings.c_cflag |= CRTSCTS;
    }
    if (mode.dtr) settings.dtrControl = *mode.dtr;
    if (mode.rts) settings.rtsControl = *mode.rts;
    if (mode.odsr) settings.outxDsrFlow = *mode.odsr;
    if (mode.idsr) settings.dsrSensitivity = *mode.idsr;
    return true;
}

// Raises or drops the lines the settings name. A device without modem lines
// (a pseudo-terminal) has nothing to drive.
bool driveLines(int fd, const CommDcb& dcb)
{
    int lines = 0;
    if (::ioctl(fd, TIOCMGET, &lines) != 0) return true;
    auto drive = [fd](int line, const std::optional<LineControl>& control) {
        if (!control) return true;
        // A handshake line stays on while the driver paces by it (RTS), or
        // for want of a DTR handshake; a toggled RTS too.
        const bool on = *control != LineControl::Off;
        return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0 || fail(errno);
    };
    return drive(TIOCM_DTR, dcb.dtrControl) && drive(TIOCM_RTS, dcb.rtsControl);
}

int millisecondsUntil(Clock::time_point deadline)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on the port until deadline (none: no limit). Returns the
// events, 0 on time-out, -1 on failure (lastError set).
int waitFor(int fd, short events, std::optional<Clock::time_point> deadline)
{
    while (true) {
        pollfd p{fd, events, 0};
        int timeout = deadline ? millisecondsUntil(*deadline) : -1;
        int ready = ::poll(&p, 1, timeout);
        if (ready > 0) return p.revents;
        if (ready == 0) return 0;
        if (errno != EINTR) {
            fail(errno);
            return -1;
        }
    }
}

std::optional<Clock::time_point> totalDeadline(uint32_t multiplier, uint32_t constant, uint32_t count)
{
    uint64_t total = uint64_t{multiplier} * count + constant;
    if (total == 0) return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(total);
}

}  // namespace

Handle createFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return kInvalidHandle;
    }
    // Not shared: a second open of the device, here or by another program
    // that locks it too, is refused while this one holds it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        fail(error);
        return kInvalidHandle;
    }
    openPorts[fd] = OpenPort{};
    return fd;
}

bool setupComm(Handle port, uint32_t, uint32_t)
{
    // The driver sizes its own queues. What is set up here is the raw line
    // that a serial port is on Windows; character format and speed are kept
    // for the mode text to change.
    OpenPort* open = find(port);
    if (!open) return fail(EBADF);
    termios settings{};
    if (::tcgetattr(port, &settings) != 0) return fail(errno);
    const tcflag_t format = settings.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    ::cfmakeraw(&settings);
    settings.c_cflag = (settings.c_cflag & ~(CSIZE | PARENB)) | format | CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(port, TCSANOW, &settings) != 0) return fail(errno);
    open->counters = errorCounters(port);
    return true;
}

bool purgeComm(Handle port, uint32_t flags)
{
    // The aborts have nothing to stop: reads and writes end before they return.
    if (!find(port)) return fail(EBADF);
    const bool tx = flags & kPurgeTxClear;
    const bool rx = flags & kPurgeRxClear;
    termios settings{};
    int done = tx && rx ? ::tcflush(port, TCIOFLUSH)
               : tx     ? ::tcflush(port, TCOFLUSH)
               : rx     ? ::tcflush(port, TCIFLUSH)
                        : ::tcgetattr(port, &settings);
    return done == 0 || fail(errno);
}

bool setCommTimeouts(Handle port, const Timeouts& timeouts)
{
    OpenPort* open = find(port);
    if (!open) return fail(EBADF);
    open->timeouts = timeouts;
    return true;
}

bool getCommState(Handle port, CommDcb& dcb)
{
    if (!find(port)) return fail(EBADF);
    if (::tcgetattr(port, &dcb) != 0) return fail(errno);
    dcb.dtrControl.reset();
    dcb.rtsControl.reset();
    return true;
}

bool buildCommDcb(const std::string& mode, CommDcb& dcb)
{
    std::optional<CommMode> named = parseCommMode(mode);
    CommDcb changed = dcb;
    if (!named || !applyMode(*named, changed)) return fail(EINVAL);
    dcb = changed;
    return true;
}

bool setCommState(Handle port, const CommDcb& dcb)
{
    if (!find(port)) return fail(EBADF);
    if (::tcsetattr(port, TCSANOW, &dcb) != 0) return fail(errno);
    return driveLines(port, dcb);
}

bool closeHandle(Handle port)
{
    if (!find(port)) return fail(EBADF);
    openPorts.erase(port);
    // On Linux the descriptor is released even when close() reports EINTR.
    return ::close(port) == 0 || errno == EINTR || fail(errno);
}

bool clearCommError(Handle port, uint32_t& errorFlags, CommStatus& status)
{
    OpenPort* open = find(port);
    if (!open) return fail(EBADF);
    int waiting = 0;
    int unsent = 0;
    if (::ioctl(port, FIONREAD, &waiting) != 0) return fail(errno);
    if (::ioctl(port, TIOCOUTQ, &unsent) != 0) unsent = 0;
    status.inQueue = static_cast<uint32_t>(waiting);
    status.outQueue = static_cast<uint32_t>(unsent);

    // The flags are the errors counted since they were last taken.
    errorFlags = 0;
    std::optional<serial_icounter_struct> now = errorCounters(port);
    if (now && open->counters) {
        const serial_icounter_struct& before = *open->counters;
        if (now->buf_overrun != before.buf_overrun) errorFlags |= kErrorRxOver;
        if (now->overrun != before.overrun) errorFlags |= kErrorOverrun;
        if (now->parity != before.parity) errorFlags |= kErrorRxParity;
        if (now->frame != before.frame) errorFlags |= kErrorFrame;
        if (now->brk != before.brk) errorFlags |= kErrorBreak;
    }
    open->counters = now;
    return true;
}

bool readFile(Handle port, char* buffer, uint32_t count, uint32_t& countRead)
{
    countRead = 0;
    OpenPort* open = find(port);
    if (!open) return fail(EBADF);
    const Timeouts& t = open->timeouts;
    // An interval of all bits set with no total time-out returns at once with
    // what is waiting; otherwise the read waits up to its total time-out.
    // Time-outs between two bytes are not carried out (nothing here sets one).
    const bool atOnce = t.readInterval == 0xFFFFFFFFu && t.readTotalMultiplier == 0 && t.readTotalConstant == 0;
    std::optional<Clock::time_point> deadline = totalDeadline(t.readTotalMultiplier, t.readTotalConstant, count);
    while (countRead < count) {
        ssize_t n = ::read(port, buffer + countRead, count - countRead);
        if (n > 0) {
            countRead += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return fail(errno);
        if (atOnce) break;
        int events = waitFor(port, POLLIN, deadline);
        if (events < 0) return false;
        if (events == 0) break;  // total time-out: what came is the result
        if (events & (POLLHUP | POLLERR | POLLNVAL)) {
            // The device is gone: keep the bytes that came before, if any.
            n = ::read(port, buffer + countRead, count - countRead);
            if (n > 0) countRead += static_cast<uint32_t>(n);
            if (countRead > 0) break;
            return fail(EIO);
        }
    }
    return true;
}

bool writeFile(Handle port, const char* bytes, uint32_t count, uint32_t& countWritten)
{
    countWritten = 0;
    OpenPort* open = find(port);
    if (!open) return fail(EBADF);
    const Timeouts& t = open->timeouts;
    std::optional<Clock::time_point> deadline = totalDeadline(t.writeTotalMultiplier, t.writeTotalConstant, count);
    while (countWritten < count) {
        ssize_t n = ::write(port, bytes + countWritten, count - countWritten);
        if (n > 0) {
            countWritten += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return fail(errno);
        int events = waitFor(port, POLLOUT, deadline);
        if (events < 0) return false;
        if (events == 0) break;  // total time-out: the count says how far it got
        if (events & (POLLHUP | POLLERR | POLLNVAL)) return fail(EIO);
    }
    return true;
}

bool getOverlappedResult(Handle, uint32_t&)
{
    // Nothing is ever pending here (see readFile and writeFile).
    return fail(EINVAL);
}

bool getCommModemStatus(Handle port, uint32_t& status)
{
    if (!find(port)) return fail(EBADF);
    int lines = 0;
    if (::ioctl(port, TIOCMGET, &lines) != 0) return fail(errno);
    status = 0;
    if (lines & TIOCM_CTS) status |= kModemCtsOn;
    if (lines & TIOCM_DSR) status |= kModemDsrOn;
    if (lines & TIOCM_RNG) status |= kModemRingOn;
    if (lines & TIOCM_CAR) status |= kModemRlsdOn;
    return true;
}

bool escapeCommFunction(Handle port, uint32_t function)
{
    if (!find(port)) return fail(EBADF);
    int line = 0;
    int done = -1;
    switch (function) {
        case kSetXoff:
            done = ::tcflow(port, TCOOFF);
            break;
        case kSetXon:
            done = ::tcflow(port, TCOON);
            break;
        case kSetRts:
            line = TIOCM_RTS;
            done = ::ioctl(port, TIOCMBIS, &line);
            break;
        case kClrRts:
            line = TIOCM_RTS;
            done = ::ioctl(port, TIOCMBIC, &line);
            break;
        case kSetDtr:
            line = TIOCM_DTR;
            done = ::ioctl(port, TIOCMBIS, &line);
            break;
        case kClrDtr:
            line = TIOCM_DTR;
            done = ::ioctl(port, TIOCMBIC, &line);
            break;
        case kSetBreak:
            done = ::ioctl(port, TIOCSBRK);
            break;
        case kClrBreak:
            done = ::ioctl(port, TIOCCBRK);
            break;
        default:
            return fail(EINVAL);
    }
    return done == 0 || fail(errno);
}

int32_t getLastError()
{
    return lastError;
}

uint32_t formatMessage(int32_t code, char* buffer, uint32_t size)
{
    // The untranslated text, and none for a number the system does not know.
    const char* text = ::strerrordesc_np(code);
    if (!text || size == 0) return 0;
    uint32_t length = static_cast<uint32_t>(std::min<std::size_t>(std::strlen(text), size - 1));
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return length;
}

}  // namespace ferovia::modCOMM::sys
