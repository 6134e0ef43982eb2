// ferovia [-C DIR] record [--port N]: the handset recording without a window.
#include <iostream>
#include <optional>

#include "app/cli/CommandLine.h"
#include "run/Settings.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/PrintedCaptions.h"
#include "base/WholeNumber.h"
#include "base/qt/ConsoleEscape.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "record/HandsetRecorder.h"

namespace ferovia {

int recordCommand(const Arguments& args)
{
    std::optional<std::string> portText;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--port" && i + 1 < args.size()) {
            portText = args[++i];
        } else {
            std::cerr << "ferovia record : option inconnue " << guillemets(args[i]) << ".\n"
                      << "Usage : ferovia [-C DOSSIER] record [--port N]\n";
            return 2;
        }
    }

    return runReportingErrors(WithQt::yes, [&] {
        int16_t port = 0;
        if (portText) {
            // Kept as "Valider" of the recording window keeps it.
            port = int16FromText(*portText, "Option --port");
            writeRecordingPortNumber(port);
        } else if (std::optional<int16_t> saved = readRecordingPortNumber()) {
            port = *saved;
        } else {
            throw UserError(std::string("Aucun port d'enregistrement dans « ") + kRecordingPortFile +
                            " » : indiquez-le avec --port N.");
        }

        QtEventPump pump;
        PrintedCaptions captions(std::cout);
        EscapeLatch escape;
        ConsoleEscape console(escape);
        RecordingEnvironment env{pump, pump, captions, escape,
                                 [](int n) -> std::unique_ptr<StationPort> { return QtSerialStationPort::open(n); }};
        HandsetRecord(port, env);
    });
}

}  // namespace ferovia
