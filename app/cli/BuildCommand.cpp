// ferovia [-C DIR] build: the route steps of the last recording, without a window.
#include <iostream>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "base/PrintedCaptions.h"
#include "record/RouteBuilder.h"

namespace ferovia {

namespace {

const CommandSyntax kSyntax{
    .name = "build",
    .usage = "ferovia [-C DOSSIER] build",
    .about = "Crée les étapes du trajet (trajettemp1.txt) depuis l'enregistrement temp.txt.\n",
};

}  // namespace

int buildCommand(const Arguments& args)
{
    return runWithOptions(kSyntax, args, [](const ReadArguments&) {
        return runReportingErrors(WithQt::no, [] {
            PrintedCaptions captions(std::cout);
            BuildRoute(captions);
        });
    });
}

}  // namespace ferovia
