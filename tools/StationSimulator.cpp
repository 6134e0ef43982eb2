/*
 * Runs a SimulatedStation behind a pseudo-terminal linked as a COM port, so a program talks to it
 * as it would to a real serial station. The constructor opens the terminal, a self-pipe for
 * stop(), the COM link and, when it can, an inotify watch on the device. It then builds the
 * station with sendToProgram as the station's way to write. run() polls the pipe, the line, the
 * watch and the typed input, with a timeout taken from the station's next due time, and hands
 * bytes, port openings and closings, and typed code lines to the station.
 */
#include "tools/StationSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/ComPorts.h"
#include "base/Errors.h"
#include "base/SystemErrors.h"

namespace ferovia {

namespace fs = std::filesystem;

namespace {

// Seconds that run() leaves the line out of its poll after a read gave end of file or an error;
// 0.1 becomes a 100 ms cap on the poll timeout.
constexpr double kHangupPause = 0.1;

std::string systemError()
{
    return systemErrorText(errno);
}

PseudoTerminal openTerminal()
{
    try {
        return PseudoTerminal();
    } catch (const std::system_error& e) {
        throw UserError(
            "Impossible d'ouvrir un pseudo-terminal pour la station simulée : " + systemErrorText(e.code()) + ".");
    }
}

bool isGonePseudoTerminal(const fs::path& target)
{
    std::error_code ec;
    // Only a link target under /dev/pts/ that no longer exists counts as gone; a live terminal,
    // perhaps another simulator's, or any other path is kept.
    return target.string().starts_with("/dev/pts/") &&
           fs::symlink_status(target, ec).type() == fs::file_type::not_found;
}

// Links COM n to the terminal, never replacing a link someone made, only a
// leftover of a simulated station that ended without cleaning up.
void makeComLink(int comNumber, PseudoTerminal& terminal)
{
    fs::path folder = comPortLinkFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw UserError("Impossible de créer le dossier des ports « " + folder.string() +
                        " » : " + systemErrorText(ec) + ".");

    fs::path link = comPortLink(comNumber);
    std::string com = "COM" + std::to_string(comNumber);
    fs::file_status status = fs::symlink_status(link, ec);
    if (fs::exists(status)) {
        if (!fs::is_symlink(status)) {
            throw UserError("« " + link.string() + " » existe déjà et n'est pas un lien : la station simulée ne le " +
                            "remplace pas. Choisissez un autre numéro de port que " + com + ".");
        }
        fs::path target = fs::read_symlink(link, ec);
        // A failed read_symlink leaves target empty, so that case is refused too, and without the
        // hint.
        if (ec || !isGonePseudoTerminal(target)) {
            std::string hint =
                target.string().starts_with("/dev/pts/") ? " (une autre station simulée est sans doute lancée)" : "";
            throw UserError("Le port " + com + " est déjà lié à « " + target.string() + " » par « " + link.string() +
                            " »" + hint + " : la station simulée ne remplace pas ce lien. Choisissez un autre " +
                            "numéro de port, ou retirez ce lien s'il ne sert plus.");
        }
        fs::remove(link, ec);
    }
    try {
        terminal.linkAs(link);
    } catch (const fs::filesystem_error& e) {
        throw UserError("Impossible de créer le lien « " + link.string() + " » : " + systemErrorText(e.code()) + ".");
    }
}

}  // namespace

StationSimulator::StationSimulator(int comNumber, SimulatedStationSettings settings, std::ostream& log,
                                   std::ostream& errors, int inputFd)
    : errors_(errors), inputFd_(inputFd), terminal_(openTerminal())
{
    // The pipe lets stop() wake the poll in run(); being non-blocking, a write from stop() never
    // blocks, even in a signal handler.
    if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw UserError("Impossible de préparer la station simulée : " + systemError() + ".");
    }
    try {
        makeComLink(comNumber, terminal_);
    } catch (...) {
        // The constructor has not finished, so the destructor will not run: the pipe ends opened
        // above are closed here before the error goes on.
        for (int fd : wakeFds_) ::close(fd);
        throw;
    }

    // Without inotify the station cannot tell when a program holds the port:
    // it then sends at any time.
    watchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd_ >= 0 && ::inotify_add_watch(watchFd_, device().c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(watchFd_);
        watchFd_ = -1;
    }
    // This overrides whatever the caller set, so the station relies on port openings only when the
    // watch actually exists.
    settings.seesPortOpenings = watchFd_ >= 0;
    station_ = std::make_unique<SimulatedStation>(
        std::move(settings), clock_, log, [this](std::span<const uint8_t> codes) { return sendToProgram(codes); });
}

StationSimulator::~StationSimulator()
{
    for (int fd : {watchFd_, wakeFds_[0], wakeFds_[1]}) {
        if (fd >= 0) ::close(fd);
    }
}

