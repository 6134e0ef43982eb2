/*
 * Lets a test drive a fake serial device through wine-com-device over two named pipes, whose paths
 * come from environment variables. A single Channel, made at the first request, writes one request
 * line per call and reads one reply line. ComDevice puts its COM number after each verb and
 * hex-encodes the bytes sent and received. The constructor must run first, since it asks for the
 * device and learns its number.
 */
#include "ComDevice.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace ferovia::test {

namespace {

// The two named pipes to wine-com-device, opened at the first request.
class Channel {
public:
    static Channel& get()
    {
        static Channel channel;
        return channel;
    }

    // A reply must start with "ok"; any text after "ok " is returned, so a bare "ok" gives an
    // empty string. End of file also ends a reply, and an empty reply then throws.
    std::string request(const std::string& line)
    {
        if (std::fputs((line + "\n").c_str(), requests_) < 0 || std::fflush(requests_) != 0) {
            throw std::runtime_error("device request not sent: " + line);
        }
        // The reply pipe is opened only after the first request has been flushed.
        if (!replies_) replies_ = open("FEROVIA_DEVICE_REPLIES", "rb");
        std::string reply;
        int c;
        while ((c = std::fgetc(replies_)) != EOF && c != '\n') reply.push_back(static_cast<char>(c));
        if (reply.rfind("ok", 0) != 0) throw std::runtime_error("device request " + line + ": " + reply);
        return reply.size() > 3 ? reply.substr(3) : "";
    }

private:
    Channel() : requests_(open("FEROVIA_DEVICE_REQUESTS", "wb")) {}

    static FILE* open(const char* variable, const char* mode)
    {
        const char* path = std::getenv(variable);
        if (!path) throw std::runtime_error(std::string(variable) + " is not set: run the tests with wine-com-device");
        FILE* file = std::fopen(path, mode);
        if (!file) throw std::runtime_error(std::string("cannot open ") + path);
        return file;
    }

    FILE* requests_;
    FILE* replies_ = nullptr;
};

// Two lowercase digits per byte, high nibble first: bytes 0x01 0xAB give "01ab".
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

std::string unhex(const std::string& text)
{
    std::string out;
    // Reads pairs of digits; a trailing odd digit is dropped, and a pair that is not hex makes
    // std::stoi throw.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

}  // namespace

ComDevice::ComDevice()
{
    const std::string name = Channel::get().request("plug");  // "COM<n>"
    // Skips the three letters before the number: "COM7" gives 7 and the path \\.\COM7.
    number = std::stoi(name.substr(3));
    path = "\\\\.\\" + name;
}

ComDevice::~ComDevice()
{
    // A destructor must not throw, so a failed release is dropped.
    try {
        request("release");
    } catch (const std::exception&) {
        // The program has gone: nothing is left to release.
    }
}

std::string ComDevice::request(const std::string& line)
{
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space);
    // Example: "send 4142" on COM3 goes out as "send 3 4142", and a bare verb such as "waiting"
    // becomes "waiting 3".
    return Channel::get().request(verb + " " + std::to_string(number) + rest);
}

void ComDevice::send(const std::string& bytes)
{
    request("send " + hex(bytes));
}

std::string ComDevice::receive(std::size_t n)
{
    return unhex(request("receive " + std::to_string(n)));
}

int ComDevice::waiting()
{
    return std::stoi(request("waiting"));
}

int ComDevice::unread()
{
    return std::stoi(request("unread"));
}

std::string ComDevice::settings()
{
    return request("settings");
}

void ComDevice::preset(const std::string& items)
{
    request("preset " + items);
}

void ComDevice::hangUp()
{
    request("unplug");
}

bool runningUnderWine()
{
    // Wine's ntdll exports its version; Windows' has no such function.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace ferovia::test
