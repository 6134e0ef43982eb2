#include <iostream>

#include "app/CommandLine.h"

int main(int argc, char** argv)
{
    int status = ferovia::runCommandLine(argc, argv);
    if (status >= 0) return status;
    // The main window comes with the application shell.
    std::cerr << "ferovia : la fenêtre principale n'est pas encore disponible ; voir « ferovia --help ».\n";
    return 2;
}
