#pragma once
// The simulated station inside the program, on the virtual clock: the
// program opens it as its station port and talks to it as it would to the
// real station, while tests (or a dry run) read what crossed the line.
//
// Between them lies the line model, a serial line at 9600 baud 8N1: a byte
// written takes its ten bit times on the line, one byte after the other, and
// reaches the station when its last bit has gone; meanwhile the port reports
// output pending, as a real serial driver does (a pseudo-terminal takes a byte
// away at once). Closing the port waits until the line has drained. Codes the
// station sends wait on the line until the program reads them, and what the
// program left unread when it closed the port is lost. The virtual clock
// wakes the program's waits when the script sends, as a byte arriving on a
// real line would.
//
// The line can hang up (hangUpAt), as a pseudo-terminal whose far end closes
// or a USB adapter pulled out: every port of the station is then dead as
// StationPort says, with the message naming "COMn (station simulée)", and
// what was on the line is lost.
#include <cstdint>
#include <functional>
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

// One byte of 8N1 (start bit, 8 data bits, stop bit) at 9600 baud, in seconds.
constexpr double kLineByteSeconds = 10.0 / 9600.0;

class InProcessStation {
public:
    // Whether the station keeps what crossed the line (written(), received(),
    // logLines()), or keeps nothing, for long plays that only need the line.
    enum class Records { kept, none };

    // The station starts now on clock, which must outlive it. byteSeconds is
    // the time a byte takes on the line; 0 for an ideal line that carries
    // bytes at once.
    InProcessStation(VirtualClock& clock, SimulatedStationSettings settings, double byteSeconds = kLineByteSeconds,
                     Records records = Records::kept);
    ~InProcessStation();
    InProcessStation(const InProcessStation&) = delete;
    InProcessStation& operator=(const InProcessStation&) = delete;

    // Opens the station's port as a program does: the station sees the
    // opening, and the closing when the port is destroyed. The station must
    // outlive every port it opened. comNumber only names the port in messages.
    std::unique_ptr<StationPort> open(int comNumber = 1);

    // The line hangs up at that clock time, waking the program's waits: from
    // then on every call of a port of the station throws UserError, the ports
    // opened then or later alike, and holders that asked are told
    // (whenLineLost).
    void hangUpAt(double time);
    bool hungUp() const { return hungUp_; }

    // Codes the station sends at that clock time, as if typed at its input.
    void sendAt(double time, std::vector<uint8_t> codes);

    // Called after each read by the program that took codes the station sent,
    // with those codes.
    void onCodesRead(std::function<void(const std::vector<uint8_t>&)> callback) { codesRead_ = std::move(callback); }
    // True while codes the station sent wait for the program to read them.
    bool codesUnread() const { return !toProgram_.empty(); }

    // Every byte the program wrote, over all openings, in order.
    const std::vector<WrittenByte>& written() const { return written_; }
    // The same bytes as they reached the station, with their arrival times.
    const std::vector<WrittenByte>& received() const { return received_; }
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
    void hangUp();
    bool outputPending() const { return clock_.now() < lineFreeAt_; }
    // Waits until every byte on the line has reached the station.
    void drain();
    void closed();
    // The line from the program to the station: every byte written passes
    // here, which decides when the station receives it.
    void carry(std::span<const uint8_t> bytes);
    // A byte reaches the station, now.
    void arrive(uint8_t byte, int write);
    // Plays what is due, then asks the clock to come back for the next action.
    void play();

    VirtualClock& clock_;
    double byteSeconds_;
    bool keepRecords_;
    double lineFreeAt_ = 0;  // when the last byte written reaches the station
    std::ostringstream log_;
    std::vector<uint8_t> toProgram_;  // sent by the station, not read yet
    std::function<void(const std::vector<uint8_t>&)> codesRead_;
    SimulatedStation station_;
    std::vector<WrittenByte> written_;
    std::vector<WrittenByte> received_;
    int writes_ = 0;
    int reads_ = 0;
    bool hungUp_ = false;
    std::vector<Port*> ports_;                                    // the ports open now
    std::vector<double> wakes_;                                   // clock times a wake-up is asked for
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the clock's wake-ups outlive the station
};

}  // namespace ferovia
