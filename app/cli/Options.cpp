/*
 * Reads a command's arguments against its CommandSyntax and turns every refusal into a printed
 * message and an exit status. OptionReader::read walks the arguments once, left to right, and
 * fills a ReadArguments. It stops at the first -h or --help, and it throws UsageError (or the
 * UserError of a refused number) as soon as something is wrong. runWithOptions then runs the
 * command with what was read. It catches those errors, and the same errors from the command, and
 * routes them through printRefusal or printRefusedValue according to syntax.refusals. helpText and
 * appendOptionLine build the help that both --help and Refusals::withHelp print.
 */
#include "app/cli/Options.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/WholeNumber.h"

namespace ferovia {

namespace {

// The column where the help of each option starts.
constexpr std::size_t kHelpColumn = 24;

// Used only to list -h and --help in the help text. The reader matches those two names itself and
// never looks this entry up.
const Option kHelpOption{.name = "-h, --help", .help = "affiche cette aide"};

std::string prefixOf(const CommandSyntax& syntax)
{
    // With an empty prefix and name "run", this gives "ferovia run : ".
    return syntax.prefix.empty() ? "ferovia " + syntax.name + " : " : syntax.prefix;
}

// "-x" and "--x" are options; "-", "-3" and anything after "--" are not.
bool isOption(const std::string& argument)
{
    // A second character that is a digit makes "-3" an operand, and "-" alone is too short to be
    // an option. "--" passes this test, so read must handle it before calling here.
    return argument.size() >= 2 && argument[0] == '-' && !std::isdigit(static_cast<unsigned char>(argument[1]));
}

[[noreturn]] void refuseArgument(const CommandSyntax& syntax, const std::string& argument)
{
    // Wording::noArgument leaves the switch and gets the generic message below, whatever the
    // argument was.
    switch (syntax.wording) {
        case Wording::unknownOption:
            throw UsageError("option inconnue " + guillemets(argument) + ".");
        case Wording::unknownOrIncomplete:
            throw UsageError("option inconnue ou incomplète " + guillemets(argument) + ".");
        case Wording::unknownOrWithoutValue:
            throw UsageError("option inconnue ou sans valeur " + guillemets(argument) + ".");
        case Wording::unexpectedArgument:
            throw UsageError("argument inattendu " + guillemets(argument) + ".");
        case Wording::noArgument:
            break;
    }
    throw UsageError("cette commande ne prend pas d'argument.");
}

[[noreturn]] void refuseMissingValue(const CommandSyntax& syntax, const Option& option)
{
    // These two wordings report a missing value in the same words as an unknown option, naming the
    // option.
    if (syntax.wording == Wording::unknownOrIncomplete || syntax.wording == Wording::unknownOrWithoutValue) {
        refuseArgument(syntax, option.name);
    }
    std::string expected = option.expects;
    if (expected.empty()) {
        // For low 1 and high 10, this gives "un nombre entier de 1 à 10".
        expected = option.value == OptionValue::number ? "un nombre entier de " + rangeText(option.low, option.high)
                                                       : std::string("une valeur");
    }
    throw UsageError("l'option " + option.name + " attend " + expected + ".");
}

// The message, then the usage line or the whole help (nothing after a refused
// value when the help follows refusals); exit status 2.
int printRefusal(const CommandSyntax& syntax, const std::string& message, bool refusedValue)
{
    // withHelp prints the whole help after a usage error but nothing after a refused value; the
    // other Refusals print the usage line.
    const bool help = syntax.refusals == Refusals::withHelp;
    std::cerr << prefixOf(syntax) << frenchSpacing(message) << '\n'
              << (help ? (refusedValue ? std::string() : helpText(syntax)) : "Usage : " + syntax.usage + '\n');
    return 2;
}

int printRefusedValue(const CommandSyntax& syntax, const std::string& message)
{
    // Only valueFails drops the command prefix and exits with 1; the other settings print a
    // refused value like a usage refusal, without the help.
    if (syntax.refusals != Refusals::valueFails) return printRefusal(syntax, message, true);
    std::cerr << "ferovia : " << message << '\n';
    return 1;
}

void appendOptionLine(std::string& text, const Option& option)
{
    std::string label = "  " + option.name + (option.valueName.empty() ? "" : " " + option.valueName);
    // The label is padded to column 24, or to its own length plus two when longer. "  --port N"
    // (10 chars) gets 14 spaces; a 30-char label gets 2.
    label.resize(std::max(kHelpColumn, label.size() + 2), ' ');
    std::string::size_type start = 0;
    // Each '\n' in the help starts a new output line, and every line after the first is indented
    // by exactly kHelpColumn spaces.
    for (std::string::size_type end; (end = option.help.find('\n', start)) != std::string::npos; start = end + 1) {
        text += label + option.help.substr(start, end - start) + '\n';
        label.assign(kHelpColumn, ' ');
    }
    // Prints the text after the last '\n', or the whole help when it has none.
    text += label + option.help.substr(start) + '\n';
}

}  // namespace

// Reads the arguments; nothing when they ask for the help. Throws UsageError,
// or the UserError of a number refused.
class OptionReader {
public:
    static std::optional<ReadArguments> read(const CommandSyntax& syntax, const Arguments& args)
    {
        ReadArguments read;
        bool optionsEnded = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& argument = args[i];
            // Only the first "--" ends the options; a later "--" is kept as an operand.
            if (!optionsEnded && argument == "--") {
                optionsEnded = true;
                continue;
            }
            if (optionsEnded || !isOption(argument)) {
                if (!syntax.operands) refuseArgument(syntax, argument);
                read.operands_.push_back(argument);
                continue;
            }
            // Returns at once, so arguments after -h are never checked: "-h --bogus" shows the
            // help, while "--bogus -h" is refused.
            if (argument == "--help" || argument == "-h") return std::nullopt;
            const auto option = std::find_if(syntax.options.begin(), syntax.options.end(),
                                             [&](const Option& o) { return o.name == argument; });
            if (option == syntax.options.end()) refuseArgument(syntax, argument);
            ReadArguments::Given given{argument, {}, 0};
            if (option->value != OptionValue::none) {
                // A value is missing only when the option is the last argument. Otherwise the next
                // argument is taken even if it starts with '-'.
                if (i + 1 == args.size()) refuseMissingValue(syntax, *option);
                given.text = args[++i];
                if (option->value == OptionValue::number) {
                    // The value is checked against the option's low..high, both ends accepted, and
                    // its message is labelled "Option <name>".
                    given.number = wholeNumberFromText(given.text, "Option " + argument, option->low, option->high);
                }
            }
            read.given_.push_back(std::move(given));
        }
        return read;
    }
};

