#pragma once
// The sounds of a run as `ferovia run --trace` prints them: "Son: sound/3.wav"
// before each is handed on to the player.
#include <ostream>

#include "base/Sound.h"

namespace ferovia {

class TracedSound : public SoundPlayer {
public:
    // Prints to out only when print is true; player and out must outlive it.
    TracedSound(SoundPlayer& player, std::ostream& out, bool print) : player_(player), out_(out), print_(print) {}
    void play(const std::filesystem::path& wav) override
    {
        if (print_) out_ << "Son: " << wav.generic_string() << '\n' << std::flush;
        player_.play(wav);
    }

private:
    SoundPlayer& player_;
    std::ostream& out_;
    bool print_;
};

}  // namespace ferovia
