#pragma once
// The headless commands of `ferovia <command> ...`. Each returns the exit
// status; errors are printed in French on standard error.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferovia {

using Arguments = std::vector<std::string>;

struct CommandEntry {
    const char* name;
    const char* usage;                  // one line for --help
    int (*run)(const Arguments& args);  // args after the command name
};

// The commands: `ferovia NAME` runs NAMECommand (app/cli/NAMECommand.cpp;
// the five locomotive and accessory commands share LocoAndAccessoryCommands.cpp).
int runCommand(const Arguments& args);
int stopCommand(const Arguments& args);
int recordCommand(const Arguments& args);
int buildCommand(const Arguments& args);
int exportCommand(const Arguments& args);
int routeCommand(const Arguments& args);
int itineraryCommand(const Arguments& args);
int stationSimCommand(const Arguments& args);
int portsCommand(const Arguments& args);
int sprogLocoCommand(const Arguments& args);
int sprogAccessoryCommand(const Arguments& args);
int lenzLocoCommand(const Arguments& args);
int lenzAccessoryCommand(const Arguments& args);
int boardOutputCommand(const Arguments& args);
int simulateCommand(const Arguments& args);

// The exit status of a run ended by the emergency stop.
constexpr int kEmergencyStopStatus = 3;

// Runs a command's work: a UserError it throws is printed on standard error
// ("ferovia : ..."), after what the work printed on standard output, and gives
// exit status 1; otherwise 0. With WithQt::yes a QCoreApplication exists
// meanwhile, for the serial ports and the event loop.
enum class WithQt { no, yes };
int runReportingErrors(WithQt qt, const std::function<void()>& work);

// Seconds given on the command line: digits with an optional decimal point
// ("2.5"), 0 or more; nullopt for anything else.
std::optional<double> secondsFromText(const std::string& text);

// Every command, in the order --help lists them.
const std::vector<CommandEntry>& commands();

// Parses [-C DIR] <command> ... and runs it; without a command returns -1 so
// that main opens the main window. For both, a write past the file-size limit
// becomes an error (reportFileSizeLimitAsError), and the process names itself
// in the layout locks it takes: "ferovia <command> <arguments>", or "ferovia
// (fenêtre principale)".
int runCommandLine(int argc, char** argv);

// The folder of a leading -C DIR, or null when the command line has none.
const char* layoutFolderArgument(int argc, char** argv);

}  // namespace ferovia
