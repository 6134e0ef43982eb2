#include "tools/StationSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/ComPorts.h"
#include "base/Errors.h"

namespace ferovia {

namespace fs = std::filesystem;

namespace {

constexpr double kHangupPause = 0.1;

void closeOnExec(int fd)
{
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}
void nonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::string systemError()
{
    return std::strerror(errno);
}

bool isGonePseudoTerminal(const fs::path& target)
{
    std::error_code ec;
    return target.string().starts_with("/dev/pts/") &&
           fs::symlink_status(target, ec).type() == fs::file_type::not_found;
}

// Links COM n to the device, never replacing a link someone made, only a
// leftover of a simulated station that ended without cleaning up.
fs::path makeComLink(int comNumber, const fs::path& device)
{
    fs::path folder = comPortLinkFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw UserError("Impossible de créer le dossier des ports « " + folder.string() + " » : " + ec.message() + ".");

    fs::path link = comPortLink(comNumber);
    std::string com = "COM" + std::to_string(comNumber);
    fs::file_status status = fs::symlink_status(link, ec);
    if (fs::exists(status)) {
        if (!fs::is_symlink(status)) {
            throw UserError("« " + link.string() + " » existe déjà et n'est pas un lien : la station simulée ne le " +
                            "remplace pas. Choisissez un autre numéro de port que " + com + ".");
        }
        fs::path target = fs::read_symlink(link, ec);
        if (ec || !isGonePseudoTerminal(target)) {
            std::string hint =
                target.string().starts_with("/dev/pts/") ? " (une autre station simulée est sans doute lancée)" : "";
            throw UserError("Le port " + com + " est déjà lié à « " + target.string() + " » par « " + link.string() +
                            " »" + hint + " : la station simulée ne remplace pas ce lien. Choisissez un autre " +
                            "numéro de port, ou retirez ce lien s'il ne sert plus.");
        }
        fs::remove(link, ec);
    }
    fs::create_symlink(device, link, ec);
    if (ec) throw UserError("Impossible de créer le lien « " + link.string() + " » : " + ec.message() + ".");
    return link;
}

std::string codesText(const std::vector<uint8_t>& codes, size_t from = 0)
{
    std::string text;
    for (size_t i = from; i < codes.size(); ++i) text += (i > from ? ", " : "") + std::to_string(codes[i]);
    return text;
}

}  // namespace

StationSimulator::StationSimulator(int comNumber, std::vector<ScriptRule> script, std::ostream& log,
                                   std::ostream& errors, int inputFd)
    : log_(log), errors_(errors), inputFd_(inputFd), player_(std::move(script))
{
    struct termios raw {};
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B9600);
    if (::openpty(&masterFd_, &slaveFd_, nullptr, &raw, nullptr) != 0) {
        throw UserError("Impossible d'ouvrir un pseudo-terminal pour la station simulée : " + systemError() + ".");
    }
    closeOnExec(masterFd_);
    closeOnExec(slaveFd_);
    nonBlocking(masterFd_);
    char name[128];
    if (::ptsname_r(masterFd_, name, sizeof name) != 0) {
        ::close(masterFd_);
        ::close(slaveFd_);
        throw UserError("Impossible de nommer le pseudo-terminal de la station simulée : " + systemError() + ".");
    }
    device_ = name;
    if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(masterFd_);
        ::close(slaveFd_);
        throw UserError("Impossible de préparer la station simulée : " + systemError() + ".");
    }
    try {
        link_ = makeComLink(comNumber, device_);
    } catch (...) {
        for (int fd : {masterFd_, slaveFd_, wakeFds_[0], wakeFds_[1]}) ::close(fd);
        throw;
    }

    // Without inotify the station cannot tell when a program holds the port:
    // it then sends at any time.
    watchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd_ >= 0 && ::inotify_add_watch(watchFd_, device_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(watchFd_);
        watchFd_ = -1;
    }
    start_ = std::chrono::steady_clock::now();
}

StationSimulator::~StationSimulator()
{
    std::error_code ec;
    if (fs::read_symlink(link_, ec) == device_ && !ec) fs::remove(link_, ec);
    for (int fd : {masterFd_, slaveFd_, watchFd_, wakeFds_[0], wakeFds_[1]}) {
        if (fd >= 0) ::close(fd);
    }
}

void StationSimulator::stop()
{
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFds_[1], &byte, 1);
}

double StationSimulator::elapsed() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void StationSimulator::logLine(double time, const std::string& text)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8.3f ", time);
    log_ << stamp << text << '\n' << std::flush;
}

