#pragma once
// Which COM numbers can be opened, which serial devices are plugged in, and
// the links that give a device its COM number (see base/ComPorts.h).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ferovia {

// True when COM n can be opened now. n <= 0 is false without touching any
// device. A USB serial device (ttyUSB, ttyACM, or a link that leads to one) is
// never opened, since opening it restarts an Arduino: it is available when it
// exists, the user may read and write it, and none of the user's programs
// holds it open. Any other port is opened and closed again at once.
bool ProbeComPort(int32_t n);

// Sixteen lines, COM1 to COM16: "COM3  available" or
// "COM3  (not available or no such port)".
std::vector<std::string> ListComPorts();

inline const std::filesystem::path kSerialByIdFolder = "/dev/serial/by-id";

struct SerialDevice {
    std::filesystem::path path;        // /dev/ttyACM0
    std::string description;           // as the system names the device
    std::filesystem::path stableName;  // its /dev/serial/by-id/ name, empty when none
    std::vector<int> comNumbers;       // the COM numbers that resolve to it
};

// A device seen at path, with its stable name and COM numbers.
SerialDevice describeSerialDevice(const std::filesystem::path& path, std::string description,
                                  const std::filesystem::path& byIdFolder = kSerialByIdFolder);

// The serial devices the system lists (USB and built-in ports).
std::vector<SerialDevice> serialDevicesPresent();

// The entry of byIdFolder that points to device, or an empty path.
std::filesystem::path stableDeviceName(const std::filesystem::path& device,
                                       const std::filesystem::path& byIdFolder = kSerialByIdFolder);

// The COM numbers (1 to 255) whose resolution leads to device, in rising order.
std::vector<int> comNumbersOf(const std::filesystem::path& device);

constexpr int kMaxComNumber = 255;

// Makes COM n stand for the device: the link COM<n> of the link folder,
// pointing to its stable name when it has one, else to its path, replacing an
// earlier link. Throws UserError when n is outside 1 to 255, when the entry
// exists and is not a link, or when the link cannot be made. Returns the
// link's target.
std::filesystem::path linkComPort(int n, const SerialDevice& device);

}  // namespace ferovia
