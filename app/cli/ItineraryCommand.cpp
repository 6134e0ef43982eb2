// ferovia [-C DIR] itinerary show [N] | set N [--name TEXT] ROUTE...: the
// itinerary files trajet01.txt ... trajet10.txt and their names in liste.txt
// (run/ItineraryFiles).
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "base/DataFiles.h"
#include "base/FrenchText.h"
#include "base/TextRecord.h"
#include "base/WholeNumber.h"
#include "run/ItineraryFiles.h"
#include "run/RouteFiles.h"

namespace ferovia {

namespace {

const CommandSyntax kSyntax{
    .name = "itinerary",
    .usage = "ferovia [-C DOSSIER] itinerary show [N] | set N [--name TEXTE] TRAJET…",
    .about = "Les itinéraires " + itineraryFileName(kFirstItinerary) + " à " + itineraryFileName(kLastItinerary) +
             " et leurs noms dans liste.txt :\n"
             "  show [N]        l'itinéraire N, ou chacun de ceux qui ont un fichier\n"
             "  set N TRAJET…   écrit l'itinéraire N : 1 à 4 trajets du dossier temp, un par train\n"
             "Un trajet qui commence par « - » s'écrit après « -- » : ferovia itinerary set 3 -- -rapide\n",
    .options = {{.name = "--name",
                 .value = OptionValue::text,
                 .valueName = "TEXTE",
                 .help = "avec set : le nom de l'itinéraire N dans liste.txt",
                 .expects = "un nom"}},
    .operands = true,
    .refusals = Refusals::valueFails,
};

// Limits the text to the itinerary range kFirstItinerary to kLastItinerary; the refusal text is
// that of wholeNumberFromText.
int itineraryNumber(const std::string& text)
{
    return wholeNumberFromText(text, "Itinéraire", kFirstItinerary, kLastItinerary);
}

// "N. <catalog name> : <route 1>, <route 2>, ..."; every file is read before
// the first line is printed, each name with its control bytes written out.
void showItineraries(const std::vector<int>& numbers)
{
    // Line n of the catalog names itinerary n. With two names in liste.txt, itinerary 3 prints
    // "(sans nom)".
    const std::vector<std::string> catalog = readItineraryCatalogIfAny();
    std::vector<std::string> lines;
    for (int n : numbers) {
        const std::vector<std::string> routes = readItineraryFile(itineraryFileName(n));
        std::string line =
            std::to_string(n) + ". " +
            (n <= static_cast<int>(catalog.size()) ? printableText(catalog[n - 1]) : std::string("(sans nom)")) + " :";
        // Two routes give "3. Nom : a, b": a space before the first route and a comma before each
        // later one.
        for (std::size_t k = 0; k < routes.size(); ++k) line += (k == 0 ? " " : ", ") + printableText(routes[k]);
        lines.push_back(line);
    }
    // Printing waits until every file is read, so a failing read leaves no partial listing.
    for (const std::string& line : lines) std::cout << line << '\n';
}

}  // namespace

int itineraryCommand(const Arguments& args)
{
    return runWithOptions(kSyntax, args, [](const ReadArguments& read) {
        const Arguments& words = read.operands();
        // The action must come first among the operands. The remaining words are the itinerary
        // number and, for set, its routes.
        if (words.empty()) throw UsageError("indiquez show ou set.");
        const std::string& action = words.front();
        const Arguments rest(words.begin() + 1, words.end());
        const std::optional<std::string> name = read.text("--name");
        if (action != "show" && action != "set") throw UsageError("action inconnue " + guillemets(action) + ".");
        // Checked after the action is known, so "show --name X" gets this message rather than an
        // unknown-action one.
        if (name && action != "set") throw UsageError("l'option --name ne va qu'avec set.");
        if (action == "show") {
            if (rest.size() > 1) throw UsageError("show prend au plus un numéro d'itinéraire.");
            std::vector<int> numbers;
            // A bad number is refused here, before the work runs.
            if (!rest.empty()) numbers.push_back(itineraryNumber(rest.front()));
            return runReportingErrors(WithQt::no, [&] {
                // With no number, every itinerary whose file exists is listed. The error code is
                // ignored, so an entry that cannot be checked counts as absent.
                if (rest.empty()) {
                    std::error_code ec;
                    for (int n = kFirstItinerary; n <= kLastItinerary; ++n) {
                        if (std::filesystem::exists(itineraryFileName(n), ec)) numbers.push_back(n);
                    }
                }
                showItineraries(numbers);
            });
        }
        // "set" with no following word is refused. A number alone passes here with an empty route
        // list, left to saveItinerary.
        if (rest.empty()) {
            throw UsageError("set attend un numéro d'itinéraire (" + rangeText(kFirstItinerary, kLastItinerary) +
                             ") et ses trajets.");
        }
        const int n = itineraryNumber(rest.front());
        const std::vector<std::string> routes(rest.begin() + 1, rest.end());
        return runReportingErrors(WithQt::no, [&] {
            // The name is passed on only when --name was given, so without it liste.txt is left to
            // saveItinerary's handling of an absent name.
            saveItinerary(n, routes, name);
            std::cout << "Itinéraire " << n << " enregistré : " << itineraryFileName(n);
            if (name) std::cout << ", nommé « " << printableText(*name) << " » dans " << kCatalogFile;
            std::cout << ".\n";
        });
    });
}

}  // namespace ferovia
