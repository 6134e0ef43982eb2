/*
 * Dispatches the command line. runCommandLine applies an optional leading -C folder as the working
 * directory and records the process's layout-lock name. It then maps the help and version aliases
 * and runs the matching entry of the commands() table with the words after the command name. The
 * help and version entries go through runWithOptions like the other commands. runReportingErrors
 * turns a UserError from a command's work into a French message and exit status 1. Exit status 2
 * marks a bad command line, and -1 with no command tells main to open the window.
 */
#include "app/cli/CommandLine.h"

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/cli/Options.h"
#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/SystemErrors.h"
#include "base/Version.h"

namespace ferovia {

namespace {

const CommandSyntax kVersionSyntax{
    .name = "--version",
    .usage = "ferovia --version",
    .about = "Affiche la version du programme.\n",
};

const CommandSyntax kHelpSyntax{
    .name = "--help",
    .usage = "ferovia --help",
    .about = "Liste les commandes, chacune avec son usage.\n",
};

int printVersion(const Arguments& args)
{
    return runWithOptions(kVersionSyntax, args, [](const ReadArguments&) {
        std::cout << "ferovia " FEROVIA_VERSION "\n";
        return 0;
    });
}

int printHelp(const Arguments& args)
{
    return runWithOptions(kHelpSyntax, args, [](const ReadArguments&) {
        std::cout << "Usage : ferovia [-C DOSSIER] [COMMANDE] [OPTIONS]\n"
                     "Sans commande, ouvre la fenêtre principale « Commande automatique du réseau ».\n"
                     "  -C DOSSIER     travaille dans DOSSIER (fichiers de réglages, itinéraires, trajets)\n\n"
                     "Commandes :\n";
        // Prints only the usage column of each entry, in table order, so the order of the table is
        // the order of the help.
        for (const CommandEntry& c : commands()) std::cout << "  " << c.usage << "\n";
        std::cout << "\n« ferovia COMMANDE --help » affiche l'usage et les options de la commande.\n";
        return 0;
    });
}

// Why the folder of -C cannot be the working directory, in French.
std::string folderFaultMessage(std::error_code ec)
{
    if (ec == std::errc::no_such_file_or_directory) return "le dossier n'existe pas";
    if (ec == std::errc::not_a_directory) return "ce n'est pas un dossier";
    return systemErrorText(ec);
}

}  // namespace

// Add new commands here, one line each.
const std::vector<CommandEntry>& commands()
{
    // Built once on first call. runCommandLine compares the command word exactly with each name,
    // taking the first match, so names must be unique.
    static const std::vector<CommandEntry> table = {
        {"--help", "--help         affiche cette aide", printHelp},
        {"--version", "--version      affiche la version", printVersion},
        {"run",
         "run [--port N] [--trace]   exécute les itinéraires choisis (f1.txt) ; ESC ou Ctrl+C arrête "
         "l'itinéraire en cours",
         runCommand},
        {"simulate",
         "simulate [--itinerary N]… [--detector-after S] [--script FICHIER] [--until S] [--svg FICHIER]   "
         "joue les "
         "itinéraires choisis (f1.txt) ou nommés en temps simulé, sans centrale ni son (voir simulate --help)",
         simulateCommand},
        {"stop",
         "stop [--port N]   arrêt d'urgence : vitesse 0 à chaque locomotive des itinéraires choisis (f1.txt), "
         "1 s par locomotive ; SIGTERM, SIGHUP ou Ctrl+\\ font de même pendant run (code de sortie 3)",
         stopCommand},
        {"record",
         "record [--port N]   enregistre un trajet conduit depuis la manette dans temp.txt (port de "
         "portcomb.txt, ou N, alors gardé) ; ESC ou Ctrl+C l'arrête",
         recordCommand},
        {"build", "build          crée les étapes du trajet (trajettemp1.txt) depuis l'enregistrement temp.txt",
         buildCommand},
        {"export",
         "export --workbook N --sheet N [--loop] [--append]   transfère trajettemp1.txt dans le classeur "
         "« trajet N.xls » du dossier du programme (LibreOffice Calc)",
         exportCommand},
        {"route",
         "route list | show NOM | check NOM… | save NOM [--force]   les trajets du dossier temp : liste, "
         "séquences, vérification ; save enregistre trajettemp1.txt comme temp/NOM.txt",
         routeCommand},
        {"itinerary",
         "itinerary show [N] | set N [--name TEXTE] TRAJET…   les itinéraires trajet01.txt à trajet10.txt ; "
         "set écrit l'itinéraire N (1 à 4 trajets) et, avec --name, son nom dans liste.txt",
         itineraryCommand},
        {"station-sim",
         "station-sim --com N [--script FICHIER]   station Arduino simulée, liée comme port COM N "
         "(voir station-sim --help)",
         stationSimCommand},
        {"ports", "ports          liste les ports COM1 à COM16 et dit lesquels peuvent s'ouvrir", portsCommand},
        {"sprog-loco",
         "sprog-loco --port N ADRESSE SENS VITESSE [F0 … F8]   lignes SPROG d'une locomotive (sens 1 "
         "avant, 2 arrière)",
         sprogLocoCommand},
        {"sprog-accessory",
         "sprog-accessory --port N ACCESSOIRE POSITION   commute un accessoire comme le veut "
         "config.txt (SPROG, carte VM110)",
         sprogAccessoryCommand},
        {"lenz-loco",
         "lenz-loco --port N ADRESSE SENS VITESSE [F0 … F8]   messages Lenz d'une locomotive (sens 1 "
         "avant, 0 arrière)",
         lenzLocoCommand},
        {"lenz-accessory", "lenz-accessory --port N ACCESSOIRE POSITION   impulsion Lenz sur un accessoire",
         lenzAccessoryCommand},
        {"board-output",
         "board-output ACCESSOIRE POSITION   allume (1) ou éteint (0) la sortie 1 à 8 de la carte "
         "VM110",
         boardOutputCommand},
    };
    return table;
}

std::optional<double> secondsFromText(const std::string& text)
{
    // The character filter rejects what strtod alone would accept: signs, exponents, spaces, "inf"
    // or "nan". The end check then rejects "1.2.3", where strtod stops at the second dot, and "."
    // alone, where it reads nothing.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return seconds;
}

int runReportingErrors(WithQt qt, const std::function<void()>& work)
{
    // Static because QCoreApplication keeps references to argc and argv; statics stay valid for
    // the whole life of app.
    static int argc = 1;
    static char name[] = "ferovia";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // The application exists only when asked for and is destroyed when this function returns,
    // after work has finished or thrown.
    if (qt == WithQt::yes) app = std::make_unique<QCoreApplication>(argc, argv);
    try {
        work();
    } catch (const UserError& e) {
        // Flushing first keeps whatever the work printed ahead of the error line when both streams
        // go to one terminal.
        std::cout << std::flush;
        std::cerr << "ferovia : " << e.what() << '\n';
        return 1;
    }
    return 0;
}

const char* layoutFolderArgument(int argc, char** argv)
{
    // Needs argv[1] to be "-C" and a following word. "ferovia -C" alone gives null, which
    // runCommandLine reports as a missing folder.
    return argc > 2 && std::strcmp(argv[1], "-C") == 0 ? argv[2] : nullptr;
}

int runCommandLine(int argc, char** argv)
{
    // A write past the file-size limit is then an error each writer reports.
    reportFileSizeLimitAsError();
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "-C") == 0) {
        const char* folder = layoutFolderArgument(argc, argv);
        if (!folder) {
            std::cerr << "ferovia : l'option -C attend un dossier.\n";
            return 2;
        }
        std::error_code ec;
        // Uses the error_code overload so that a bad folder is reported rather than thrown. From
        // here on, relative data file names resolve inside this folder.
        std::filesystem::current_path(folder, ec);
        if (ec) {
            std::cerr << "ferovia : impossible d'aller dans le dossier " << guillemets(folder) << " ("
                      << folderFaultMessage(ec) << ").\n";
            return 2;
        }
        i += 2;
    }
    // Only "-C DIR" or nothing was given: the window will hold the layout locks under its own
    // name.
    if (i >= argc) {
        setLayoutLockHolder("ferovia (fenêtre principale)");
        return -1;
    }
    // For "ferovia run --port 3" the holder is "ferovia run --port 3". The -C part is left out
    // because k starts after it.
    std::string holder = "ferovia";
    for (int k = i; k < argc; ++k) holder += std::string(" ") + argv[k];
    setLayoutLockHolder(holder);
    std::string name = argv[i];
    // Aliases are mapped before lookup, so "-h", "help", "-V" and "version" reach the two table
    // entries.
    if (name == "-h" || name == "help") name = "--help";
    if (name == "-V" || name == "version") name = "--version";
    // The command receives only the words after its name; "-C DIR" and the name itself are
    // excluded.
    Arguments args(argv + i + 1, argv + argc);
    for (const CommandEntry& c : commands()) {
        if (name == c.name) return c.run(args);
    }
    std::cerr << "ferovia : commande inconnue " << guillemets(name) << ". Voir " << guillemets("ferovia --help")
              << ".\n";
    return 2;
}

}  // namespace ferovia
