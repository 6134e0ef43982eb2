// ferovia [-C DIR] build: the route steps of the last recording, without a window.
#include <iostream>

#include "app/CommandLine.h"
#include "base/Errors.h"
#include "base/PrintedCaptions.h"
#include "record/RouteBuilder.h"

namespace ferovia {

int buildRouteCommand(const Arguments& args)
{
    if (!args.empty()) {
        std::cerr << "ferovia build : option inconnue « " << args.front() << " ».\n"
                  << "Usage : ferovia [-C DOSSIER] build\n";
        return 2;
    }
    PrintedCaptions captions(std::cout);
    try {
        BuildRoute(captions);
    } catch (const UserError& e) {
        std::cout << std::flush;
        std::cerr << "ferovia : " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace ferovia
