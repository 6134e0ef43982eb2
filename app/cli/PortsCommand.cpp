// ferovia ports: the COM port survey of the "Liste_des_ports_COM" window, on
// standard output.
#include <iostream>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "base/qt/PortSurvey.h"

namespace ferovia {

namespace {

const CommandSyntax kSyntax{
    .name = "ports",
    .usage = "ferovia [-C DOSSIER] ports",
    .about = "Liste les ports COM1 à COM16, une ligne chacun, et dit lesquels peuvent s'ouvrir.\n",
    .wording = Wording::noArgument,
};

}  // namespace

int portsCommand(const Arguments& args)
{
    return runWithOptions(kSyntax, args, [](const ReadArguments&) {
        for (const std::string& line : ListComPorts()) std::cout << line << '\n';
        return 0;
    });
}

}  // namespace ferovia
