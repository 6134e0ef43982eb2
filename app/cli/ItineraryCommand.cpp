// ferovia [-C DIR] itinerary show [N] | set N [--name TEXT] ROUTE...: the
// itinerary files trajet01.txt ... trajet10.txt and their names in liste.txt
// (run/ItineraryFiles).
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/cli/CommandLine.h"
#include "base/DataFiles.h"
#include "base/FrenchText.h"
#include "base/WholeNumber.h"
#include "run/ItineraryFiles.h"
#include "run/RouteFiles.h"

namespace ferovia {

namespace {

constexpr const char* kUsage = "Usage : ferovia [-C DOSSIER] itinerary show [N] | set N [--name TEXTE] TRAJET…\n";

int usageError(const std::string& what)
{
    std::cerr << "ferovia itinerary : " << frenchSpacing(what) << "\n" << kUsage;
    return 2;
}

int itineraryNumber(const std::string& text)
{
    return wholeNumberFromText(text, "Itinéraire", kFirstItinerary, kLastItinerary);
}

// "N. <catalog name> : <route 1>, <route 2>, ..."; every file is read before
// the first line is printed.
void showItineraries(const std::vector<int>& numbers)
{
    const std::vector<std::string> catalog = readItineraryCatalogIfAny();
    std::vector<std::string> lines;
    for (int n : numbers) {
        const std::vector<std::string> routes = readItineraryFile(itineraryFileName(n));
        std::string line = std::to_string(n) + ". " +
                           (n <= static_cast<int>(catalog.size()) ? catalog[n - 1] : std::string("(sans nom)")) + " :";
        for (std::size_t k = 0; k < routes.size(); ++k) line += (k == 0 ? " " : ", ") + routes[k];
        lines.push_back(line);
    }
    for (const std::string& line : lines) std::cout << line << '\n';
}

}  // namespace

int itineraryCommand(const Arguments& args)
{
    if (args.empty()) return usageError("indiquez show ou set.");
    const std::string& action = args.front();
    const Arguments rest(args.begin() + 1, args.end());
    if (action == "show") {
        if (rest.size() > 1) return usageError("show prend au plus un numéro d'itinéraire.");
        return runReportingErrors(WithQt::no, [&] {
            std::vector<int> numbers;
            if (!rest.empty()) {
                numbers.push_back(itineraryNumber(rest.front()));
            } else {
                std::error_code ec;
                for (int n = kFirstItinerary; n <= kLastItinerary; ++n) {
                    if (std::filesystem::exists(itineraryFileName(n), ec)) numbers.push_back(n);
                }
            }
            showItineraries(numbers);
        });
    }
    if (action == "set") {
        std::optional<std::string> number;
        std::optional<std::string> name;
        std::vector<std::string> routes;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == "--name") {
                if (i + 1 >= rest.size()) return usageError("l'option --name attend un nom.");
                name = rest[++i];
            } else if (!rest[i].empty() && rest[i].front() == '-' && number) {
                return usageError("option inconnue « " + rest[i] + " ».");
            } else if (!number) {
                number = rest[i];
            } else {
                routes.push_back(rest[i]);
            }
        }
        if (!number) return usageError("set attend un numéro d'itinéraire (1 à 10) et ses trajets.");
        return runReportingErrors(WithQt::no, [&] {
            const int n = itineraryNumber(*number);
            saveItinerary(n, routes, name);
            std::cout << "Itinéraire " << n << " enregistré : " << itineraryFileName(n);
            if (name) std::cout << ", nommé « " << *name << " » dans " << kCatalogFile;
            std::cout << ".\n";
        });
    }
    return usageError("action inconnue « " + action + " ».");
}

}  // namespace ferovia
