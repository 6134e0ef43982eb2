// ferovia [-C DIR] simulate [--itinerary N]… [--detector-after S]
// [--script FICHIER] [--until S] [--svg FICHIER]: the dry run of the
// selection, and its timeline drawn as an SVG picture.
#include <QGuiApplication>
#include <iostream>
#include <memory>

#include "app/cli/CommandLine.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/WholeNumber.h"
#include "sim/Simulation.h"
#include "sim/TimelinePicture.h"

namespace ferovia {

namespace {

const char* const kUsage =
    "Usage : ferovia [-C DOSSIER] simulate [--itinerary N]… [--detector-after S] [--script FICHIER] [--until S]\n"
    "                                       [--svg FICHIER]\n"
    "\n"
    "Joue les itinéraires choisis (f1.txt), ou ceux de --itinerary dans l'ordre donné, en temps simulé :\n"
    "rien n'est ouvert, aucun son n'est joué, le tout prend moins d'une seconde. Affiche les lignes de\n"
    "« ferovia run --trace » avec l'heure simulée (0.000 à l'ouverture du port, premier octet à 3.000),\n"
    "puis « Durée simulée : T s » et une ligne « Attention : … » par point à vérifier.\n"
    "\n"
    "  --itinerary N         itinéraire 1 à 10 à jouer (répétable) au lieu de ceux de f1.txt\n"
    "  --detector-after S    chaque attente d'un détecteur reçoit son compte rendu S secondes après le\n"
    "                        début de l'étape (5 par défaut), puis le détecteur revient à 0 1 s plus tard ;\n"
    "                        un compte rendu attend que le précédent ait été lu, pour arriver seul\n"
    "  --script FICHIER      la centrale suit les règles de ce script (celles de station-sim) au lieu de\n"
    "                        répondre d'elle-même aux attentes\n"
    "  --until S             fin de la simulation à S secondes (3600 par défaut)\n"
    "  --svg FICHIER         dessine la chronologie dans FICHIER (image SVG) : une ligne par train,\n"
    "                        ses étapes en barres (couleur : vitesse ; hachures : attente d'un\n"
    "                        détecteur), les aiguilles, les sons, les retours à l'étape 1, les alertes\n";

// Painting text needs the fonts of a GUI application; no display is needed.
void writeSvg(const Timeline& timeline, const std::string& file)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ferovia";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
    writeTimelineSvg(timeline, file);
}

}  // namespace

int simulateCommand(const Arguments& args)
{
    SimulationOptions options;
    std::optional<std::string> svg;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        bool takesValue = arg == "--itinerary" || arg == "--detector-after" || arg == "--script" || arg == "--until" ||
                          arg == "--svg";
        if (!takesValue || i + 1 >= args.size()) {
            std::cerr << "ferovia simulate : option inconnue ou sans valeur " << guillemets(arg) << ".\n" << kUsage;
            return 2;
        }
        const std::string& value = args[++i];
        if (arg == "--itinerary") {
            try {
                options.itineraries.push_back(
                    static_cast<int16_t>(wholeNumberFromText(value, "Option --itinerary", 1, 10)));
            } catch (const UserError& e) {
                std::cerr << "ferovia simulate : " << e.what() << "\n";
                return 2;
            }
        } else if (arg == "--script") {
            options.script = value;
        } else if (arg == "--svg") {
            svg = value;
        } else {
            std::optional<double> seconds = secondsFromText(value);
            if (!seconds) {
                std::cerr << "ferovia simulate : option " << arg << frenchSpacing(" : ") << guillemets(value)
                          << " n'est pas une durée (secondes, 0 ou plus, avec un point).\n";
                return 2;
            }
            (arg == "--until" ? options.until : options.detectorAfter) = *seconds;
        }
    }
    return runReportingErrors(WithQt::no, [&] {
        Timeline timeline = simulate(options, &std::cout);
        printSimulationEnd(timeline, std::cout);
        if (svg) writeSvg(timeline, *svg);
    });
}

}  // namespace ferovia
