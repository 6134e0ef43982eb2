/*
 * Simulates a station inside the program's process, with a simulated station running on a virtual
 * clock. Each Port returned by open lets the program write bytes and read the codes the station
 * has sent. Written bytes go through carry, which schedules each byte's arrival after a per-byte
 * delay; arrive hands the byte to the station, and play runs the station's due actions and
 * schedules a wake-up for the next one. Codes from the station gather in toProgram_ until read
 * takes them, while hangUp drops them and tells each open port. Clock actions capture alive_ so
 * they do nothing once the station is destroyed.
 */
#include "tools/InProcessStation.h"

#include <algorithm>
#include <utility>

#include "base/Errors.h"

namespace ferovia {

// One opening of the station's port by the program.
class InProcessStation::Port : public StationPort {
public:
    Port(InProcessStation& station, int comNumber)
        : station_(station), name_("COM" + std::to_string(comNumber) + " (station simulée)")
    {
        // Registering lets hangUp reach every open port. The destructor unregisters, lets bytes
        // still on the line arrive, then tells the station it closed.
        station_.ports_.push_back(this);
    }
    ~Port() override
    {
        std::erase(station_.ports_, this);
        station_.drain();
        station_.closed();
    }
    void write(std::span<const uint8_t> bytes) override
    {
        checkLine();
        station_.write(bytes);
    }
    std::vector<uint8_t> readAll() override
    {
        checkLine();
        return station_.read();
    }
    void checkLine() override
    {
        // Once the line has hung up, every write, read and check on a port throws.
        if (station_.hungUp_) throw UserError(lineLostMessage(name_, kLineHungUp));
    }
    void whenLineLost(std::function<void(const std::string& message)> tell) override { tell_ = std::move(tell); }
    bool outputPending() override { return !station_.hungUp_ && station_.outputPending(); }

    // The line hung up: tells the holder that asked, once.
    void lost()
    {
        // exchange empties tell_, so a second hang-up tells nothing.
        if (auto tell = std::exchange(tell_, nullptr)) tell(lineLostMessage(name_, kLineHungUp));
    }

private:
    InProcessStation& station_;
    std::string name_;
    std::function<void(const std::string&)> tell_;
};

InProcessStation::InProcessStation(VirtualClock& clock, SimulatedStationSettings settings, double byteSeconds,
                                   Records records)
    : clock_(clock),
      byteSeconds_(byteSeconds),
      keepRecords_(records == Records::kept),
      station_(std::move(settings), clock, log_, [this](std::span<const uint8_t> codes) {
          // The callback returns how many codes the line took: none after a hang-up, all of them
          // otherwise.
          if (hungUp_) return size_t{0};
          toProgram_.insert(toProgram_.end(), codes.begin(), codes.end());
          return codes.size();
      })
{
    // With badbit set, output to the log stream is dropped, so logLines returns nothing when
    // records are not kept.
    if (!keepRecords_) log_.setstate(std::ios::badbit);
    // Runs actions due at once and schedules the first wake-up, before any port exists.
    play();
}

InProcessStation::~InProcessStation()
{
    *alive_ = false;
}

std::unique_ptr<StationPort> InProcessStation::open(int comNumber)
{
    // The station learns of the opening before play runs, so actions the opening makes due are run
    // or scheduled now.
    station_.portOpened();
    play();
    return std::make_unique<Port>(*this, comNumber);
}

void InProcessStation::hangUpAt(double time)
{
    clock_.at(time, [this, alive = alive_] {
        if (*alive) hangUp();
    });
}

void InProcessStation::hangUp()
{
    hungUp_ = true;
    // Bytes on their way and codes not read yet go with the line.
    toProgram_.clear();
    // Moving the line's free time to now lets drain return at once, since bytes still scheduled
    // are discarded by arrive.
    lineFreeAt_ = clock_.now();
    for (Port* port : ports_) port->lost();
}

void InProcessStation::closed()
{
    // Unread codes are dropped only when portClosed returns true.
    if (station_.portClosed()) toProgram_.clear();
}

void InProcessStation::write(std::span<const uint8_t> bytes)
{
    if (keepRecords_) {
        // Each byte records its time and the index of the write call; writes_ grows after carry,
        // so the first write is 0.
        for (uint8_t b : bytes) written_.push_back({b, clock_.now(), writes_});
    }
    carry(bytes);
    ++writes_;
}

void InProcessStation::carry(std::span<const uint8_t> bytes)
{
    const int write = writes_;
    // With no byte delay, bytes reach the station at once, inside the write call.
    if (byteSeconds_ <= 0) {
        for (uint8_t b : bytes) arrive(b, write);
        return;
    }
    // Each byte leaves when the line is free and arrives ten bits later.
    double arrival = std::max(clock_.now(), lineFreeAt_);
    for (uint8_t b : bytes) {
        arrival += byteSeconds_;
        // The program does not wait for its bytes to leave: no wake-up.
        clock_.at(
            arrival,
            [this, alive = alive_, b, write] {
                if (*alive) arrive(b, write);
            },
            false);
    }
    lineFreeAt_ = arrival;
}

void InProcessStation::arrive(uint8_t byte, int write)
{
    if (hungUp_) return;
    if (keepRecords_) received_.push_back({byte, clock_.now(), write});
    // The station gets one byte at a time at its own arrival time, and play then schedules
    // anything the byte made due.
    station_.receive(std::span<const uint8_t>(&byte, 1));
    play();
}

void InProcessStation::drain()
{
    if (lineFreeAt_ > clock_.now()) clock_.advanceTo(lineFreeAt_);
}

std::vector<uint8_t> InProcessStation::read()
{
    ++reads_;
    std::vector<uint8_t> bytes;
    // Swapping empties the buffer, so each code is read once. The callback sees only non-empty
    // reads, while reads_ counts every read.
    bytes.swap(toProgram_);
    if (!bytes.empty() && codesRead_) codesRead_(bytes);
    return bytes;
}

void InProcessStation::sendAt(double time, std::vector<uint8_t> codes)
{
    clock_.at(time, [this, alive = alive_, codes = std::move(codes)] {
        if (*alive) station_.sendTyped(codes);
    });
}

void InProcessStation::play()
{
    station_.playDue();
    std::optional<double> due = station_.nextDue();
    // wakes_ holds the times already given a wake-up, so repeated play calls schedule one clock
    // action per time.
    if (!due || std::find(wakes_.begin(), wakes_.end(), *due) != wakes_.end()) return;
    wakes_.push_back(*due);
    clock_.at(*due, [this, alive = alive_, when = *due] {
        if (!*alive) return;
        // The time is removed before play, so play can schedule a new wake-up at the same time.
        std::erase(wakes_, when);
        play();
    });
}

std::vector<uint8_t> InProcessStation::writtenValues() const
{
    std::vector<uint8_t> values;
    for (const WrittenByte& b : written_) values.push_back(b.value);
    return values;
}

std::vector<std::string> InProcessStation::logLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(log_.str());
    // Splits the log text into lines, without their newline characters.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace ferovia
