#pragma once
// The headless commands of `ferovia <command> ...`. Each returns the exit
// status; errors are printed in French on standard error.
#include <string>
#include <vector>

namespace ferovia {

using Arguments = std::vector<std::string>;

struct CommandEntry {
    const char* name;
    const char* usage;     // one line for --help
    int (*run)(const Arguments& args);  // args after the command name
};

// The commands, each in its own file.
int runItineraryCommand(const Arguments& args);
int recordRouteCommand(const Arguments& args);
int buildRouteCommand(const Arguments& args);
int exportCommand(const Arguments& args);
int stationSimCommand(const Arguments& args);
int runPortsCommand(const Arguments& args);
int sprogLocoCommand(const Arguments& args);
int sprogAccessoryCommand(const Arguments& args);
int lenzLocoCommand(const Arguments& args);
int lenzAccessoryCommand(const Arguments& args);
int boardOutputCommand(const Arguments& args);

// Every command, in the order --help lists them.
const std::vector<CommandEntry>& commands();

// Parses [-C DIR] <command> ... and runs it; without a command returns -1 so
// that main opens the main window.
int runCommandLine(int argc, char** argv);

}  // namespace ferovia
