// ferovia [-C DIR] simulate [--itinerary N]… [--detector-after S]
// [--script FICHIER] [--until S] [--svg FICHIER]: the dry run of the
// selection, and its timeline drawn as an SVG picture.
#include <QGuiApplication>
#include <iostream>
#include <memory>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "run/ItineraryFiles.h"
#include "sim/Simulation.h"
#include "sim/TimelinePicture.h"

namespace ferovia {

namespace {

// These options are read as text, so the reader does not check them; seconds() parses them later.
// No expects is set, so a missing value uses the syntax's wording.
Option secondsOption(std::string name, std::string help)
{
    return {.name = std::move(name), .value = OptionValue::text, .valueName = "S", .help = std::move(help)};
}

// withHelp prints the whole help after a usage error, but only the message after a refused value,
// which still exits with status 2. unknownOrWithoutValue also words a missing value as "option
// inconnue ou sans valeur".
const CommandSyntax kSyntax{
    .name = "simulate",
    .usage =
        "ferovia [-C DOSSIER] simulate [--itinerary N]… [--detector-after S] [--script FICHIER] [--until S]\n"
        "                                       [--svg FICHIER]",
    .about =
        "Joue les itinéraires choisis (f1.txt), ou ceux de --itinerary dans l'ordre donné, en temps simulé :\n"
        "rien n'est ouvert, aucun son n'est joué, le tout prend moins d'une seconde. Affiche les lignes de\n"
        "« ferovia run --trace » avec l'heure simulée (0.000 à l'ouverture du port, premier octet à 3.000),\n"
        "puis « Durée simulée : T s » et une ligne « Attention : … » par point à vérifier.\n",
    .options =
        {
            {.name = "--itinerary",
             .value = OptionValue::number,
             .valueName = "N",
             .help = "itinéraire " + rangeText(kFirstItinerary, kLastItinerary) +
                     " à jouer (répétable) au lieu de ceux de f1.txt",
             .low = kFirstItinerary,
             .high = kLastItinerary},
            secondsOption("--detector-after",
                          "chaque attente d'un détecteur reçoit son compte rendu S secondes après le\n"
                          "début de l'étape (5 par défaut), puis le détecteur revient à 0 1 s après que\n"
                          "le programme l'a lu ;\n"
                          "chaque compte rendu part à son heure, deux du même instant arrivent ensemble"),
            {.name = "--script",
             .value = OptionValue::text,
             .valueName = "FICHIER",
             .help = "la centrale suit les règles de ce script (celles de station-sim) au lieu de\n"
                     "répondre d'elle-même aux attentes"},
            secondsOption("--until", "fin de la simulation à S secondes (3600 par défaut)"),
            {.name = "--svg",
             .value = OptionValue::text,
             .valueName = "FICHIER",
             .help = "dessine la chronologie dans FICHIER (image SVG) : une ligne par train,\n"
                     "ses étapes en barres (couleur : vitesse ; hachures : attente d'un\n"
                     "détecteur), les aiguilles, les sons, les retours à l'étape 1, les alertes"},
        },
    .wording = Wording::unknownOrWithoutValue,
    .refusals = Refusals::withHelp,
};

// The seconds of an option; a refused value before anything is played.
std::optional<double> seconds(const ReadArguments& read, const std::string& option)
{
    // When the option is given more than once, the last value is used.
    const std::optional<std::string> text = read.text(option);
    if (!text) return std::nullopt;
    const std::optional<double> value = secondsFromText(*text);
    if (!value) {
        // Thrown before runReportingErrors, so runWithOptions reports it as a refused value and
        // nothing is simulated.
        throw UserError("option " + option + " : " + guillemets(*text) +
                        " n'est pas une durée (secondes, 0 ou plus, avec un point).");
    }
    return value;
}

// Painting text needs the fonts of a GUI application; no display is needed.
void writeSvg(const Timeline& timeline, const std::string& file)
{
    // QT_QPA_PLATFORM is set only when it is empty or unset, so a platform chosen by the user is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QGuiApplication keeps references to argc and argv while it exists.
    static int argc = 1;
    static char name[] = "ferovia";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    // An existing application is reused. One created here is destroyed when this function returns.
    if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
    writeTimelineSvg(timeline, file);
}

}  // namespace

int simulateCommand(const Arguments& args)
{
    return runWithOptions(kSyntax, args, [](const ReadArguments& read) {
        SimulationOptions options;
        // Itineraries are played in the order given, repeats allowed. An empty list leaves the
        // selection to f1.txt.
        for (int n : read.numbers("--itinerary")) options.itineraries.push_back(static_cast<int16_t>(n));
        // The default in SimulationOptions is kept when the option is absent.
        options.detectorAfter = seconds(read, "--detector-after").value_or(options.detectorAfter);
        options.until = seconds(read, "--until").value_or(options.until);
        if (std::optional<std::string> script = read.text("--script")) options.script = *script;
        const std::optional<std::string> svg = read.text("--svg");
        // Every option has been parsed and checked by this point, so a refused duration never
        // starts the simulation.
        return runReportingErrors(WithQt::no, [&] {
            Timeline timeline = simulate(options, &std::cout);
            printSimulationEnd(timeline, std::cout);
            if (svg) writeSvg(timeline, *svg);
        });
    });
}

}  // namespace ferovia
