// wine-com-device: the device side of the modCOMM tests that run under wine,
// a Linux program. It runs a Windows test program and, on the program's
// requests, makes pseudo-terminals, links each into the wine prefix as a COM
// port (wine opens $WINEPREFIX/dosdevices/comN for \\.\COMN), and plays the
// device on the other side: it sends bytes, reports the bytes it received,
// the terminal's settings as the program left them, and hangs up.
//
//   wine-com-device PREFIX RUNNER PROGRAM [ARGUMENTS...]
//
// RUNNER runs PROGRAM under wine in PREFIX. The program finds two named pipes,
// as Windows paths, in FEROVIA_DEVICE_REQUESTS (it writes one request a line)
// and FEROVIA_DEVICE_REPLIES (one reply a line, "ok ..." or "error ...").
//
//   plug                      ok COM<n>: a new device, linked as COM n
//   send N HEX                ok, once the bytes wait on the port side
//   receive N COUNT           ok HEX: COUNT bytes, or what came within 2 s
//   waiting N                 ok COUNT: bytes waiting on the port side
//   unread N                  ok COUNT: bytes the port sent, not received yet
//   settings N                ok baud=9600 stop=1 parodd=0 raw=1 xon=0 crtscts=0
//   preset N ITEMS            ok: sets the terminal (baud=, stop=, parodd=, cooked)
//   unplug N                  ok: the device goes away, its link stays
//   release N                 ok: link removed, COM n free for another program
//
// COM numbers are taken from 5 up under a lock each, so that programs that
// run at once never share one. Exits with the program's status.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFirstCom = 5;
constexpr int kLastCom = 99;
constexpr auto kDeviceWait = std::chrono::seconds(2);

volatile sig_atomic_t stopRequested = 0;

struct Device {
    int master = -1;
    int slave = -1;  // kept open to see what waits on the port side
    int lock = -1;
    fs::path link;
};

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::optional<std::string> unhex(const std::string& text)
{
    if (text.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.substr(i, 2).c_str(), "%2x", &value) != 1) return std::nullopt;
        out.push_back(static_cast<char>(value));
    }
    return out;
}

