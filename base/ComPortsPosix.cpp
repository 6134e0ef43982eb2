// COM ports on Linux: the link folder, then the serial devices.
#include "base/ComPorts.h"

#include "base/StateFolder.h"

namespace ferovia {

std::filesystem::path comPortLinkFolder()
{
    return userConfigFolder() / "ports";
}

std::filesystem::path comPortLink(int n)
{
    return comPortLinkFolder() / ("COM" + std::to_string(n));
}

std::filesystem::path comPortDevice(int n)
{
    std::filesystem::path link = comPortLink(n);
    std::error_code ec;
    // symlink_status: a link whose target is missing still counts as present.
    if (std::filesystem::symlink_status(link, ec).type() != std::filesystem::file_type::not_found && !ec) {
        return link;
    }
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::string describeComPort(int n)
{
    std::filesystem::path device = comPortDevice(n);
    std::error_code ec;
    std::string text = "COM" + std::to_string(n) + " (" + device.string();
    if (std::filesystem::is_symlink(device, ec)) {
        std::filesystem::path target = std::filesystem::read_symlink(device, ec);
        if (!ec) text += " → " + target.string();
    }
    return text + ")";
}

}  // namespace ferovia
