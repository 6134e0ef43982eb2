// Two ferovia commands that write one layout folder at the same time, as two
// terminals or a script would start them, round after round: each finds the
// folder as the other left it, or is refused; nothing is lost or mixed. And
// the lock as another writer meets it, and a file-size limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "base/LayoutLock.h"
#include "base/LockFile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ferovia;
using ferovia::test::ChildProcess;

namespace {

constexpr int kRounds = 30;
const std::string kStop = "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";

class Writers : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("layout/temp/nord.txt", kStop + kStop);
        dir.write("layout/temp/sud.txt", kStop + kStop);
        dir.write("layout/trajettemp1.txt", "7,1,5,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n" + kStop);
    }

    std::unique_ptr<ChildProcess> start(const std::string& name, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {FEROVIA_BINARY, "-C", layout.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{}, dir.path(), name);
    }

    // The names of liste.txt, quotes removed.
    std::vector<std::string> catalog() const
    {
        std::vector<std::string> names;
        const std::string text = dir.read("layout/liste.txt");
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            names.push_back(text.substr(start + 1, end - start - 2));
        }
        return names;
    }

    test::TempWorkingDir dir;
    const fs::path layout = dir.path() / "layout";
};

}  // namespace

TEST_F(Writers, TwoItinerariesSetAtOnceKeepBothCatalogNames)
{
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string a = "Gare " + std::to_string(round);
        const std::string b = "Pont " + std::to_string(round);
        auto first = start("a", {"itinerary", "set", "3", "--name", a, "nord"});
        auto second = start("b", {"itinerary", "set", "7", "--name", b, "sud"});
        ASSERT_EQ(first->waitFor(60s), 0) << first->errors();
        ASSERT_EQ(second->waitFor(60s), 0) << second->errors();
        const std::vector<std::string> names = catalog();
        ASSERT_EQ(names.size(), 7u) << dir.read("layout/liste.txt");
        EXPECT_EQ(names[2], a);
        EXPECT_EQ(names[6], b);
    }
}

TEST_F(Writers, OneItinerarySetTwiceAtOnceKeepsItsFileAndItsNameFromOneWriter)
{
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string north = "Nord " + std::to_string(round);
        const std::string south = "Sud " + std::to_string(round);
        auto first = start("a", {"itinerary", "set", "5", "--name", north, "nord"});
        auto second = start("b", {"itinerary", "set", "5", "--name", south, "sud"});
        ASSERT_EQ(first->waitFor(60s), 0) << first->errors();
        ASSERT_EQ(second->waitFor(60s), 0) << second->errors();
        const std::string itinerary = dir.read("layout/trajet05.txt");
        const std::vector<std::string> names = catalog();
        ASSERT_EQ(names.size(), 5u);
        if (itinerary == "\"nord\"\r\n") {
            EXPECT_EQ(names[4], north);
        } else {
            EXPECT_EQ(itinerary, "\"sud\"\r\n");
            EXPECT_EQ(names[4], south);
        }
    }
}

TEST_F(Writers, TwoSavesOfOneNewRouteAtOnceReplaceNothing)
{
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "ligne" + std::to_string(round);
        auto first = start("a", {"route", "save", name});
        auto second = start("b", {"route", "save", name});
        const std::optional<int> statuses[] = {first->waitFor(60s), second->waitFor(60s)};
        const ChildProcess* savers[] = {first.get(), second.get()};
        int saved = 0;
        for (int k = 0; k < 2; ++k) {
            if (statuses[k] == 0) {
                ++saved;
                EXPECT_EQ(savers[k]->output(),
                          "Trajet « " + name + " » enregistré : temp/" + name + ".txt (2 séquences).\n");
            } else {
                EXPECT_EQ(statuses[k], 1);
                EXPECT_EQ(savers[k]->errors(), "ferovia : Le trajet «\u00A0" + name + "\u00A0» existe déjà (temp/" +
                                                   name +
                                                   ".txt)\u00A0: il n'a pas été remplacé. Ajoutez --force pour le "
                                                   "remplacer.\n");
            }
        }
        EXPECT_EQ(saved, 1);
    }
}

// A writer that holds the folder longer than 2 s: the command is refused with
// its holder named, and writes nothing; once it lets go, the command writes
// and names itself in the lock file.
TEST_F(Writers, ACommandMeetingAnotherWriterIsRefusedNamingIt)
{
    LockFile::Attempt other = LockFile::tryTake(layout / kLayoutLockFile, "ferovia record --port 8");
    ASSERT_TRUE(other.lock);
    auto refused = start("refused", {"itinerary", "set", "2", "--name", "Gare", "nord"});
    ASSERT_EQ(refused->waitFor(60s), 1);
    EXPECT_EQ(refused->errors(), "ferovia : Le dossier «\u00A0" + fs::weakly_canonical(layout).string() +
                                     "\u00A0» est occupé\u00A0: «\u00A0ferovia record --port 8\u00A0» (processus " +
                                     std::to_string(::getpid()) +
                                     ") y écrit. Rien n'a été écrit après 2 s d'attente\u00A0; réessayez quand il "
                                     "aura fini.\n");
    EXPECT_FALSE(fs::exists(layout / "trajet02.txt"));
    EXPECT_FALSE(fs::exists(layout / "liste.txt"));

    other.lock.reset();
    auto written = start("written", {"itinerary", "set", "2", "--name", "Gare", "nord"});
    ASSERT_EQ(written->waitFor(60s), 0) << written->errors();
    const std::string line = LockFile::holderLine(layout / kLayoutLockFile);
    EXPECT_EQ(line.substr(line.find(' ')), " ferovia itinerary set 2 --name Gare nord");
}

// Past the file-size limit the catalog cannot be written: the command says so
// in French instead of dying by a signal, and leaves the itinerary file and
// the catalog as they were, with no temporary.
TEST_F(Writers, AFileSizeLimitLeavesTheItineraryAndItsCatalogAsTheyWere)
{
    std::string longCatalog;
    for (int k = 1; k <= 100; ++k)
        longCatalog += "\"Itinéraire du dépôt à la gare numéro " + std::to_string(k) + "\"\r\n";
    dir.write("layout/liste.txt", longCatalog);
    dir.write("layout/trajet05.txt", "\"sud\"\r\n");
    // 4 blocks: 2 or 4 Kio, whichever the shell counts in; the catalog is larger.
    ChildProcess limited({"/bin/sh", "-c", "ulimit -f 4 && exec \"$0\" \"$@\"", FEROVIA_BINARY, "-C", layout.string(),
                          "itinerary", "set", "5", "--name", "Atelier", "nord"},
                         {}, dir.path(), "limited");
    ASSERT_EQ(limited.waitFor(60s), 1) << limited.errors();
    EXPECT_EQ(
        limited.errors(),
        "ferovia : Impossible d'écrire le fichier «\u00A0liste.txt\u00A0» (écriture\u00A0: fichier trop gros pour "
        "la limite de taille des fichiers). Rien n'a été modifié\u00A0: «\u00A0trajet05.txt\u00A0» et "
        "«\u00A0liste.txt\u00A0» sont restés tels qu'ils étaient.\n");
    EXPECT_EQ(dir.read("layout/trajet05.txt"), "\"sud\"\r\n");
    EXPECT_EQ(dir.read("layout/liste.txt"), longCatalog);
    for (const auto& entry : fs::directory_iterator(layout)) {
        EXPECT_FALSE(entry.path().filename().string().find(".ferovia-") != std::string::npos) << entry.path();
    }
}
