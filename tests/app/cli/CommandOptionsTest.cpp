// Every command of `ferovia <command>` read by the one option reader: its
// help, its refusals in French with the option's own range, and "--" before an
// operand that starts with '-'. The commands are called in-process with their
// standard streams captured, each in a folder of its own; a refused command
// line leaves that folder as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/cli/CommandLine.h"
#include "base/FrenchText.h"
#include "run/ItineraryFiles.h"

namespace fs = std::filesystem;
using namespace ferovia;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A command's returned status with what it wrote on standard output and standard error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Standard output and standard error into strings while it lives.
class CapturedStreams {
public:
    // Swaps the buffers of cout and cerr for the string streams and keeps the old ones. The string
    // streams are declared before the saved pointers, so they exist when their buffers are handed
    // over.
    CapturedStreams() : out_(std::cout.rdbuf(outText_.rdbuf())), err_(std::cerr.rdbuf(errText_.rdbuf())) {}
    ~CapturedStreams()
    {
        // Puts the real buffers back; without this, cout and cerr would point at destroyed streams
        // after the test.
        std::cout.rdbuf(out_);
        std::cerr.rdbuf(err_);
    }
    std::string out() const { return outText_.str(); }
    std::string err() const { return errText_.str(); }

private:
    std::ostringstream outText_;
    std::ostringstream errText_;
    std::streambuf* out_;
    std::streambuf* err_;
};

// Looks up the command by name in commands() and runs it with both streams captured; an unknown
// name fails the test and returns status -1 with empty texts.
Outcome call(const std::string& name, const Arguments& args)
{
    for (const CommandEntry& c : commands()) {
        if (name != c.name) continue;
        CapturedStreams streams;
        const int status = c.run(args);
        // The texts are read while streams still lives, before its destructor restores the real
        // buffers.
        return {status, streams.out(), streams.err()};
    }
    ADD_FAILURE() << "no command " << name;
    return {-1, "", ""};
}

// Every file under folder with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::string prefixOf(const std::string& command)
{
    // station-sim has its own prefix; any other command gets "ferovia <command> : ", for example
    // "ferovia run : ".
    return command == "station-sim" ? "station-sim : " : "ferovia " + command + " : ";
}

std::string between(int low, int high)
{
    // between(1, 32767) gives "doit être compris entre 1 et 32767.", the range wording that
    // follows the refused number.
    return "doit être compris entre " + std::to_string(low) + " et " + std::to_string(high) + ".";
}

// A command line refused, and what the command says of it.
struct Refusal {
    Arguments args;  // none: the command has no such case
    int status;
    std::string says;
};

// One command's refusals: an option given last without its value, a number
// past its option's range (for itinerary, its operand), an operand after "--"
// that starts with '-' (named as the command reads it).
struct Row {
    std::string command;
    Refusal missingValue;
    Refusal outOfRange;
    Refusal dashOperand;
};

// The COM range is 1 to 32767, and itinerary numbers run from kFirstItinerary to kLastItinerary.
const std::string kComRange = between(1, 32767);
const std::string kItineraryRange = between(kFirstItinerary, kLastItinerary);
const std::string kPortExpected = "l'option --port attend un numéro de port COM.";
const std::string kNotAnOption = "option inconnue " + guillemets("-x");

