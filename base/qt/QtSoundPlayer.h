#pragma once
#include <QSoundEffect>
#include <map>
#include <memory>

#include "base/Sound.h"

namespace ferovia {

// Plays WAV files through QSoundEffect; play() returns at once. A missing file
// plays nothing.
class QtSoundPlayer : public SoundPlayer {
public:
    void play(const std::filesystem::path& wavFile) override;

private:
    std::map<std::filesystem::path, std::unique_ptr<QSoundEffect>> effects_;
};

}  // namespace ferovia