void StationSimulator::stop()
{
    // Nothing reads the pipe back, so after one call every later poll in run() finds it readable
    // and returns false. A full pipe makes the write fail, which changes nothing because the pipe
    // is then already readable.
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFds_[1], &byte, 1);
}

bool StationSimulator::run()
{
    enum { kWake, kLine, kWatch, kInput, kCount };
    for (;;) {
        // Lets the station play whatever is due before waiting; true means a script rule ended the
        // run.
        if (station_->playDue()) return true;

        double now = clock_.now();
        bool lineQuiet = now < lineQuietUntil_;
        // Poll skips a descriptor of -1: the line while it is quiet, the watch without inotify,
        // and the input once it has ended.
        pollfd fds[kCount] = {
            {wakeFds_[0], POLLIN, 0},
            {lineQuiet ? -1 : terminal_.device(), POLLIN, 0},
            {watchFd_, POLLIN, 0},
            {inputFd_, POLLIN, 0},
        };
        int timeout = -1;
        std::optional<double> due = station_->nextDue();
        if (lineQuiet) due = due ? std::min(*due, lineQuietUntil_) : lineQuietUntil_;
        // The wait is rounded up to whole milliseconds so poll does not wake just before the due
        // time and spin: 12.3 ms ahead gives 13, and a time already past gives 0. With nothing
        // due, -1 waits without limit.
        if (due) timeout = static_cast<int>(std::ceil(std::max(0.0, *due - now) * 1000.0));
        if (::poll(fds, kCount, timeout) < 0) {
            if (errno == EINTR) continue;
            throw UserError("La station simulée ne peut plus attendre ses entrées : " + systemError() + ".");
        }
        if (fds[kWake].revents) {
            station_->stopRequested();
            return false;
        }
        if (fds[kWatch].revents) readPortEvents();
        if (fds[kLine].revents) readLine();
        if (fds[kInput].revents) readInput();
    }
}

void StationSimulator::readLine()
{
    uint8_t bytes[256];
    ssize_t n = ::read(terminal_.device(), bytes, sizeof bytes);
    // EAGAIN and EINTR are not hang-ups; the next round of run() looks again.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        // The line hung up (it should not while this side holds it open):
        // look again a little later rather than spin on it.
        lineQuietUntil_ = clock_.now() + kHangupPause;
        return;
    }
    station_->receive(std::span<const uint8_t>(bytes, static_cast<size_t>(n)));
}

void StationSimulator::readPortEvents()
{
    // Each inotify record is an inotify_event header followed by len bytes of name, so the buffer
    // is aligned for the header and walked record by record.
    alignas(inotify_event) char buffer[4096];
    ssize_t n = ::read(watchFd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // IN_CLOSE covers closes after writing and after reading only. The exclusive hold is
        // lifted and the input flushed only when portClosed() returns true.
        if (event->mask & IN_OPEN) {
            station_->portOpened();
        } else if ((event->mask & IN_CLOSE) && station_->portClosed()) {
            // A program that opened the port for itself alone (TIOCEXCL, as Qt
            // does) and died without closing it left it so: the line outlives
            // it, since this side holds it, and would refuse the next program.
            ::ioctl(terminal_.port(), TIOCNXCL);
            // What the program left unread would reach the next one: a real line loses it.
            ::tcflush(terminal_.port(), TCIFLUSH);
        }
    }
}

void StationSimulator::readInput()
{
    char buffer[1024];
    ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        // End of the input: the station goes on with its script alone.
        if (!inputBuffer_.empty()) takeInputLine(inputBuffer_);
        inputBuffer_.clear();
        inputFd_ = -1;
        return;
    }
    inputBuffer_.append(buffer, static_cast<size_t>(n));
    size_t end;
    // Every complete line is taken in order, and what follows the last newline waits for more: "1
    // 2\n3" sends "1 2" and keeps "3".
    while ((end = inputBuffer_.find('\n')) != std::string::npos) {
        std::string line = inputBuffer_.substr(0, end);
        inputBuffer_.erase(0, end + 1);
        takeInputLine(line);
    }
}

void StationSimulator::takeInputLine(const std::string& line)
{
    try {
        station_->sendTyped(parseCodeLine(line));
    } catch (const UserError& e) {
        errors_ << "station-sim : ligne ignorée « " << line << " » : " << e.what()
                << " (tapez des codes de 0 à 255 séparés par des espaces).\n"
                << std::flush;
    }
}

size_t StationSimulator::sendToProgram(std::span<const uint8_t> codes)
{
    size_t written = 0;
    // Writes until all codes are out, retrying after a signal and stopping at any other error or a
    // zero write. The count returned may then be short, and the station gets it back through its
    // callback.
    while (written < codes.size()) {
        ssize_t n = ::write(terminal_.device(), codes.data() + written, codes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    return written;
}

}  // namespace ferovia