std::vector<Row> rows()
{
    // A refusal with no arguments is skipped by the test loop: the command has no such option or
    // operand.
    const Refusal none{{}, 0, ""};
    // "--" first, so "-x" must be read as an operand; most commands still refuse it, each in its
    // own wording.
    const Arguments dashX{"--", "-x"};
    return {
        {"--help", none, none, {dashX, 2, kNotAnOption}},
        {"--version", none, none, {dashX, 2, kNotAnOption}},
        {"run",
         {{"--trace", "--port"}, 2, kPortExpected},
         {{"--port", "0"}, 1, "0 " + kComRange},
         {dashX, 2, kNotAnOption}},
        {"simulate",
         {{"--until"}, 2, "option inconnue ou sans valeur " + guillemets("--until") + "."},
         {{"--itinerary", std::to_string(kLastItinerary + 1)},
          2,
          std::to_string(kLastItinerary + 1) + " " + kItineraryRange},
         {dashX, 2, "option inconnue ou sans valeur " + guillemets("-x")}},
        {"stop",
         {{"--port"}, 2, kPortExpected},
         {{"--port", "40000"}, 1, "40000 " + kComRange},
         {dashX, 2, kNotAnOption}},
        {"record", {{"--port"}, 2, kPortExpected}, {{"--port", "-3"}, 1, "-3 " + kComRange}, {dashX, 2, kNotAnOption}},
        {"build", none, none, {dashX, 2, kNotAnOption}},
        {"export",
         {{"--workbook", "20", "--sheet"}, 2, "option inconnue ou incomplète " + guillemets("--sheet") + "."},
         {{"--workbook", "32768", "--sheet", "1"}, 1, "32768 " + between(-32768, 32767)},
         {dashX, 2, "option inconnue ou incomplète " + guillemets("-x")}},
        {"route", none, none, {{"check", "--", "-x"}, 1, guillemets("temp/-x.txt")}},
        {"itinerary",
         {{"set", "2", "nord", "--name"}, 2, "l'option --name attend un nom."},
         {{"set", "0", "nord"}, 1, "0 " + kItineraryRange},
         {{"set", "3", "--", "-x"}, 1, guillemets("temp/-x.txt")}},
        {"station-sim",
         {{"--com"}, 2, "l'option --com attend un numéro de port COM."},
         {{"--com", "0"}, 2, "0 " + kComRange},
         {dashX, 2, "argument inattendu " + guillemets("-x")}},
        {"ports", none, none, {dashX, 2, "cette commande ne prend pas d'argument."}},
        {"sprog-loco",
         {{"3", "1", "5", "--port"}, 2, kPortExpected},
         {{"--port", "32768", "3", "1", "5"}, 2, "32768 " + kComRange},
         {{"--port", "4", "--", "-x", "1", "5"}, 2, "ADRESSE : " + guillemets("-x")}},
        {"sprog-accessory",
         {{"6", "1", "--port"}, 2, kPortExpected},
         {{"--port", "0", "6", "1"}, 2, "0 " + kComRange},
         {{"--port", "4", "--", "-x", "1"}, 2, "ACCESSOIRE : " + guillemets("-x")}},
        {"lenz-loco",
         {{"3", "1", "5", "--port"}, 2, kPortExpected},
         {{"--port", "0", "3", "1", "5"}, 2, "0 " + kComRange},
         {{"--port", "4", "--", "-x", "1", "5"}, 2, "ADRESSE : " + guillemets("-x")}},
        {"lenz-accessory",
         {{"6", "1", "--port"}, 2, kPortExpected},
         {{"--port", "0", "6", "1"}, 2, "0 " + kComRange},
         {{"--port", "4", "--", "-x", "1"}, 2, "ACCESSOIRE : " + guillemets("-x")}},
        {"board-output", none, none, {{"--", "-x", "1"}, 2, "ACCESSOIRE : " + guillemets("-x")}},
    };
}

}  // namespace

TEST(CommandOptions, EveryCommandHasItsHelpAndRefusesInFrenchWithTheOptionsOwnRange)
{
    // The rows must name exactly the commands of commands(), neither more nor fewer, so that a new
    // command cannot go untested.
    std::set<std::string> listed;
    for (const CommandEntry& c : commands()) listed.insert(c.name);
    std::set<std::string> tested;
    for (const Row& row : rows()) tested.insert(row.command);
    ASSERT_EQ(tested, listed) << "one row per command of commands()";

    for (const Row& row : rows()) {
        SCOPED_TRACE(row.command);
        // A fresh empty folder per command, so the check at the end sees only what that command's
        // refused calls wrote.
        test::TempWorkingDir dir;
        // Both spellings of help succeed with status 0 and write the usage on standard output
        // only.
        for (const char* help : {"--help", "-h"}) {
            const Outcome o = call(row.command, {help});
            EXPECT_EQ(o.status, 0);
            EXPECT_THAT(o.out, StartsWith("Usage : ferovia "));
            EXPECT_THAT(o.out, HasSubstr(" " + row.command));
            EXPECT_THAT(o.out, HasSubstr("  -h, --help            affiche cette aide\n"));
            EXPECT_EQ(o.err, "");
        }

        // An unknown option gives status 2. The error starts with the command's prefix, gives one
        // of five wordings depending on how the command reads its line, and is followed by the
        // usage on standard error.
        Outcome o = call(row.command, {"--bogus"});
        EXPECT_EQ(o.status, 2);
        EXPECT_THAT(o.err, StartsWith(prefixOf(row.command)));
        EXPECT_THAT(o.err, AnyOf(HasSubstr("option inconnue " + guillemets("--bogus") + "."),
                                 HasSubstr("option inconnue ou incomplète " + guillemets("--bogus") + "."),
                                 HasSubstr("option inconnue ou sans valeur " + guillemets("--bogus") + "."),
                                 HasSubstr("argument inattendu " + guillemets("--bogus") + "."),
                                 HasSubstr("cette commande ne prend pas d'argument.")));
        EXPECT_THAT(o.err, HasSubstr("\nUsage : ferovia "));
        EXPECT_EQ(o.out, "");

        // Each refusal's expected text goes through frenchSpacing before it is searched for in
        // standard error; standard output must stay empty.
        for (const Refusal& r : {row.missingValue, row.outOfRange, row.dashOperand}) {
            if (r.args.empty()) continue;
            SCOPED_TRACE(r.args.back());
            o = call(row.command, r.args);
            EXPECT_EQ(o.status, r.status);
            EXPECT_THAT(o.err, HasSubstr(frenchSpacing(r.says)));
            EXPECT_EQ(o.out, "");
        }
        // The message comes first, after the command's prefix.
        if (!row.missingValue.args.empty()) {
            EXPECT_THAT(call(row.command, row.missingValue.args).err,
                        StartsWith(prefixOf(row.command) + frenchSpacing(row.missingValue.says) + "\n"));
        }
        EXPECT_EQ(filesIn(dir.path()), (std::map<std::string, std::string>{})) << "a refused command line wrote";
    }
}