const std::map<speed_t, unsigned>& speeds()
{
    static const std::map<speed_t, unsigned> table = {
        {B110, 110},   {B300, 300},     {B1200, 1200},   {B2400, 2400},   {B4800, 4800},
        {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
    };
    return table;
}

int waitingOnPortSide(const Device& d)
{
    int n = -1;
    if (::ioctl(d.slave, FIONREAD, &n) != 0) return -1;
    return n;
}

class Devices {
public:
    explicit Devices(fs::path prefix) : prefix_(std::move(prefix)) {}
    ~Devices()
    {
        while (!devices_.empty()) release(devices_.begin()->first);
    }

    std::string handle(const std::string& line)
    {
        std::istringstream in(line);
        std::string request;
        in >> request;
        if (request == "plug") return plug();
        int com = 0;
        in >> com;
        auto it = devices_.find(com);
        if (it == devices_.end()) return "error no device COM" + std::to_string(com);
        Device& d = it->second;
        std::string rest;
        std::getline(in >> std::ws, rest);
        if (request == "send") return send(d, rest);
        if (request == "receive") return receive(d, std::strtoul(rest.c_str(), nullptr, 10));
        if (request == "waiting") return "ok " + std::to_string(waitingOnPortSide(d));
        if (request == "unread") return unread(d);
        if (request == "settings") return settings(d);
        if (request == "preset") return preset(d, rest);
        if (request == "unplug") {
            unplug(d);
            return "ok";
        }
        if (request == "release") {
            release(com);
            return "ok";
        }
        return "error unknown request " + request;
    }

private:
    std::string plug()
    {
        fs::path locks = prefix_ / "ferovia-com-locks";
        fs::create_directories(locks);
        for (int com = kFirstCom; com <= kLastCom; ++com) {
            if (devices_.count(com)) continue;
            fs::path lockPath = locks / ("com" + std::to_string(com) + ".lock");
            int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (lock < 0) return "error lock " + std::string(std::strerror(errno));
            if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
                ::close(lock);
                continue;
            }
            Device d;
            d.lock = lock;
            char name[128] = {};
            if (::openpty(&d.master, &d.slave, name, nullptr, nullptr) != 0) {
                ::close(lock);
                return "error openpty " + std::string(std::strerror(errno));
            }
            ::fcntl(d.master, F_SETFD, FD_CLOEXEC);
            ::fcntl(d.slave, F_SETFD, FD_CLOEXEC);
            ::fcntl(d.master, F_SETFL, ::fcntl(d.master, F_GETFL) | O_NONBLOCK);
            // A link left by a program that was killed goes: the lock is ours.
            d.link = prefix_ / "dosdevices" / ("com" + std::to_string(com));
            std::error_code ec;
            fs::remove(d.link, ec);
            fs::create_symlink(name, d.link, ec);
            if (ec) {
                ::close(d.master);
                ::close(d.slave);
                ::close(lock);
                return "error link " + ec.message();
            }
            devices_[com] = d;
            return "ok COM" + std::to_string(com);
        }
        return "error no free COM number";
    }

    static std::string send(Device& d, const std::string& hexBytes)
    {
        std::optional<std::string> bytes = unhex(hexBytes);
        if (!bytes) return "error bad hex";
        if (d.master < 0) return "error unplugged";
        const int target = waitingOnPortSide(d) + static_cast<int>(bytes->size());
        std::size_t sent = 0;
        const auto deadline = Clock::now() + kDeviceWait;
        while (sent < bytes->size() && Clock::now() < deadline) {
            ssize_t n = ::write(d.master, bytes->data() + sent, bytes->size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return "error write " + std::string(std::strerror(errno));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        while (waitingOnPortSide(d) < target && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return sent == bytes->size() ? "ok" : "error sent " + std::to_string(sent);
    }

    static std::string receive(Device& d, std::size_t count)
    {
        if (d.master < 0) return "error unplugged";
        std::string got;
        const auto deadline = Clock::now() + kDeviceWait;
        char buffer[512];
        while (got.size() < count) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            pollfd p{d.master, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            ssize_t n = ::read(d.master, buffer, std::min(sizeof buffer, count - got.size()));
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
        }
        return "ok " + hex(got);
    }

    static std::string unread(const Device& d)
    {
        int n = 0;
        if (d.master < 0 || ::ioctl(d.master, FIONREAD, &n) != 0) return "error unread";
        return "ok " + std::to_string(n);
    }

    static std::string settings(const Device& d)
    {
        termios t{};
        if (::tcgetattr(d.slave, &t) != 0) return "error tcgetattr " + std::string(std::strerror(errno));
        auto speed = speeds().find(cfgetospeed(&t));
        const bool raw = !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
                         !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
        std::ostringstream out;
        out << "ok baud=" << (speed == speeds().end() ? 0 : speed->second) << " stop=" << (t.c_cflag & CSTOPB ? 2 : 1)
            << " parodd=" << (t.c_cflag & PARODD ? 1 : 0) << " raw=" << (raw ? 1 : 0)
            << " xon=" << (t.c_iflag & IXON ? 1 : 0) << " crtscts=" << (t.c_cflag & CRTSCTS ? 1 : 0);
        return out.str();
    }

    static std::string preset(const Device& d, const std::string& items)
    {
        termios t{};
        if (::tcgetattr(d.slave, &t) != 0) return "error tcgetattr " + std::string(std::strerror(errno));
        std::istringstream in(items);
        std::string item;
        while (in >> item) {
            if (item.rfind("baud=", 0) == 0) {
                unsigned baud = std::strtoul(item.c_str() + 5, nullptr, 10);
                bool found = false;
                for (const auto& [code, value] : speeds()) {
                    if (value != baud) continue;
                    cfsetispeed(&t, code);
                    cfsetospeed(&t, code);
                    found = true;
                }
                if (!found) return "error baud " + item;
            } else if (item == "stop=2") {
                t.c_cflag |= CSTOPB;
            } else if (item == "stop=1") {
                t.c_cflag &= ~CSTOPB;
            } else if (item == "parodd=1") {
                t.c_cflag |= PARODD;
            } else if (item == "parodd=0") {
                t.c_cflag &= ~PARODD;
            } else if (item == "cooked") {
                t.c_lflag |= ICANON | ECHO | ISIG;
                t.c_oflag |= OPOST;
                t.c_iflag |= ICRNL | IXON;
            } else {
                return "error item " + item;
            }
        }
        if (::tcsetattr(d.slave, TCSANOW, &t) != 0) return "error tcsetattr " + std::string(std::strerror(errno));
        return "ok";
    }

    static void unplug(Device& d)
    {
        if (d.master >= 0) ::close(d.master);
        if (d.slave >= 0) ::close(d.slave);
        d.master = d.slave = -1;
    }

    void release(int com)
    {
        Device& d = devices_.at(com);
        unplug(d);
        std::error_code ec;
        fs::remove(d.link, ec);
        ::close(d.lock);
        devices_.erase(com);
    }

    fs::path prefix_;
    std::map<int, Device> devices_;
};

std::string windowsPath(const fs::path& path)
{
    // The prefix's drive Z: is the Linux root.
    std::string text = "Z:" + path.string();
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

void writeLine(int fd, std::string line)
{
    line.push_back('\n');
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: wine-com-device PREFIX RUNNER PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const fs::path prefix = argv[1];
    char folderTemplate[] = "/tmp/ferovia-wine-com-XXXXXX";
    if (!::mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path folder = folderTemplate;
    const fs::path requests = folder / "requests";
    const fs::path replies = folder / "replies";
    if (::mkfifo(requests.c_str(), 0600) != 0 || ::mkfifo(replies.c_str(), 0600) != 0) {
        std::perror("mkfifo");
        return 2;
    }
    // Both pipes are held open for reading and writing here, so that neither
    // side's open waits for the other, and neither reads as ended while the
    // program runs: a reply waits in its pipe until the program reads it.
    const int requestsIn = ::open(requests.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const int repliesOut = ::open(replies.c_str(), O_RDWR | O_CLOEXEC);
    if (requestsIn < 0 || repliesOut < 0) {
        std::perror("open pipes");
        return 2;
    }

    struct sigaction stop {};
    stop.sa_handler = [](int) { stopRequested = 1; };
    ::sigaction(SIGTERM, &stop, nullptr);
    ::sigaction(SIGINT, &stop, nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("FEROVIA_DEVICE_REQUESTS", windowsPath(requests).c_str(), 1);
        ::setenv("FEROVIA_DEVICE_REPLIES", windowsPath(replies).c_str(), 1);
        ::execv(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(127);
    }

    int status = 0;
    {
        Devices devices(prefix);
        std::string pending;
        while (true) {
            if (stopRequested) ::kill(child, SIGTERM);
            if (::waitpid(child, &status, WNOHANG) == child) break;
            pollfd p{requestsIn, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::read(requestsIn, buffer, sizeof buffer);
            if (n <= 0) continue;
            pending.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                writeLine(repliesOut, devices.handle(line));
            }
        }
    }
    ::close(requestsIn);
    ::close(repliesOut);
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
