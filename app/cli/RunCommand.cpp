// ferovia [-C DIR] run [--port N] [--trace]: the itinerary run without a window.
// SIGTERM, SIGHUP and SIGQUIT make the emergency stop: the run stops its
// trains, ends, and the command exits with status 3.
#include <iostream>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "app/cli/StopSignals.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/PrintedCaptions.h"
#include "base/TracedSound.h"
#include "base/TracingStationPort.h"
#include "base/qt/ConsoleEscape.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "base/qt/QtSoundPlayer.h"
#include "run/ItineraryRun.h"
#include "run/Settings.h"

namespace ferovia {

namespace {

// valueFails makes a --port out of range fail with exit status 1. An unexpected operand is refused
// with the default unknown-option wording.
const CommandSyntax kSyntax{
    .name = "run",
    .usage = "ferovia [-C DOSSIER] run [--port N] [--trace]",
    .about =
        "Exécute les itinéraires choisis (f1.txt) sans fenêtre ; ESC ou Ctrl+C arrête l'itinéraire en cours.\n"
        "SIGTERM, SIGHUP ou Ctrl+\\ font l'arrêt d'urgence : la commande rend alors le code 3.\n",
    .options = {comPortOption("--port", "port COM de la centrale, de " + rangeText(kFirstComPort, kLastComPort) +
                                            ", gardé dans portcomarduino.txt\n"
                                            "(sans --port : le port de ce fichier)"),
                {.name = "--trace", .help = "affiche les octets envoyés et reçus, avec leur heure, et les sons joués"}},
    .refusals = Refusals::valueFails,
};

}  // namespace

int runCommand(const Arguments& args)
{
    return runWithOptions(kSyntax, args, [](const ReadArguments& read) {
        const std::optional<int> portOption = read.number("--port");
        const bool trace = read.has("--trace");
        RunEnd end = RunEnd::Completed;
        int status = runReportingErrors(WithQt::yes, [&] {
            // --port takes precedence over the saved port. Unlike record, this command never
            // writes the port file.
            std::optional<int16_t> port = portOption ? std::optional<int16_t>(*portOption) : readStationPortNumber();
            if (!port) {
                throw UserError(std::string("Aucun port de centrale dans « ") + kStationPortFile +
                                " » : indiquez-le avec --port N.");
            }

            QtEventPump pump;
            PrintedCaptions captions(std::cout);
            QtSoundPlayer player;
            // The trace flag is passed to TracedSound, which writes to standard output.
            TracedSound sound(player, std::cout, trace);
            EscapeLatch escape;
            ConsoleEscape console(escape);
            EmergencyStopRequest stop;
            // The StopSignals object is declared after the stop request it is given and lives for
            // the whole run, so the signals can set that request.
            StopSignals stopSignals(stop);
            RunEnvironment env{pump,
                               pump,
                               captions,
                               sound,
                               escape,
                               [&](int n) -> std::unique_ptr<StationPort> {
                                   std::unique_ptr<StationPort> serial = QtSerialStationPort::open(n);
                                   // Without --trace, the serial port is returned unwrapped.
                                   if (!trace) return serial;
                                   return std::make_unique<TracingStationPort>(std::move(serial), pump, std::cout);
                               },
                               &stop};
            end = ItineraryRun(*port, env);
        });
        // An emergency stop sets the exit status only when the run otherwise succeeded; an error
        // status from runReportingErrors takes precedence.
        if (status == 0 && end == RunEnd::EmergencyStop) {
            std::cerr << "ferovia : arrêt d'urgence\n";
            return kEmergencyStopStatus;
        }
        return status;
    });
}

}  // namespace ferovia
