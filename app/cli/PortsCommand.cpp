// ferovia ports: the COM port survey of the "Liste_des_ports_COM" window, on
// standard output.
#include <iostream>

#include "app/cli/CommandLine.h"
#include "base/qt/PortSurvey.h"

namespace ferovia {

int portsCommand(const Arguments& args)
{
    if (!args.empty()) {
        std::cerr << "ferovia ports : cette commande ne prend pas d'argument.\n";
        return 2;
    }
    for (const std::string& line : ListComPorts()) std::cout << line << '\n';
    return 0;
}

}  // namespace ferovia
