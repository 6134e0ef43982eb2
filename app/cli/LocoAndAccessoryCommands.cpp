// The hardware senders of the command line:
//   ferovia [-C DIR] sprog-loco --port N ADDRESS DIRECTION SPEED [F0 … F8]
//   ferovia [-C DIR] sprog-accessory --port N ACCESSORY POSITION
//   ferovia [-C DIR] lenz-loco --port N ADDRESS DIRECTION SPEED [F0 … F8]
//   ferovia [-C DIR] lenz-accessory --port N ACCESSORY POSITION
//   ferovia [-C DIR] board-output ACCESSORY POSITION
// The station port is opened at the first byte sent and closed at the end.
#include <iostream>
#include <optional>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "base/Errors.h"
#include "base/PrintedCaptions.h"
#include "base/WholeNumber.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "link/HardwareCommands.h"
#include "link/Lenz.h"
#include "run/ManualCommands.h"

namespace ferovia {

namespace {

// A sender's operands: those always given, with their names for the
// messages, and up to nine trailing functions F0 … F8.
struct Sender {
    // syntax is the parser's description of the command, valueNames holds the required operands in
    // order, and functions is the maximum number of trailing F operands.
    CommandSyntax syntax;
    std::vector<std::string> valueNames;
    int functions = 0;
};

Sender sender(std::string name, std::string operands, std::string about, bool port, std::vector<std::string> valueNames,
              int functions)
{
    std::vector<Option> options;
    // Only port-taking senders get an option. parse relies on this, treating an empty option list
    // as "no --port required".
    if (port)
        options.push_back(
            comPortOption("--port", "port COM de la centrale, de " + rangeText(kFirstComPort, kLastComPort)));
    return {{.name = name,
             .usage = "ferovia [-C DOSSIER] " + name + " " + operands,
             .about = std::move(about),
             .options = std::move(options),
             .operands = true},
            std::move(valueNames),
            functions};
}

// Nine trailing operands map to F0 to F8. The three required values are checked only against the
// int16_t range here; what the station accepts is left to SendSprogLoco.
const Sender kSprogLoco = sender("sprog-loco", "--port N ADRESSE SENS VITESSE [F0 … F8]",
                                 "Envoie les lignes SPROG d'une locomotive : SENS 1 avant, 2 arrière ; les fonctions\n"
                                 "F0 à F8 valent 0 ou 1, 0 quand elles manquent.\n",
                                 true, {"ADRESSE", "SENS", "VITESSE"}, 9);
const Sender kSprogAccessory =
    sender("sprog-accessory", "--port N ACCESSOIRE POSITION",
           "Commute un accessoire comme le veut config.txt : sortie de la carte VM110, puis\n"
           "ligne SPROG envoyée trois fois.\n",
           true, {"ACCESSOIRE", "POSITION"}, 0);
const Sender kLenzLoco = sender("lenz-loco", "--port N ADRESSE SENS VITESSE [F0 … F8]",
                                "Envoie les messages Lenz d'une locomotive : SENS 1 avant, 0 arrière ; les fonctions\n"
                                "F0 à F8 valent 0 ou 1, 0 quand elles manquent.\n",
                                true, {"ADRESSE", "SENS", "VITESSE"}, 9);
const Sender kLenzAccessory = sender("lenz-accessory", "--port N ACCESSOIRE POSITION",
                                     "Impulsion Lenz sur un accessoire : activation, 0,5 s, désactivation.\n", true,
                                     {"ACCESSOIRE", "POSITION"}, 0);
// Takes no port, so parse leaves port 0. It is never opened because nothing is written to the
// link.
const Sender kBoardOutput = sender("board-output", "ACCESSOIRE POSITION",
                                   "Allume (POSITION 1) ou éteint (POSITION 0) la sortie ACCESSOIRE, de 1 à 8, de la\n"
                                   "carte VM110.\n",
                                   false, {"ACCESSOIRE", "POSITION"}, 0);

// A number of the command line; a refused operand is a usage error.
int integer(const std::string& text, const std::string& what, int low, int high)
{
    try {
        return wholeNumberFromText(text, what, low, high);
    } catch (const UserError& e) {
        throw UsageError(e.what());
    }
}

struct Parsed {
    int port = 0;
    std::vector<int> values;
    FunctionStates functions{};
};

Parsed parse(const Sender& sender, const ReadArguments& read)
{
    Parsed parsed;
    const std::vector<std::string>& operands = read.operands();
    const bool takesPort = !sender.syntax.options.empty();
    // A port-taking sender without --port is refused before the operands are counted.
    if (takesPort && !read.number("--port")) throw UsageError("indiquez le port de la centrale avec --port N.");
    const std::size_t values = sender.valueNames.size();
    // Operands run from the required count up to that count plus the function count. For
    // sprog-loco that is 3 to 12, so 13 words are refused.
    if (operands.size() < values || operands.size() > values + static_cast<std::size_t>(sender.functions)) {
        throw UsageError("nombre de valeurs incorrect.");
    }
    parsed.port = read.number("--port").value_or(0);
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i < values) {
            parsed.values.push_back(integer(operands[i], sender.valueNames[i], -32768, 32767));
        } else {
            const std::size_t function = i - values;
            // The fourth operand (i = 3) of a locomotive sender sets F0, and the twelfth sets F8;
            // each must be 0 or 1.
            parsed.functions[function] = integer(operands[i], "F" + std::to_string(function), 0, 1);
        }
    }
    return parsed;
}

