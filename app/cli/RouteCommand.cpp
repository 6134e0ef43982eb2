// ferovia [-C DIR] route list | show NAME | check NAME... | save NAME [--force]:
// the routes of the folder temp, read, checked and written by the run's own
// loader and writer (run/RouteModel).
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "base/DataFiles.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/TextRecord.h"
#include "run/RouteFiles.h"
#include "run/RouteModel.h"

namespace ferovia {

namespace {

// The action (list, show, check, save) is the first operand and any names follow it. --force is a
// plain flag checked against the action in routeCommand.
const CommandSyntax kSyntax{
    .name = "route",
    .usage = "ferovia [-C DOSSIER] route list | show NOM | check NOM… | save NOM [--force]",
    .about =
        "Les trajets du dossier temp :\n"
        "  list            leurs noms, un par ligne\n"
        "  show NOM        les séquences de temp/NOM.txt en tableau\n"
        "  check NOM…      charge chaque trajet comme l'exécution le fait\n"
        "  save NOM        enregistre trajettemp1.txt comme temp/NOM.txt\n"
        "Un nom qui commence par « - » s'écrit après « -- » : ferovia route save -- -rapide\n",
    .options = {{.name = "--force", .help = "avec save : remplace le trajet NOM s'il existe"}},
    .operands = true,
    .refusals = Refusals::valueFails,
};

// Characters, not bytes: the titles and durations hold accents.
std::size_t shownWidth(const std::string& text)
{
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx). "Séquence" is 9 bytes but 8
    // characters.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void printStepTable(const RouteModel& route)
{
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> titles{"Séquence"};
    for (int f = 0; f < kRouteStepFields; ++f) titles.push_back(routeFieldTitle(f));
    table.push_back(titles);
    for (int r = 0; r < route.stepCount(); ++r) {
        std::vector<std::string> line{std::to_string(r + 1)};
        for (int f = 0; f < kRouteStepFields; ++f) {
            const RouteRow& row = route.rows()[r];
            // A field whose unread text is not empty is shown as "?" instead of its parsed value.
            line.push_back(row.unread[f].empty() ? routeFieldText(row.step, f) : "?");
        }
        table.push_back(line);
    }
    // The widths cover the title row, so a column is never narrower than its title.
    std::vector<std::size_t> widths(titles.size(), 0);
    for (const auto& line : table) {
        for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], shownWidth(line[c]));
    }
    for (const auto& line : table) {
        std::string out;
        for (std::size_t c = 0; c < line.size(); ++c) {
            out += line[c];
            // Cells are padded to their column's width plus two spaces, and the last cell gets no
            // padding. A cell "12" in a column 8 wide is followed by 8 spaces.
            if (c + 1 < line.size()) out += std::string(widths[c] - shownWidth(line[c]) + 2, ' ');
        }
        std::cout << out << '\n';
    }
}

// Keeps checking after a failure and returns 1 if any route fails to load, 0 otherwise.
int checkRoutes(const Arguments& names)
{
    int status = 0;
    for (const std::string& name : names) {
        try {
            const RouteFile route = readRouteFile(routeFilePath(name));
            std::cout << "Trajet « " << printableText(name) << " » : " << route.StepCount << " séquences.\n";
        } catch (const UserError& e) {
            // Flushes the lines already on standard output so they come before this error when
            // both streams go to the same place.
            std::cout << std::flush;
            std::cerr << "ferovia : " << e.what() << '\n';
            status = 1;
        }
    }
    return status;
}

}  // namespace

int routeCommand(const Arguments& args)
{
    return runWithOptions(kSyntax, args, [](const ReadArguments& read) {
        const Arguments& words = read.operands();
        if (words.empty()) throw UsageError("indiquez list, show, check ou save.");
        const std::string& action = words.front();
        const Arguments rest(words.begin() + 1, words.end());
        const bool force = read.has("--force");
        // The action is checked before --force, so "route foo --force" is reported as an unknown
        // action.
        if (action != "list" && action != "show" && action != "check" && action != "save") {
            throw UsageError("action inconnue " + guillemets(action) + ".");
        }
        if (force && action != "save") throw UsageError("l'option --force ne va qu'avec save.");
        if (action == "list") {
            if (!rest.empty()) throw UsageError("list ne prend pas d'argument.");
            // Errors from listing the route names are reported through runReportingErrors.
            return runReportingErrors(WithQt::no, [] {
                for (const std::string& name : routeNamesInTemp()) std::cout << printableText(name) << '\n';
            });
        }
        if (action == "show") {
            if (rest.size() != 1) throw UsageError("show attend un nom de trajet.");
            return runReportingErrors(WithQt::no, [&] {
                const RouteModel route = RouteModel::openRoute(rest.front());
                printStepTable(route);
                // The table is printed even for a route that does not load; then the first fault
                // becomes the command's error.
                if (!route.loads()) throw UserError(route.faults().front().message);
            });
        }
        if (action == "check") {
            if (rest.empty()) throw UsageError("check attend au moins un nom de trajet.");
            // Not wrapped in runReportingErrors: checkRoutes reports each name itself and sets the
            // status.
            return checkRoutes(rest);
        }
        // Only save can reach this point.
        if (rest.size() != 1) throw UsageError("save attend un nom de trajet.");
        return runReportingErrors(WithQt::no, [&] {
            RouteModel draft = RouteModel::openDraft();
            try {
                draft.saveAs(rest.front(), force ? ExistingRoute::replace : ExistingRoute::refuse);
            } catch (const RouteExists& e) {
                // Only an existing route that is refused is turned into a UserError, with a hint
                // to use --force; other errors pass through unchanged.
                throw UserError(std::string(e.what()) + " Ajoutez --force pour le remplacer.");
            }
            std::cout << "Trajet « " << printableText(rest.front()) << " » enregistré : " << draft.fileName() << " ("
                      << draft.stepCount() << " séquences).\n";
        });
    });
}

}  // namespace ferovia
