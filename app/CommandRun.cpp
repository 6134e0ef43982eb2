// ferovia [-C DIR] run [--port N] [--trace]: the itinerary run without a window.
#include <QCoreApplication>
#include <iostream>

#include "app/CommandLine.h"
#include "base/Errors.h"
#include "base/PrintedCaptions.h"
#include "base/TextRecord.h"
#include "base/TracingStationPort.h"
#include "base/qt/ConsoleEscape.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "base/qt/QtSoundPlayer.h"
#include "run/ItineraryRun.h"

namespace ferovia {

namespace {

// Prints the sounds the run plays, for --trace, and plays them.
class TracedSound : public SoundPlayer {
public:
    // Wraps the real player so that the run sees a single SoundPlayer. With print set, as under
    // --trace, each file is first echoed as "Son: <path>" on standard output and flushed, so it
    // lines up with traced port bytes. Every sound is forwarded to the wrapped player either way.
    TracedSound(SoundPlayer& player, bool print) : player_(player), print_(print) {}
    void play(const std::filesystem::path& wav) override
    {
        if (print_) std::cout << "Son: " << wav.generic_string() << '\n' << std::flush;
        player_.play(wav);
    }

private:
    SoundPlayer& player_;
    bool print_;
};

// The text must read as a decimal between 1 and 32767. The empty-text test stays even if
// parseDecimal accepts it. The range check before the cast keeps the value inside int16_t. The
// where prefix names the source of the text, the option or the file, in the message.
int16_t portNumberFromText(const std::string& text, const std::string& where)
{
    std::optional<double> value = parseDecimal(text);
    if (!value || text.empty() || *value < 1 || *value > 32767) {
        throw UserError(where + " : « " + text + " » n'est pas un numéro de port COM (1 à 32767).");
    }
    return static_cast<int16_t>(*value);
}

// Only the first record of portcomarduino.txt is used. A missing file and an empty file each raise
// a UserError that points the user to --port instead.
int16_t savedStationPort()
{
    std::string text;
    try {
        text = readDataFile("portcomarduino.txt");
    } catch (const UserError&) {
        throw UserError("Le fichier « portcomarduino.txt » est introuvable : indiquez le port de la centrale "
                        "avec --port N.");
    }
    TextRecordReader in(text, "portcomarduino.txt");
    if (in.atEnd()) throw UserError("Le fichier « portcomarduino.txt » est vide : indiquez le port avec --port N.");
    return portNumberFromText(in.readString(), "Fichier « portcomarduino.txt »");
}

}  // namespace

// An unknown word stops parsing with exit status 2 before Qt starts. A later --port replaces an
// earlier one.
int runItineraryCommand(const Arguments& args)
{
    std::optional<std::string> portText;
    bool trace = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing "--port" with no value fails this test and ends up in the unknown-option
        // branch.
        if (args[i] == "--port" && i + 1 < args.size()) {
            portText = args[++i];
        } else if (args[i] == "--trace") {
            trace = true;
        } else {
            std::cerr << "ferovia run : option inconnue « " << args[i] << " ».\n"
                      << "Usage : ferovia [-C DOSSIER] run [--port N] [--trace]\n";
            return 2;
        }
    }

    // QCoreApplication keeps references to argc and argv, so both are locals that outlive app in
    // this scope.
    int argc = 1;
    char name[] = "ferovia";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    try {
        // The file is read only when --port is absent, so --port works without portcomarduino.txt.
        int16_t port = portText ? portNumberFromText(*portText, "Option --port") : savedStationPort();

        QtEventPump pump;
        PrintedCaptions captions(std::cout);
        QtSoundPlayer player;
        TracedSound sound(player, trace);
        EscapeLatch escape;
        ConsoleEscape console(escape);
        // The opener builds each station port on demand. Under --trace it wraps the serial port in
        // a TracingStationPort writing to standard output; otherwise the serial port is returned
        // as it is.
        RunEnvironment env{pump, pump, captions, sound, escape, [&](int n) -> std::unique_ptr<StationPort> {
                               std::unique_ptr<StationPort> serial = QtSerialStationPort::open(n);
                               if (!trace) return serial;
                               return std::make_unique<TracingStationPort>(std::move(serial), pump, std::cout);
                           }};
        ItineraryRun(port, env);
    } catch (const UserError& e) {
        // Standard output is flushed first so that the captions printed before the failure appear
        // ahead of the error line.
        std::cout << std::flush;
        std::cerr << "ferovia : " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace ferovia
