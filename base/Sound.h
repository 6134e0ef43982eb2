#pragma once
#include <filesystem>

namespace ferovia {

// Plays a WAV file and returns at once while it plays on. A missing file or
// no audio device is not an error: nothing is heard.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const std::filesystem::path& wavFile) = 0;
};

}  // namespace ferovia
