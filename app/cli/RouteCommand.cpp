// ferovia [-C DIR] route list | show NAME | check NAME... | save NAME [--force]:
// the routes of the folder temp, read, checked and written by the run's own
// loader and writer (run/RouteModel).
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/cli/CommandLine.h"
#include "base/DataFiles.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "run/RouteFiles.h"
#include "run/RouteModel.h"

namespace ferovia {

namespace {

constexpr const char* kUsage = "Usage : ferovia [-C DOSSIER] route list | show NOM | check NOM… | save NOM [--force]\n";

int usageError(const std::string& what)
{
    std::cerr << "ferovia route : " << frenchSpacing(what) << "\n" << kUsage;
    return 2;
}

// Characters, not bytes: the titles and durations hold accents.
std::size_t shownWidth(const std::string& text)
{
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
            line.push_back(row.unread[f].empty() ? routeFieldText(row.step, f) : "?");
        }
        table.push_back(line);
    }
    std::vector<std::size_t> widths(titles.size(), 0);
    for (const auto& line : table) {
        for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], shownWidth(line[c]));
    }
    for (const auto& line : table) {
        std::string out;
        for (std::size_t c = 0; c < line.size(); ++c) {
            out += line[c];
            if (c + 1 < line.size()) out += std::string(widths[c] - shownWidth(line[c]) + 2, ' ');
        }
        std::cout << out << '\n';
    }
}

int checkRoutes(const Arguments& names)
{
    int status = 0;
    for (const std::string& name : names) {
        try {
            const RouteFile route = readRouteFile(routeFilePath(name));
            std::cout << "Trajet « " << name << " » : " << route.StepCount << " séquences.\n";
        } catch (const UserError& e) {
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
    if (args.empty()) return usageError("indiquez list, show, check ou save.");
    const std::string& action = args.front();
    const Arguments rest(args.begin() + 1, args.end());
    if (action == "list") {
        if (!rest.empty()) return usageError("list ne prend pas d'argument.");
        return runReportingErrors(WithQt::no, [] {
            for (const std::string& name : routeNamesInTemp()) std::cout << name << '\n';
        });
    }
    if (action == "show") {
        if (rest.size() != 1) return usageError("show attend un nom de trajet.");
        return runReportingErrors(WithQt::no, [&] {
            const RouteModel route = RouteModel::openRoute(rest.front());
            printStepTable(route);
            if (!route.loads()) throw UserError(route.faults().front().message);
        });
    }
    if (action == "check") {
        if (rest.empty()) return usageError("check attend au moins un nom de trajet.");
        return checkRoutes(rest);
    }
    if (action == "save") {
        bool force = false;
        std::vector<std::string> names;
        for (const std::string& a : rest) {
            if (a == "--force") {
                force = true;
            } else if (!a.empty() && a.front() == '-') {
                return usageError("option inconnue « " + a + " ».");
            } else {
                names.push_back(a);
            }
        }
        if (names.size() != 1) return usageError("save attend un nom de trajet.");
        return runReportingErrors(WithQt::no, [&] {
            RouteModel draft = RouteModel::openDraft();
            try {
                draft.saveAs(names.front(), force ? ExistingRoute::replace : ExistingRoute::refuse);
            } catch (const RouteExists& e) {
                throw UserError(std::string(e.what()) + " Ajoutez --force pour le remplacer.");
            }
            std::cout << "Trajet « " << names.front() << " » enregistré : " << draft.fileName() << " ("
                      << draft.stepCount() << " séquences).\n";
        });
    }
    return usageError("action inconnue « " + action + " ».");
}

}  // namespace ferovia
