// ferovia [-C DIR] record [--port N]: the handset recording without a window.
#include <iostream>
#include <optional>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/PrintedCaptions.h"
#include "base/qt/ConsoleEscape.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "record/HandsetRecorder.h"
#include "run/Settings.h"

namespace ferovia {

namespace {

// valueFails makes a --port outside 1..32767 print "ferovia : <message>" and exit with 1. With no
// operands, any operand is refused as an unknown option.
const CommandSyntax kSyntax{
    .name = "record",
    .usage = "ferovia [-C DOSSIER] record [--port N]",
    .about = "Enregistre un trajet conduit depuis la manette dans temp.txt, jusqu'à ESC ou Ctrl+C.\n",
    .options = {comPortOption("--port", "port COM d'enregistrement, de " + rangeText(kFirstComPort, kLastComPort) +
                                            ", gardé dans portcomb.txt\n(sans --port : le port de ce fichier)")},
    .refusals = Refusals::valueFails,
};

}  // namespace

int recordCommand(const Arguments& args)
{
    return runWithOptions(kSyntax, args, [](const ReadArguments& read) {
        // Read outside runReportingErrors. The reader has already bounded it to 1..32767, so the
        // cast to int16_t below always fits.
        const std::optional<int> portOption = read.number("--port");
        return runReportingErrors(WithQt::yes, [&] {
            int16_t port = 0;
            if (portOption) {
                // Kept as "Valider" of the recording window keeps it.
                port = static_cast<int16_t>(*portOption);
                // The port file is written only when --port is given, before recording starts.
                writeRecordingPortNumber(port);
            } else if (std::optional<int16_t> saved = readRecordingPortNumber()) {
                port = *saved;
            } else {
                // Reached only when --port is absent and no saved port could be read.
                throw UserError(std::string("Aucun port d'enregistrement dans « ") + kRecordingPortFile +
                                " » : indiquez-le avec --port N.");
            }

            QtEventPump pump;
            PrintedCaptions captions(std::cout);
            EscapeLatch escape;
            ConsoleEscape console(escape);
            // The port number is opened through this factory, which goes straight to the Qt serial
            // port with no tracing wrapper.
            RecordingEnvironment env{pump, pump, captions, escape, [](int n) -> std::unique_ptr<StationPort> {
                                         return QtSerialStationPort::open(n);
                                     }};
            HandsetRecord(port, env);
        });
    });
}

}  // namespace ferovia