bool StationSimulator::run()
{
    enum { kWake, kLine, kWatch, kInput, kCount };
    for (;;) {
        double now = elapsed();
        for (const ScriptAction& action : player_.takeDue(now)) {
            if (action.exit) {
                logLine(now, "fin de la simulation (ligne " + std::to_string(action.line) + " du script)");
                return true;
            }
            send(action.send, now, " (ligne " + std::to_string(action.line) + " du script)");
        }

        bool lineQuiet = now < lineQuietUntil_;
        pollfd fds[kCount] = {
            {wakeFds_[0], POLLIN, 0},
            {lineQuiet ? -1 : masterFd_, POLLIN, 0},
            {watchFd_, POLLIN, 0},
            {inputFd_, POLLIN, 0},
        };
        int timeout = -1;
        std::optional<double> due = player_.nextDue();
        if (lineQuiet) due = due ? std::min(*due, lineQuietUntil_) : lineQuietUntil_;
        if (due) timeout = static_cast<int>(std::ceil(std::max(0.0, *due - now) * 1000.0));
        if (::poll(fds, kCount, timeout) < 0) {
            if (errno == EINTR) continue;
            throw UserError("La station simulée ne peut plus attendre ses entrées : " + systemError() + ".");
        }
        now = elapsed();
        if (fds[kWake].revents) {
            logLine(now, "fin de la simulation (arrêt demandé)");
            return false;
        }
        if (fds[kWatch].revents) readPortEvents(now);
        if (fds[kLine].revents) readLine(now);
        if (fds[kInput].revents) readInput(now);
    }
}

void StationSimulator::readLine(double now)
{
    uint8_t bytes[256];
    ssize_t n = ::read(masterFd_, bytes, sizeof bytes);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        // The line hung up (it should not while this side holds it open):
        // look again a little later rather than spin on it.
        lineQuietUntil_ = now + kHangupPause;
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        logLine(now, "reçu : " + std::to_string(bytes[i]));
        for (const StationCommand& command : decoder_.feed(bytes[i])) logLine(now, describe(command));
        player_.received(bytes[i], now);
    }
}

void StationSimulator::readPortEvents(double now)
{
    alignas(inotify_event) char buffer[4096];
    ssize_t n = ::read(watchFd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_OPEN) {
            ++openCount_;
            logLine(now, "port ouvert par un programme");
            player_.portOpened(now);
        } else if ((event->mask & IN_CLOSE) && openCount_ > 0) {
            if (--openCount_ == 0) {
                // What the program left unread would reach the next one: a real line loses it.
                ::tcflush(slaveFd_, TCIFLUSH);
                logLine(now, "port fermé par le programme");
            }
        }
    }
}

void StationSimulator::readInput(double now)
{
    char buffer[1024];
    ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        // End of the input: the station goes on with its script alone.
        if (!inputBuffer_.empty()) takeInputLine(inputBuffer_, now);
        inputBuffer_.clear();
        inputFd_ = -1;
        return;
    }
    inputBuffer_.append(buffer, static_cast<size_t>(n));
    size_t end;
    while ((end = inputBuffer_.find('\n')) != std::string::npos) {
        std::string line = inputBuffer_.substr(0, end);
        inputBuffer_.erase(0, end + 1);
        takeInputLine(line, now);
    }
}

void StationSimulator::takeInputLine(const std::string& line, double now)
{
    try {
        std::vector<uint8_t> codes = parseCodeLine(line);
        if (!codes.empty()) send(codes, now, "");
    } catch (const UserError& e) {
        errors_ << "station-sim : ligne ignorée « " << line << " » : " << e.what()
                << " (tapez des codes de 0 à 255 séparés par des espaces).\n"
                << std::flush;
    }
}

void StationSimulator::send(const std::vector<uint8_t>& codes, double now, const std::string& origin)
{
    if (!programHasPort()) {
        logLine(now, "non envoyé, aucun programme n'a ouvert le port : " + codesText(codes) + origin);
        return;
    }
    size_t written = 0;
    while (written < codes.size()) {
        ssize_t n = ::write(masterFd_, codes.data() + written, codes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    if (written > 0)
        logLine(now, "envoyé : " + codesText(std::vector<uint8_t>(codes.begin(), codes.begin() + written)) + origin);
    if (written < codes.size()) {
        logLine(now, "non envoyé, le programme ne lit plus le port : " + codesText(codes, written) + origin);
    }
}

}  // namespace ferovia
