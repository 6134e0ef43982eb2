// ferovia [-C DIR] run [--port N] [--trace]: the itinerary run without a window.
// SIGTERM, SIGHUP and SIGQUIT make the emergency stop: the run stops its
// trains, ends, and the command exits with status 3.
#include <iostream>

#include "app/cli/CommandLine.h"
#include "run/Settings.h"
#include "app/cli/StopSignals.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/PrintedCaptions.h"
#include "base/TracedSound.h"
#include "base/TracingStationPort.h"
#include "base/WholeNumber.h"
#include "base/qt/ConsoleEscape.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "base/qt/QtSoundPlayer.h"
#include "run/ItineraryRun.h"

namespace ferovia {

int runCommand(const Arguments& args)
{
    std::optional<std::string> portText;
    bool trace = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--port" && i + 1 < args.size()) {
            portText = args[++i];
        } else if (args[i] == "--trace") {
            trace = true;
        } else {
            std::cerr << "ferovia run : option inconnue " << guillemets(args[i]) << ".\n"
                      << "Usage : ferovia [-C DOSSIER] run [--port N] [--trace]\n";
            return 2;
        }
    }

    RunEnd end = RunEnd::Completed;
    int status = runReportingErrors(WithQt::yes, [&] {
        std::optional<int16_t> port = portText ? int16FromText(*portText, "Option --port") : readStationPortNumber();
        if (!port) {
            throw UserError(std::string("Aucun port de centrale dans « ") + kStationPortFile +
                            " » : indiquez-le avec --port N.");
        }

        QtEventPump pump;
        PrintedCaptions captions(std::cout);
        QtSoundPlayer player;
        TracedSound sound(player, std::cout, trace);
        EscapeLatch escape;
        ConsoleEscape console(escape);
        EmergencyStopRequest stop;
        StopSignals stopSignals(stop);
        RunEnvironment env{pump,
                           pump,
                           captions,
                           sound,
                           escape,
                           [&](int n) -> std::unique_ptr<StationPort> {
                               std::unique_ptr<StationPort> serial = QtSerialStationPort::open(n);
                               if (!trace) return serial;
                               return std::make_unique<TracingStationPort>(std::move(serial), pump, std::cout);
                           },
                           &stop};
        end = ItineraryRun(*port, env);
    });
    if (status == 0 && end == RunEnd::EmergencyStop) {
        std::cerr << "ferovia : arrêt d'urgence\n";
        return kEmergencyStopStatus;
    }
    return status;
}

}  // namespace ferovia
