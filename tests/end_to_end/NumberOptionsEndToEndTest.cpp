// Numbers on the command line as a user gives them: every command refuses a
// number that is not whole, empty, or out of its range, with the same messages,
// before it opens, writes or saves anything.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ferovia;

// Each case runs the binary with -C pointing at a fresh temporary folder that is also its working
// folder, so anything the command saved or linked would appear in that folder's listing at the end
// of the loop body.
TEST(NumberOptions, EveryCommandRefusesWhatIsNotAWholeNumberInRange)
{
    // The sprog-loco and lenz-accessory refusals end with status 2 and their command's usage line
    // after the message; the others end with status 1 and the message alone.
    const std::string sprogUsage = "Usage : ferovia [-C DOSSIER] sprog-loco --port N ADRESSE SENS VITESSE [F0 … F8]\n";
    const std::string lenzUsage = "Usage : ferovia [-C DOSSIER] lenz-accessory --port N ACCESSOIRE POSITION\n";
    // args follow "-C DIR"; status is the exact exit code; errors is the whole of standard error,
    // compared byte for byte.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errors;
    };
    // The kinds of refusal: a decimal or exponent (4.5, 1e3), a value past its range (40000,
    // 99999, port 0, F1 given 2), a word (avant) and an empty field; each message states the range
    // that applies, -32768 to 32767 by default, 1 to 32767 for ports.
    const Case cases[] = {
        {{"export", "--workbook", "4.5", "--sheet", "1"},
         1,
         "ferovia : Option --workbook\u00A0: «\u00A04.5\u00A0» n'est pas un nombre entier (-32768 à 32767).\n"},
        {{"export", "--workbook", "20", "--sheet", "1e3"},
         1,
         "ferovia : Option --sheet\u00A0: «\u00A01e3\u00A0» n'est pas un nombre entier (-32768 à 32767).\n"},
        {{"run", "--port", "4.5"},
         1,
         "ferovia : Option --port\u00A0: «\u00A04.5\u00A0» n'est pas un nombre entier (1 à 32767).\n"},
        {{"record", "--port", "4.5"},
         1,
         "ferovia : Option --port\u00A0: «\u00A04.5\u00A0» n'est pas un nombre entier (1 à 32767).\n"},
        {{"run", "--port", "40000"}, 1, "ferovia : Option --port\u00A0: 40000 doit être compris entre 1 et 32767.\n"},
        {{"stop", "--port", "4.5"},
         1,
         "ferovia : Option --port\u00A0: «\u00A04.5\u00A0» n'est pas un nombre entier (1 à 32767).\n"},
        {{"sprog-loco", "--port", "4.5", "3", "1", "5"},
         2,
         "ferovia sprog-loco : Option --port\u00A0: «\u00A04.5\u00A0» n'est pas un nombre entier (1 à 32767).\n" +
             sprogUsage},
        {{"sprog-loco", "--port", "4", "3", "1", "5", "1", "2"},
         2,
         "ferovia sprog-loco : F1\u00A0: 2 doit être compris entre 0 et 1.\n" + sprogUsage},
        {{"sprog-loco", "--port", "4", "3", "avant", "5"},
         2,
         "ferovia sprog-loco : SENS\u00A0: «\u00A0avant\u00A0» n'est pas un nombre entier (-32768 à 32767).\n" +
             sprogUsage},
        {{"sprog-loco", "--port", "4", "99999", "1", "5"},
         2,
         "ferovia sprog-loco : ADRESSE\u00A0: 99999 doit être compris entre -32768 et 32767.\n" + sprogUsage},
        {{"sprog-loco", "--port", "", "3", "1", "5"},
         2,
         "ferovia sprog-loco : Option --port\u00A0: le champ est vide\u00A0; écrivez un nombre entier de 1 à 32767.\n" +
             sprogUsage},
        {{"lenz-accessory", "--port", "0", "1", "1"},
         2,
         "ferovia lenz-accessory : Option --port\u00A0: 0 doit être compris entre 1 et 32767.\n" + lenzUsage},
        {{"station-sim", "--com", "4.5"},
         2,
         "station-sim : Option --com\u00A0: «\u00A04.5\u00A0» n'est pas un nombre entier (1 à 32767).\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        // Joins the arguments with a trailing space only to label the failure trace.
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        test::TempWorkingDir dir;
        std::vector<std::string> argv = {FEROVIA_BINARY, "-C", dir.path().string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // XDG_CONFIG_HOME points inside the folder, so a port the command linked would add a
        // "config" entry to the listing below.
        test::ChildProcess ferovia(argv, {{"XDG_CONFIG_HOME", (dir.path() / "config").string()}}, dir.path(),
                                   "ferovia");
        // A command still running after 15 s gives an empty optional, which fails this comparison
        // instead of hanging the test.
        EXPECT_EQ(ferovia.waitFor(15s), std::optional<int>(c.status));
        EXPECT_EQ(ferovia.errors(), c.errors);
        // A refusal prints nothing on standard output, not even a partial result.
        EXPECT_EQ(ferovia.output(), "");
        // Nothing saved, no port linked: the folder holds only what the
        // program printed.
        std::set<std::string> left;
        // Only the top level is listed: a whole subfolder such as config counts as one extra
        // entry; ferovia.err and ferovia.out carry the same name as the label given to the child
        // process.
        for (const auto& entry : fs::directory_iterator(dir.path())) left.insert(entry.path().filename().string());
        EXPECT_EQ(left, (std::set<std::string>{"ferovia.err", "ferovia.out"}));
    }
}
