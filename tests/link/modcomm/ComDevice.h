#pragma once
// A serial device on a COM port of wine, for the modCOMM tests on Windows.
// The Linux program that runs the tests (wine-com-device) makes each device a
// pseudo-terminal linked as a COM port, and plays its side of the line on
// this object's requests: what the device sends, receives and sees of the
// port's settings. Every call throws std::runtime_error when the program is
// not there or refuses the request.
#include <cstddef>
#include <string>

namespace ferovia::test {

class ComDevice {
public:
    ComDevice();  // plugs a new device
    ~ComDevice();
    ComDevice(const ComDevice&) = delete;
    ComDevice& operator=(const ComDevice&) = delete;

    // The device sends bytes; returns once they wait on the port side.
    void send(const std::string& bytes);
    // What the device receives: n bytes, or what came within 2 s.
    std::string receive(std::size_t n);
    // Bytes waiting to be read on the port side.
    int waiting();
    // Bytes the port sent that the device has not received yet.
    int unread();
    // The line's settings as the port side left them:
    // "baud=9600 stop=1 parodd=0 raw=1 xon=0 crtscts=0" (raw: no line
    // editing, echo or translation of any byte).
    std::string settings();
    // Sets the line before a port opens it: "baud=4800 stop=2 parodd=1 cooked".
    void preset(const std::string& items);
    // The device goes away; its COM port then no longer opens.
    void hangUp();

    int number = 0;    // the COM number
    std::string path;  // "\\.\COM<number>", what CreateFileA takes

private:
    std::string request(const std::string& line);
};

// True when this program runs under wine rather than on Windows itself.
bool runningUnderWine();

}  // namespace ferovia::test
