#include "RunFixture.h"

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "run/RouteFiles.h"

namespace ferovia::test {

std::string Step::line() const
{
    std::string s = std::to_string(address) + "," + std::to_string(direction) + "," + std::to_string(speed);
    for (int v : f) s += "," + std::to_string(v);
    s += "," + std::to_string(duration) + "," + std::to_string(accessory) + "," + std::to_string(position) + "," +
         std::to_string(sound) + "\r\n";
    return s;
}

std::vector<Command> decodeCommands(const std::vector<WrittenByte>& bytes)
{
    std::vector<Command> out;
    for (std::size_t i = 0; i < bytes.size();) {
        uint8_t b = bytes[i].value;
        double t = bytes[i].time;
        if (b == 0xFF && i + 5 < bytes.size()) {
            int group = bytes[i + 3].value, second = bytes[i + 4].value;
            out.push_back({Command::Accessory, group * 4 + ((second >> 1) & 3) + 1, second & 1, t});
            i += 6;
        } else if (i + 1 < bytes.size() && bytes[i + 1].value <= 1 && i + 2 < bytes.size()) {
            out.push_back({Command::Speed, b, bytes[i + 1].value * 1000 + bytes[i + 2].value - 100, t});
            i += 3;
        } else if (i + 1 < bytes.size() && bytes[i + 1].value >= 150 && bytes[i + 1].value <= 181) {
            out.push_back({Command::Group1, b, bytes[i + 1].value - 150, t});
            i += 2;
        } else if (i + 1 < bytes.size() && bytes[i + 1].value >= 190 && bytes[i + 1].value <= 205) {
            out.push_back({Command::Group2, b, bytes[i + 1].value - 190, t});
            i += 2;
        } else {
            ADD_FAILURE() << "undecodable byte " << int(b) << " at " << t;
            ++i;
        }
    }
    return out;
}

std::vector<Command> commandsOf(const std::vector<Command>& all, Command::Kind kind, int address)
{
    std::vector<Command> out;
    for (const Command& c : all) {
        if (c.kind == kind && c.address == address) out.push_back(c);
    }
    return out;
}

namespace {

// Hands the fixture's fake port to the run and counts its opening and closing.
class BorrowedPort : public StationPort {
public:
    BorrowedPort(StationPort& port, int& closed) : port_(port), closed_(closed) {}
    ~BorrowedPort() override { ++closed_; }
    void write(std::span<const uint8_t> bytes) override { port_.write(bytes); }
    std::vector<uint8_t> readAll() override { return port_.readAll(); }

private:
    StationPort& port_;
    int& closed_;
};

}  // namespace

RunFixture::RunFixture()
    : env{clock, clock, captions, sound, escape, [this](int) -> std::unique_ptr<StationPort> {
              ++portsOpened;
              return std::make_unique<BorrowedPort>(port, portsClosed);
          }}
{
}

void RunFixture::route(const std::string& name, const std::vector<Step>& steps) const
{
    std::string text;
    for (const Step& s : steps) text += s.line();
    dir.write("temp/" + name + ".txt", text);
}

void RunFixture::itinerary(int number, const std::vector<std::string>& routes) const
{
    std::string text;
    for (const auto& r : routes) text += "\"" + r + "\"\r\n";
    dir.write(itineraryFileName(number), text);
}

void RunFixture::selection(const std::vector<int>& numbers) const
{
    std::string text;
    for (int n : numbers) text += std::to_string(n) + "\r\n";
    dir.write("f1.txt", text);
}

std::string RunFixture::run()
{
    try {
        ItineraryRun(4, env);
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

std::vector<std::string> RunFixture::captionHistory(const std::string& control) const
{
    std::vector<std::string> out;
    std::string prefix = control + ": ";
    for (const auto& change : captions.changes()) {
        if (change.rfind(prefix, 0) == 0) out.push_back(change.substr(prefix.size()));
    }
    return out;
}

}  // namespace ferovia::test
