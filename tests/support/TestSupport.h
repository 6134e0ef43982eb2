#pragma once
// Test doubles: a station port that records what is written and when,
// captions that keep every change, a sound player that notes what it played,
// and a working folder of the test's own.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/Captions.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Sound.h"
#include "base/StationPort.h"
#include "tools/InProcessStation.h"

namespace ferovia::test {

// A port whose station never answers: for the senders' own tests. Tests that
// need answers talk to the in-process station.
class FakeStationPort : public StationPort {
public:
    explicit FakeStationPort(Clock& clock) : clock_(clock) {}

    void write(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> readAll() override { return {}; }

    const std::vector<WrittenByte>& written() const { return written_; }
    std::vector<uint8_t> writtenValues() const;
    int writeCount() const { return writes_; }

private:
    Clock& clock_;
    std::vector<WrittenByte> written_;
    int writes_ = 0;
};

class CaptionLog : public Captions {
public:
    void setCaption(std::string_view control, std::string_view text) override;
    // The current caption, or "" when never set.
    std::string operator[](const std::string& control) const;
    // Every change, in order, as "Name: text".
    const std::vector<std::string>& changes() const { return changes_; }

private:
    std::map<std::string, std::string, std::less<>> current_;
    std::vector<std::string> changes_;
};

class RecordingSound : public SoundPlayer {
public:
    explicit RecordingSound(Clock& clock) : clock_(clock) {}
    void play(const std::filesystem::path& wavFile) override
    {
        played.emplace_back(wavFile.generic_string(), clock_.now());
    }
    std::vector<std::pair<std::string, double>> played;

private:
    Clock& clock_;
};

// A fresh empty folder under the test temp dir, made the working directory
// for the life of the object.
class TempWorkingDir {
public:
    TempWorkingDir();
    ~TempWorkingDir();
    const std::filesystem::path& path() const { return dir_; }
    // Writes a file relative to the folder, creating its parent folders.
    void write(const std::filesystem::path& relative, std::string_view content) const;
    std::string read(const std::filesystem::path& relative) const;

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// " dans le dossier « <current folder> »", as a message about a file looked
// for by a relative name ends: the folder absolute, with the system's
// separators, between guillemets with non-breaking spaces.
std::string inCurrentFolder();

// The message of the UserError that call throws, or "(no error)".
std::string messageOf(auto&& call)
{
    try {
        call();
    } catch (const UserError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace ferovia::test
