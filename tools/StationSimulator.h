#pragma once
// The simulated Arduino station: a pseudo-terminal linked as COM n, so the
// program (or any serial tool) opens it as it would the real station.
//
// Every byte received is logged with its time and decoded; codes go back from
// the script and from the lines typed on the input. Codes are only sent while
// a program has the port open, as a real station's bytes are lost while no
// one listens; what a program left unread when it closed the port is dropped.
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tools/ScriptPlayer.h"
#include "tools/SimScript.h"
#include "tools/StationTrafficDecoder.h"

namespace ferovia {

class StationSimulator {
public:
    // Opens the pseudo-terminal and links it as COM comNumber in
    // comPortLinkFolder(), creating the folder. An existing entry there is
    // replaced only when it is a link to a pseudo-terminal that is gone;
    // anything else is refused with a UserError. inputFd (-1 for none) gives
    // the typed codes; log gets the traffic, errors the refused input lines.
    StationSimulator(int comNumber, std::vector<ScriptRule> script, std::ostream& log, std::ostream& errors,
                     int inputFd);
    // Removes the link when it still points to this station's device.
    ~StationSimulator();
    StationSimulator(const StationSimulator&) = delete;
    StationSimulator& operator=(const StationSimulator&) = delete;

    const std::filesystem::path& link() const { return link_; }
    const std::filesystem::path& device() const { return device_; }

    // Runs until a script rule ends it (true) or stop() is called (false).
    bool run();
    // Ends run() soon. Safe from a signal handler and from another thread.
    void stop();

private:
    double elapsed() const;
    void logLine(double time, const std::string& text);
    void readLine(double now);
    void readPortEvents(double now);
    void readInput(double now);
    void takeInputLine(const std::string& line, double now);
    void send(const std::vector<uint8_t>& codes, double now, const std::string& origin);
    bool programHasPort() const { return watchFd_ < 0 || openCount_ > 0; }

    std::ostream& log_;
    std::ostream& errors_;
    int inputFd_;
    int masterFd_ = -1;
    int slaveFd_ = -1;  // held open so that a program closing its side does not hang the line up
    int watchFd_ = -1;  // inotify on the device: programs opening and closing it; -1 when unavailable
    int wakeFds_[2] = {-1, -1};
    std::filesystem::path device_;
    std::filesystem::path link_;
    std::chrono::steady_clock::time_point start_;

    StationTrafficDecoder decoder_;
    ScriptPlayer player_;
    std::string inputBuffer_;
    int openCount_ = 0;
    double lineQuietUntil_ = 0;  // after a hang-up of the line, when to look at it again
};

}  // namespace ferovia
