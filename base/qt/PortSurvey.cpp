#include "base/qt/PortSurvey.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/ComPorts.h"
#include "base/Errors.h"
#include "base/SystemErrors.h"

namespace ferovia {

namespace fs = std::filesystem;

namespace {

// The file a path finally names, or the path itself when it cannot be resolved.
fs::path resolved(const fs::path& path)
{
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    return ec ? path : real;
}

// The value of a text of one to three digits, or -1.
int smallNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 3) return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// n when name is "COM<n>" with 1 <= n <= 255, else 0.
int comNumberOfLinkName(std::string_view name)
{
    if (!name.starts_with("COM") || name.starts_with("COM0")) return 0;
    int n = smallNumber(name.substr(3));
    return n >= 1 && n <= kMaxComNumber ? n : 0;
}

bool entryExists(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// The USB serial devices: opening one raises DTR, which restarts an Arduino
// (and loses what it was doing), so the survey never opens them.
bool isUsbSerialDevice(const fs::path& device)
{
    const std::string name = device.filename().string();
    return name.starts_with("ttyUSB") || name.starts_with("ttyACM");
}

// True when a process holds device open. Only the user's own processes can be
// seen (/proc hides the descriptors of others), so false may mean unknown.
bool heldOpen(const fs::path& device)
{
    DIR* processes = ::opendir("/proc");
    if (!processes) return false;
    bool held = false;
    while (dirent* process = ::readdir(processes)) {
        std::string_view pid = process->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos) continue;
        const std::string fdFolder = "/proc/" + std::string(pid) + "/fd";
        DIR* descriptors = ::opendir(fdFolder.c_str());
        if (!descriptors) continue;
        while (dirent* fd = ::readdir(descriptors)) {
            if (fd->d_name[0] == '.') continue;
            char target[4096];
            ssize_t length = ::readlink((fdFolder + "/" + fd->d_name).c_str(), target, sizeof target);
            if (length > 0 && device == fs::path(std::string(target, static_cast<std::size_t>(length)))) {
                held = true;
                break;
            }
        }
        ::closedir(descriptors);
        if (held) break;
    }
    ::closedir(processes);
    return held;
}

}  // namespace

bool ProbeComPort(int32_t n)
{
    if (n <= 0) return false;
    std::error_code ec;
    const fs::path device = fs::canonical(comPortDevice(n), ec);
    if (ec) return false;  // nothing there, or a link to nothing
    if (isUsbSerialDevice(device)) {
        return ::access(device.c_str(), R_OK | W_OK) == 0 && !heldOpen(device);
    }
    // No query-only open exists here: open for real, without becoming the
    // controlling terminal and without waiting for a modem line, and close.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::vector<std::string> ListComPorts()
{
    std::vector<std::string> lines;
    for (int n = 1; n <= 16; ++n) {
        lines.push_back("COM" + std::to_string(n) +
                        (ProbeComPort(n) ? "  available" : "  (not available or no such port)"));
    }
    return lines;
}

fs::path stableDeviceName(const fs::path& device, const fs::path& byIdFolder)
{
    fs::path target = resolved(device);
    std::error_code ec;
    for (fs::directory_iterator it(byIdFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (resolved(it->path()) == target) return it->path();
    }
    return {};
}

std::vector<int> comNumbersOf(const fs::path& device)
{
    fs::path target = resolved(device);
    std::vector<int> numbers;
    std::error_code ec;
    for (fs::directory_iterator it(comPortLinkFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        int n = comNumberOfLinkName(it->path().filename().string());
        if (n > 0 && resolved(it->path()) == target) numbers.push_back(n);
    }
    // Without a link of its own, COM n is /dev/ttyS<n-1>.
    std::string name = target.filename().string();
    if (target.parent_path() == "/dev" && name.starts_with("ttyS")) {
        int n = smallNumber(std::string_view(name).substr(4)) + 1;
        if (n >= 1 && n <= kMaxComNumber && !entryExists(comPortLink(n))) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

SerialDevice describeSerialDevice(const fs::path& path, std::string description, const fs::path& byIdFolder)
{
    return {path, std::move(description), stableDeviceName(path, byIdFolder), comNumbersOf(path)};
}

std::vector<SerialDevice> serialDevicesPresent()
{
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        std::string description = info.description().toStdString();
        if (!info.manufacturer().isEmpty() && !info.description().contains(info.manufacturer())) {
            description += (description.empty() ? "" : " — ") + info.manufacturer().toStdString();
        }
        devices.push_back(describeSerialDevice(info.systemLocation().toStdString(), description));
    }
    return devices;
}

fs::path linkComPort(int n, const SerialDevice& device)
{
    if (n < 1 || n > kMaxComNumber) {
        throw UserError("Le numéro de port COM doit être compris entre 1 et " + std::to_string(kMaxComNumber) +
                        " (reçu : " + std::to_string(n) + ").");
    }
    fs::path link = comPortLink(n);
    std::error_code ec;
    if (entryExists(link) && !fs::is_symlink(link, ec)) {
        throw UserError("« " + link.string() + " » existe et n'est pas un lien : déplacez-le ou supprimez-le avant " +
                        "de lier COM" + std::to_string(n) + ".");
    }
    const fs::path& target = device.stableName.empty() ? device.path : device.stableName;

    fs::create_directories(link.parent_path(), ec);
    if (ec) {
        throw UserError("Impossible de créer le dossier « " + link.parent_path().string() + " » (" +
                        systemErrorText(ec) + ").");
    }
    // A new link beside the old one, renamed over it: COM n never disappears
    // half-way.
    fs::path temp = link.parent_path() / (".COM" + std::to_string(n) + ".new." + std::to_string(::getpid()));
    fs::remove(temp, ec);
    fs::create_symlink(target, temp, ec);
    if (!ec) fs::rename(temp, link, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw UserError("Impossible de lier COM" + std::to_string(n) + " à « " + target.string() + " » (" +
                        systemErrorText(ec) + ").");
    }
    return target;
}

}  // namespace ferovia
