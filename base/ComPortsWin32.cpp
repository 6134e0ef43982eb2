// COM ports on Windows: the system names them itself.
#include "base/ComPorts.h"

namespace ferovia {

std::filesystem::path comPortDevice(int n)
{
    // The device namespace reaches COM10 and above too, which a bare "COM10" does not.
    return "\\\\.\\COM" + std::to_string(n);
}

std::string describeComPort(int n)
{
    return "COM" + std::to_string(n);
}

}  // namespace ferovia
