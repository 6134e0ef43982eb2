#pragma once
// A pseudo-terminal pair that stands for a serial device: the device side
// (the master) is played by this process, and a program opens the port side
// (the slave) by its path, or by a link to it, as it would a serial port.
//
// Both sides are raw at 9600 baud and closed on exec; the device side does
// not block. The pair and the link are owned: closed and removed on
// destruction.
#include <filesystem>

namespace ferovia {

class PseudoTerminal {
public:
    // Throws std::system_error when no pseudo-terminal can be opened.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The device side; -1 once hung up.
    int device() const { return master_; }
    // The port side as this process holds it; -1 once let go.
    int port() const { return slave_; }
    // The path a program opens, /dev/pts/N.
    const std::filesystem::path& path() const { return path_; }

    // Links link (a COM entry of the port folder, say) to the port side,
    // creating the folders on the way. The link is removed on destruction if
    // it still points there. Throws std::filesystem::filesystem_error.
    void linkAs(const std::filesystem::path& link);
    const std::filesystem::path& link() const { return link_; }

    // Closes this process's hold on the port side: the line then hangs up
    // whenever no program has it open.
    void letGoOfPort();
    // The device goes away: the port side then fails with EIO.
    void hangUp();

private:
    int master_ = -1;
    int slave_ = -1;
    std::filesystem::path path_;
    std::filesystem::path link_;
};

}  // namespace ferovia
