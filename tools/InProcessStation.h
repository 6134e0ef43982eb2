#pragma once
// The simulated station inside the program, on the virtual clock: the
// program opens it as its station port and talks to it as it would to the
// real station, while tests (or a dry run) read what crossed the line.
//
// Bytes written reach the station at once; codes the station sends wait on
// the line until the program reads them, and what the program left unread
// when it closed the port is lost. The virtual clock wakes the program's
// waits when the script sends, as a byte arriving on a real line would.
#include <cstdint>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/StationPort.h"
#include "base/VirtualClock.h"
#include "tools/SimulatedStation.h"

namespace ferovia {

// A byte the program wrote, with the time it was written.
struct WrittenByte {
    uint8_t value;
    double time;
    int write;  // number of the write() call that carried it, from 0
};

class InProcessStation {
public:
    // The station starts now on clock, which must outlive it.
    InProcessStation(VirtualClock& clock, SimulatedStationSettings settings);
    ~InProcessStation();
    InProcessStation(const InProcessStation&) = delete;
    InProcessStation& operator=(const InProcessStation&) = delete;

    // Opens the station's port as a program does: the station sees the
    // opening, and the closing when the port is destroyed. The station must
    // outlive every port it opened.
    std::unique_ptr<StationPort> open();

    // Codes the station sends at that clock time, as if typed at its input.
    void sendAt(double time, std::vector<uint8_t> codes);

    // Every byte the program wrote, over all openings, in order.
    const std::vector<WrittenByte>& written() const { return written_; }
    std::vector<uint8_t> writtenValues() const;
    int writeCount() const { return writes_; }
    int readCount() const { return reads_; }
    // The station's log, one line per entry, as station-sim prints it.
    std::vector<std::string> logLines() const;
    // True once a script rule has ended the simulation.
    bool ended() const { return station_.ended(); }

private:
    class Port;

    void write(std::span<const uint8_t> bytes);
    std::vector<uint8_t> read();
    void closed();
    // The line from the program to the station: every byte written passes
    // here, which decides when the station receives it.
    void carry(std::span<const uint8_t> bytes);
    // Plays what is due, then asks the clock to come back for the next action.
    void play();

    VirtualClock& clock_;
    std::ostringstream log_;
    std::vector<uint8_t> toProgram_;  // sent by the station, not read yet
    SimulatedStation station_;
    std::vector<WrittenByte> written_;
    int writes_ = 0;
    int reads_ = 0;
    std::vector<double> wakes_;                                   // clock times a wake-up is asked for
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the clock's wake-ups outlive the station
};

}  // namespace ferovia
