#pragma once
// The one reader of the options of `ferovia <command> ...`. Each command
// declares its syntax as data (CommandSyntax): its usage line, what it does,
// its options, whether it takes operands, and the words of its refusals, which
// are those its users know. runWithOptions reads the arguments after the
// command's name against that syntax, left to right:
//   - "--help" or "-h": the command's usage, what it does and its options, in
//     French on standard output; exit status 0, the command does not run.
//   - "--": every argument after it is an operand, whatever it starts with
//     (`ferovia route save -- -rapide`).
//   - an argument that starts with '-', other than "-" alone and a negative
//     number such as "-3", is an option. An option with a value takes the
//     next argument as its value, whatever it starts with. An option may be
//     given again: number() and text() give its last value, numbers() every
//     one in order.
//   - any other argument is an operand. A command that takes none refuses it
//     as it refuses an unknown option.
// A whole number is checked against the option's own range, in the words of
// wholeNumberFromText ("Option --port : 0 doit être compris entre 1 et
// 32767."). Every value is checked before the command runs, so a command reads
// only values that are right, and does so before it opens or writes anything.
//
// Then the command runs with what was read. It refuses what the reader cannot
// know (an operand missing, an option that goes with another action) by
// throwing UsageError; a UserError it throws before its work (outside
// runReportingErrors) is a value it refuses, as a number out of range.
//
// A refusal is printed on standard error: the command's prefix ("ferovia run
// : "), the message in French spacing, then (Refusals) the usage line or the
// whole help; exit status 2. A refused value of a command whose refusals are
// Refusals::valueFails is a failure of the command instead: "ferovia :
// <message>", exit status 1. Nothing is thrown out of runWithOptions but what
// the command itself lets go; nothing is written but the two standard streams.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/CommandLine.h"

namespace ferovia {

// The COM port numbers an option accepts.
constexpr int kFirstComPort = 1;
constexpr int kLastComPort = 32767;

enum class OptionValue { none, text, number };

struct Option {
    std::string name;                       // "--port"
    OptionValue value = OptionValue::none;  // a flag, or the argument that follows
    std::string valueName = {};             // in the help: "N", "FICHIER"
    std::string help = {};                  // French; its lines are set under one another in the help
    int low = 0;                            // the range of a number, both ends accepted
    int high = 0;
    std::string expects = {};  // "l'option --port attend <expects>." when the value is missing;
                               // by default "un nombre entier de <low> à <high>" or "une valeur"
};

// "1 à 10": a range of whole numbers as the messages and the help say it.
std::string rangeText(int low, int high);

// --NAME N, a COM port number from kFirstComPort to kLastComPort.
Option comPortOption(std::string name, std::string help);

// The words of a refused argument and of a missing value, as each command has
// always said them.
enum class Wording {
    unknownOption,          // "option inconnue « X »." ; "l'option X attend <expects>."
    unknownOrIncomplete,    // "option inconnue ou incomplète « X »." for both
    unknownOrWithoutValue,  // "option inconnue ou sans valeur « X »." for both
    unexpectedArgument,     // "argument inattendu « X »." ; "l'option X attend <expects>."
    noArgument,             // "cette commande ne prend pas d'argument."
};

// What follows the message of a refusal, and the exit status of a refused value.
enum class Refusals {
    withUsage,   // the usage line, exit status 2
    valueFails,  // the usage line, exit status 2; a refused value: "ferovia : <message>", exit status 1
    withHelp,    // the whole help, exit status 2; after a refused value nothing, exit status 2
};

struct CommandSyntax {
    std::string name;                  // as typed after ferovia: "run"
    std::string usage;                 // after "Usage : ", e.g. "ferovia [-C DOSSIER] run [--port N] [--trace]"
    std::string about;                 // what the command does, for --help: lines each ending in '\n'
    std::vector<Option> options = {};  // --help and -h are every command's own
    bool operands = false;             // whether it takes operands
    Wording wording = Wording::unknownOption;
    Refusals refusals = Refusals::withUsage;
    std::string prefix = {};  // before each message; "ferovia <name> : " when empty
};

// What a command refuses of its command line, as a usage error: message is
// French, without the command's prefix.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// The arguments once read and checked.
class ReadArguments {
public:
    bool has(std::string_view option) const;
    std::optional<std::string> text(std::string_view option) const;
    std::optional<int> number(std::string_view option) const;
    std::vector<int> numbers(std::string_view option) const;
    const std::vector<std::string>& operands() const { return operands_; }

private:
    friend class OptionReader;
    struct Given {
        std::string option;
        std::string text;
        int number = 0;
    };
    std::vector<Given> given_;
    std::vector<std::string> operands_;
};

// Reads args against syntax and runs command with them; returns its exit
// status, or that of --help or of a refusal (see above).
int runWithOptions(const CommandSyntax& syntax, const Arguments& args,
                   const std::function<int(const ReadArguments&)>& command);

// The command's help, as --help prints it.
std::string helpText(const CommandSyntax& syntax);

}  // namespace ferovia
