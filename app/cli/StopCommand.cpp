// ferovia [-C DIR] stop [--port N]: the emergency stop with no run, on the
// station at COM N (without --port, the number of portcomarduino.txt; with it,
// that number is not saved).
#include <iostream>

#include "app/cli/CommandLine.h"
#include "run/Settings.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/PrintedCaptions.h"
#include "base/WholeNumber.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "run/EmergencyStop.h"

namespace ferovia {

int stopCommand(const Arguments& args)
{
    std::optional<std::string> portText;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--port" && i + 1 < args.size()) {
            portText = args[++i];
        } else {
            std::cerr << "ferovia stop : option inconnue " << guillemets(args[i]) << ".\n"
                      << "Usage : ferovia [-C DOSSIER] stop [--port N]\n";
            return 2;
        }
    }

    return runReportingErrors(WithQt::yes, [&] {
        std::optional<int16_t> port = portText ? int16FromText(*portText, "Option --port") : readStationPortNumber();
        if (!port) {
            throw UserError(std::string("Aucun port de centrale dans « ") + kStationPortFile +
                            " » : indiquez-le avec --port N.");
        }
        QtEventPump pump;
        PrintedCaptions captions(std::cout);
        StopEnvironment env{pump, pump, captions,
                            [](int n) -> std::unique_ptr<StationPort> { return QtSerialStationPort::open(n); }};
        EmergencyStopWithoutRun(*port, env);
    });
}

}  // namespace ferovia
