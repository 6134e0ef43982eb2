// ferovia [-C DIR] stop [--port N]: the emergency stop with no run, on the
// station at COM N (without --port, the number of portcomarduino.txt; with it,
// that number is not saved). A port held by a run (of a window or of
// ferovia run) cannot be opened: the message says how to stop that run, and
// the command exits with 1 as for any port that cannot be opened.
#include <iostream>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/PrintedCaptions.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "run/EmergencyStop.h"
#include "run/Settings.h"

namespace ferovia {

namespace {

const CommandSyntax kSyntax{
    .name = "stop",
    .usage = "ferovia [-C DOSSIER] stop [--port N]",
    .about =
        "Arrêt d'urgence sans exécution : vitesse 0 à chaque locomotive des itinéraires choisis (f1.txt),\n"
        "1 s par locomotive. Rend 0 quand chaque locomotive a reçu son arrêt.\n",
    .options = {comPortOption("--port", "port COM de la centrale, de " + rangeText(kFirstComPort, kLastComPort) +
                                            ", non gardé\n(sans --port : le port de portcomarduino.txt)")},
    .refusals = Refusals::valueFails,
};

}  // namespace

int stopCommand(const Arguments& args)
{
    return runWithOptions(kSyntax, args, [](const ReadArguments& read) {
        const std::optional<int> portOption = read.number("--port");
        return runReportingErrors(WithQt::yes, [&] {
            std::optional<int16_t> port = portOption ? std::optional<int16_t>(*portOption) : readStationPortNumber();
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
    });
}

}  // namespace ferovia
