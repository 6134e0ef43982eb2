// ferovia station-sim --com N [--script FICHIER]: the simulated Arduino station.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "base/ComPorts.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "tools/StationScript.h"
#include "tools/StationSimulator.h"

namespace ferovia {

namespace {

// The syntax runWithOptions checks the arguments against. --com uses the shared COM-port option,
// while --script and --boot are taken as plain text, which runStation judges afterwards.
const CommandSyntax kSyntax{
    .name = "station-sim",
    .usage = "ferovia station-sim --com N [--script FICHIER] [--boot SECONDES]",
    .about =
        "Station Arduino simulée sur un pseudo-terminal, lié comme port COM N dans le dossier des ports\n"
        "(~/.config/ferovia/ports/COM<N>). Chaque octet reçu s'affiche avec son heure (secondes depuis le\n"
        "départ) et la commande qu'il forme. Les codes tapés sur l'entrée standard (en décimal, un ou\n"
        "plusieurs par ligne) partent vers le programme qui a ouvert le port. Ctrl+C arrête la station et\n"
        "retire le lien ; la fin de l'entrée standard ne l'arrête pas.\n"
        "\n"
        "Comme la vraie centrale, elle redémarre quand un programme ouvre le port et ignore les octets\n"
        "reçus pendant son démarrage (« démarrage : octet N ignoré ») : 2 s, ou la durée de --boot\n"
        "(0 : aucun démarrage). Les règles « at » comptent depuis ce démarrage, et repartent à chacun.\n"
        "\n"
        "Script : une règle par ligne, « # » commence un commentaire.\n"
        "  at 2.5 send 211                  2,5 s après le démarrage (l'ouverture du port), envoie 211\n"
        "  after 5,1,112 send 212           chaque fois que 5, 1, 112 sont reçus à la suite, envoie 212\n"
        "  after 5,1,112 wait 1.0 send 212  de même, 1 s plus tard\n"
        "  after open wait 3 send 5 105     3 s après chaque ouverture du port par un programme\n"
        "  at 30 exit                       fin de la simulation (exit va aussi après « after »)\n"
        "Codes de 0 à 255 séparés par des virgules ou des espaces ; secondes avec un point. Les codes\n"
        "d'une même règle partent ensemble ; ils ne partent que si un programme a ouvert le port.\n",
    .options = {comPortOption("--com", "le port COM N de la station, de " + rangeText(kFirstComPort, kLastComPort)),
                {.name = "--script",
                 .value = OptionValue::text,
                 .valueName = "FICHIER",
                 .help = "les règles du script FICHIER (voir « Script » ci-dessus)",
                 .expects = "un fichier"},
                {.name = "--boot",
                 .value = OptionValue::text,
                 .valueName = "SECONDES",
                 .help = "durée du démarrage, avec un point (2 par défaut, 0 : aucun)",
                 .expects = "une durée en secondes"}},
    .wording = Wording::unexpectedArgument,
    .refusals = Refusals::withHelp,
    .prefix = "station-sim : ",
};

// The station the signal handler stops. Only RunningStation sets and clears it, so it is null
// before the station is built and after it is gone.
StationSimulator* gRunning = nullptr;
// Set by the handler even when no station exists yet, so a signal that comes while the station is
// being built is not lost: runStation checks it right after publishing the station.
volatile std::sig_atomic_t gStopRequested = 0;

// Lets the signal handler reach the station exactly while it exists.
struct RunningStation {
    explicit RunningStation(StationSimulator& station) { gRunning = &station; }
    ~RunningStation() { gRunning = nullptr; }
};

// Handler for the stop signals: it records the request, then asks the running station, if there is
// one, to stop. It has C linkage because it is handed to sigaction.
extern "C" void requestStop(int)
{
    gStopRequested = 1;
    if (gRunning) gRunning->stop();
}

// Installs handler for SIGINT, SIGTERM, SIGHUP and SIGQUIT with an empty mask and sa_flags left at
// zero, so SA_RESTART is not set. The previous actions are not kept; passing SIG_DFL brings back
// the defaults.
void setSignals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

// The station of the options read, until it is stopped; the exit status.
int runStation(const ReadArguments& read)
{
    const std::optional<int> com = read.number("--com");
    const std::optional<std::string> scriptFile = read.text("--script");
    std::optional<double> boot;
    if (std::optional<std::string> text = read.text("--boot")) {
        // secondsFromText gives no value for a text it refuses. Because --boot is checked first, a
        // bad --boot is reported before a missing --com.
        if (!(boot = secondsFromText(*text))) {
            throw UserError("durée de démarrage invalide " + guillemets(*text) +
                            " (secondes, 0 ou plus, avec un point).");
        }
    }
    if (!com) throw UsageError("indiquez le port avec --com N.");

    std::signal(SIGPIPE, SIG_IGN);  // a closed log reader must not end the station before it removes its link
    std::signal(SIGTTIN, SIG_IGN);  // started with & from a terminal: reading the keyboard fails instead of stopping
    // Installed before the station is built, so a Ctrl+C during setup is already caught in
    // gStopRequested.
    setSignals(requestStop);
    int status = 0;
    try {
        SimulatedStationSettings settings;
        if (scriptFile) settings.script = readStationScript(*scriptFile);
        // Without --boot the default kStationBootSeconds applies; an explicit --boot 0 stays 0,
        // because value_or only fills in an absent value.
        settings.bootSeconds = boot.value_or(kStationBootSeconds);
        StationSimulator station(*com, std::move(settings), std::cout, std::cerr, STDIN_FILENO);
        std::cout << "Station simulée sur COM" << *com << " : " << station.link().string() << " → "
                  << station.device().string() << "\n";
        if (scriptFile) std::cout << "Script : " << *scriptFile << "\n";
        std::cout << "Tapez des codes de 0 à 255 pour les envoyer ; Ctrl+C pour finir.\n" << std::flush;
        // Declared after station, so it is destroyed first and gRunning is cleared before the
        // station ends; until then the handler can reach it.
        RunningStation running(station);
        // A signal that came before gRunning was set only raised the flag; stopping here makes run
        // return at once instead of waiting for another signal.
        if (gStopRequested) station.stop();
        station.run();
    } catch (const UserError& e) {
        std::cerr << "station-sim : " << e.what() << "\n";
        status = 1;
    }
    // Back to the default actions once the station is gone, so a later signal ends the process as
    // usual.
    setSignals(SIG_DFL);
    std::error_code ec;
    // The removal is reported only after a normal end, and only when the link is really absent.
    // symlink_status looks at the link itself rather than its target, so a dangling link still
    // counts as present.
    if (status == 0 &&
        std::filesystem::symlink_status(comPortLink(*com), ec).type() == std::filesystem::file_type::not_found) {
        std::cout << "Lien " << comPortLink(*com).string() << " retiré.\n" << std::flush;
    }
    return status;
}

}  // namespace

// runWithOptions reads args against kSyntax and passes what it read to runStation, whose result is
// the exit status.
int stationSimCommand(const Arguments& args)
{
    return runWithOptions(kSyntax, args, runStation);
}

}  // namespace ferovia