// Runs the sender with a station link on the port given; the port opens at
// the first byte written.
template <typename Send>
int runSender(const Sender& sender, const Arguments& args, Send send)
{
    return runWithOptions(sender.syntax, args, [&](const ReadArguments& read) {
        // Parsing happens outside runReportingErrors, so its UsageError is handled by
        // runWithOptions and no QCoreApplication is created for a bad command line.
        const Parsed parsed = parse(sender, read);
        return runReportingErrors(WithQt::yes, [&] {
            QtEventPump pump;
            PrintedCaptions captions(std::cout);
            // The port opens only when the sender writes a byte, and closes when port is destroyed
            // at the end of the work.
            PortOpenedOnWrite port([](int n) { return QtSerialStationPort::open(n); }, parsed.port);
            StationLink link{port, pump, pump, captions};
            send(link, parsed);
        });
    });
}

}  // namespace

int sprogLocoCommand(const Arguments& args)
{
    return runSender(kSprogLoco, args, [](StationLink& link, const Parsed& p) {
        SendSprogLoco(link, p.values[0], p.values[1], p.values[2], p.functions);
    });
}

int sprogAccessoryCommand(const Arguments& args)
{
    return runSender(kSprogAccessory, args, [](StationLink& link, const Parsed& p) {
        switchAccessoryFromSettings(link, boardLibrary(), p.values[0], p.values[1]);
    });
}

int lenzLocoCommand(const Arguments& args)
{
    return runSender(kLenzLoco, args, [](StationLink& link, const Parsed& p) {
        SendLocoState(link, p.values[0], p.values[1], p.values[2], p.functions);
    });
}

int lenzAccessoryCommand(const Arguments& args)
{
    return runSender(kLenzAccessory, args, [](StationLink& link, const Parsed& p) {
        SendAccessoryPulse(link, p.values[0], p.values[1]);
        // An accessory number of 0 or less ends with exit status 1 and this message, raised after
        // the pulse call returns.
        if (p.values[0] <= 0) throw UserError("Accessoire " + std::to_string(p.values[0]) + " : rien n'est envoyé.");
    });
}

int boardOutputCommand(const Arguments& args)
{
    return runSender(kBoardOutput, args, [](StationLink&, const Parsed& p) {
        int accessory = p.values[0], position = p.values[1];
        // A false result means the accessory or position lies outside outputs 1 to 8 and positions
        // 0 or 1, and this is reported as an error.
        if (!SetBoardOutput(boardLibrary(), accessory, position)) {
            throw UserError("La carte VM110 n'a que les sorties 1 à 8, en position 0 ou 1 : l'accessoire " +
                            std::to_string(accessory) + " en position " + std::to_string(position) +
                            " ne change aucune sortie.");
        }
        // SetBoardOutput has accepted the pair, so a position other than 1 here means the output
        // was switched off.
        std::cout << "VM110 : sortie " << accessory << (position == 1 ? " allumée" : " éteinte") << ".\n";
    });
}

}  // namespace ferovia
