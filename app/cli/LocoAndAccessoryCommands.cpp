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
#include "run/ManualCommands.h"
#include "base/Errors.h"
#include "base/PrintedCaptions.h"
#include "base/WholeNumber.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "link/HardwareCommands.h"
#include "link/Lenz.h"

namespace ferovia {

namespace {

struct Usage {
    const char* command;
    const char* operands;
    bool port;                    // takes --port N
    int values;                   // operands always given
    int functions;                // optional trailing F0 … F8
    const char* valueNames[3]{};  // of the operands always given, for messages
};

const Usage kSprogLoco{
    "sprog-loco", "--port N ADRESSE SENS VITESSE [F0 … F8]", true, 3, 9, {"ADRESSE", "SENS", "VITESSE"}};
const Usage kSprogAccessory{"sprog-accessory", "--port N ACCESSOIRE POSITION", true, 2, 0, {"ACCESSOIRE", "POSITION"}};
const Usage kLenzLoco{
    "lenz-loco", "--port N ADRESSE SENS VITESSE [F0 … F8]", true, 3, 9, {"ADRESSE", "SENS", "VITESSE"}};
const Usage kLenzAccessory{"lenz-accessory", "--port N ACCESSOIRE POSITION", true, 2, 0, {"ACCESSOIRE", "POSITION"}};
const Usage kBoardOutput{"board-output", "ACCESSOIRE POSITION", false, 2, 0, {"ACCESSOIRE", "POSITION"}};

class UsageError : public UserError {
public:
    using UserError::UserError;
};

// A number of the command line; a refusal is a usage error.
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

Parsed parse(const Usage& usage, const Arguments& args)
{
    Parsed parsed;
    std::vector<std::string> operands;
    std::optional<int> port;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (usage.port && args[i] == "--port") {
            if (i + 1 == args.size()) throw UsageError("l'option --port attend un numéro de port COM.");
            port = integer(args[++i], "Option --port", 1, 32767);
        } else if (args[i].starts_with("--")) {
            throw UsageError("option inconnue « " + args[i] + " ».");
        } else {
            operands.push_back(args[i]);
        }
    }
    if (usage.port && !port) throw UsageError("indiquez le port de la centrale avec --port N.");
    std::size_t most = static_cast<std::size_t>(usage.values + usage.functions);
    if (operands.size() < static_cast<std::size_t>(usage.values) || operands.size() > most) {
        throw UsageError("nombre de valeurs incorrect.");
    }
    parsed.port = port.value_or(0);
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i < static_cast<std::size_t>(usage.values)) {
            parsed.values.push_back(integer(operands[i], usage.valueNames[i], -32768, 32767));
        } else {
            int function = static_cast<int>(i) - usage.values;
            parsed.functions[function] = integer(operands[i], "F" + std::to_string(function), 0, 1);
        }
    }
    return parsed;
}

// Runs the sender with a station link on the port given; the port opens at
// the first byte written.
template <typename Send>
int runSender(const Usage& usage, const Arguments& args, Send send)
{
    Parsed parsed;
    try {
        parsed = parse(usage, args);
    } catch (const UsageError& e) {
        std::cerr << "ferovia " << usage.command << " : " << e.what() << "\n"
                  << "Usage : ferovia [-C DOSSIER] " << usage.command << " " << usage.operands << "\n";
        return 2;
    }
    return runReportingErrors(WithQt::yes, [&] {
        QtEventPump pump;
        PrintedCaptions captions(std::cout);
        PortOpenedOnWrite port([](int n) { return QtSerialStationPort::open(n); }, parsed.port);
        StationLink link{port, pump, pump, captions};
        send(link, parsed);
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
        if (p.values[0] <= 0) throw UserError("Accessoire " + std::to_string(p.values[0]) + " : rien n'est envoyé.");
    });
}

int boardOutputCommand(const Arguments& args)
{
    return runSender(kBoardOutput, args, [](StationLink&, const Parsed& p) {
        int accessory = p.values[0], position = p.values[1];
        if (!SetBoardOutput(boardLibrary(), accessory, position)) {
            throw UserError("La carte VM110 n'a que les sorties 1 à 8, en position 0 ou 1 : l'accessoire " +
                            std::to_string(accessory) + " en position " + std::to_string(position) +
                            " ne change aucune sortie.");
        }
        std::cout << "VM110 : sortie " << accessory << (position == 1 ? " allumée" : " éteinte") << ".\n";
    });
}

}  // namespace ferovia