std::string rangeText(int low, int high)
{
    return std::to_string(low) + " à " + std::to_string(high);
}

Option comPortOption(std::string name, std::string help)
{
    return {.name = std::move(name),
            .value = OptionValue::number,
            .valueName = "N",
            .help = std::move(help),
            .low = kFirstComPort,
            .high = kLastComPort,
            .expects = "un numéro de port COM"};
}

bool ReadArguments::has(std::string_view option) const
{
    return std::any_of(given_.begin(), given_.end(), [&](const Given& g) { return g.option == option; });
}

std::optional<std::string> ReadArguments::text(std::string_view option) const
{
    // Searching from the end makes the last occurrence win when an option is given twice.
    const auto last = std::find_if(given_.rbegin(), given_.rend(), [&](const Given& g) { return g.option == option; });
    if (last == given_.rend()) return std::nullopt;
    return last->text;
}

std::optional<int> ReadArguments::number(std::string_view option) const
{
    const std::vector<int> all = numbers(option);
    if (all.empty()) return std::nullopt;
    return all.back();
}

std::vector<int> ReadArguments::numbers(std::string_view option) const
{
    std::vector<int> all;
    for (const Given& g : given_) {
        // Values are kept in the order given. A flag or text option contributes 0.
        if (g.option == option) all.push_back(g.number);
    }
    return all;
}

std::string helpText(const CommandSyntax& syntax)
{
    // syntax.about is expected to end with '\n'; the option lines follow it directly.
    std::string text = "Usage : " + syntax.usage + "\n\n" + syntax.about + "\n";
    for (const Option& option : syntax.options) appendOptionLine(text, option);
    // -h and --help are always listed last.
    appendOptionLine(text, kHelpOption);
    return text;
}

int runWithOptions(const CommandSyntax& syntax, const Arguments& args,
                   const std::function<int(const ReadArguments&)>& command)
{
    try {
        const std::optional<ReadArguments> read = OptionReader::read(syntax, args);
        if (!read) {
            std::cout << helpText(syntax);
            return 0;
        }
        return command(*read);
    } catch (const UsageError& e) {
        // Catches usage errors from the reader and from the command alike; these always exit with
        // status 2.
        return printRefusal(syntax, e.what(), false);
    } catch (const UserError& e) {
        // A UserError that reaches this point, such as a number out of range, is handled as a
        // refused value.
        return printRefusedValue(syntax, e.what());
    }
}

}  // namespace ferovia
