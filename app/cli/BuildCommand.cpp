// ferovia [-C DIR] build: the route steps of the last recording, without a window.
#include <iostream>

#include "app/cli/CommandLine.h"
#include "base/FrenchText.h"
#include "base/PrintedCaptions.h"
#include "record/RouteBuilder.h"

namespace ferovia {

int buildCommand(const Arguments& args)
{
    if (!args.empty()) {
        std::cerr << "ferovia build : option inconnue " << guillemets(args.front()) << ".\n"
                  << "Usage : ferovia [-C DOSSIER] build\n";
        return 2;
    }
    return runReportingErrors(WithQt::no, [] {
        PrintedCaptions captions(std::cout);
        BuildRoute(captions);
    });
}

}  // namespace ferovia