TEST(CommandOptions, ARefusedPortLeavesThePortFilesAsTheyWere)
{
    test::TempWorkingDir dir;
    // Port files with values already saved; each refused --port below must leave them byte for
    // byte as they were.
    dir.write("portcomarduino.txt", "7\r\n");
    dir.write("portcomb.txt", "8\r\n");
    const auto before = filesIn(dir.path());
    const struct {
        std::string command;
        Arguments args;
        std::string err;
    } cases[] = {
        {"run", {"--port", "-3"}, "ferovia : Option --port\u00A0: -3 " + kComRange + "\n"},
        {"run", {"--trace", "--port", "0"}, "ferovia : Option --port\u00A0: 0 " + kComRange + "\n"},
        {"record", {"--port", "-3"}, "ferovia : Option --port\u00A0: -3 " + kComRange + "\n"},
        {"stop", {"--port", "32768"}, "ferovia : Option --port\u00A0: 32768 " + kComRange + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args.back());
        const Outcome o = call(c.command, c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

TEST(CommandOptions, DashDashSavesAndNamesARouteThatStartsWithADash)
{
    test::TempWorkingDir dir;
    // A two-line route, which the save below reports as 2 séquences.
    dir.write("trajettemp1.txt", "7,1,5,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n7,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");

    // Without "--" the name is an option, and nothing is written.
    Outcome o = call("route", {"save", "-rapide"});
    EXPECT_EQ(o.status, 2);
    EXPECT_THAT(o.err, StartsWith("ferovia route : option inconnue " + guillemets("-rapide") + ".\n"));
    EXPECT_FALSE(fs::exists("temp/-rapide.txt"));

    o = call("route", {"save", "--", "-rapide"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Trajet « -rapide » enregistré : temp/-rapide.txt (2 séquences).\n");
    // The route name after "--" is kept as given, and show lists it after the itinerary's name.
    o = call("itinerary", {"set", "3", "--name", "Vite", "--", "-rapide"});
    ASSERT_EQ(o.status, 0) << o.err;
    o = call("itinerary", {"show", "3"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "3. Vite : -rapide\n");

    // After "--" even --help is an operand; a negative number is one anyway.
    o = call("route", {"check", "--", "--help"});
    EXPECT_EQ(o.status, 1);
    EXPECT_THAT(o.err, HasSubstr(guillemets("temp/--help.txt")));
    // "-3" is taken as an operand even without "--", but "-rapide" is still refused as an option;
    // with "--", both are operands and -3 is refused for its range.
    o = call("itinerary", {"set", "-3", "-rapide"});
    EXPECT_EQ(o.status, 2);
    EXPECT_THAT(o.err, StartsWith("ferovia itinerary : option inconnue " + guillemets("-rapide") + ".\n"));
    o = call("itinerary", {"set", "-3", "--", "-rapide"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ferovia : Itinéraire\u00A0: -3 " + between(kFirstItinerary, kLastItinerary) + "\n");
}

TEST(CommandOptions, AFolderOfMinusCThatCannotBeEnteredIsSaidInFrench)
{
    test::TempWorkingDir dir;
    // plan.txt is a regular file, so "-C plan.txt" must be refused as not being a folder.
    dir.write("plan.txt", "");
    const fs::path start = fs::current_path();
    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {
        {"absent", "le dossier n'existe pas"},
        {"absent/plus/loin", "le dossier n'existe pas"},
        {"plan.txt", "ce n'est pas un dossier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // The line is built as main would receive it: pointers into words, which outlive the call,
        // ending with a null pointer.
        std::vector<std::string> words = {"ferovia", "-C", c.folder, "ports"};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        CapturedStreams streams;
        const int status = runCommandLine(static_cast<int>(words.size()), argv.data());
        const std::string err = streams.err();
        EXPECT_EQ(status, 2);
        EXPECT_EQ(err,
                  "ferovia : impossible d'aller dans le dossier " + guillemets(c.folder) + " (" + c.reason + ").\n");
        EXPECT_EQ(streams.out(), "");
        // A refused -C leaves the working folder unchanged.
        EXPECT_EQ(fs::current_path(), start);
    }
}
