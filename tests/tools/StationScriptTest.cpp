/*
 * Checks the station script reader and the script player. parseStationScript turns script text
 * into ScriptRule values holding a trigger, seconds, received bytes, codes to send, an exit flag
 * and the source line; readStationScript loads such a script from disk, and parseCodeLine reads
 * one typed line of codes. A ScriptPlayer built from the rules is driven by booted, received and
 * portOpened, each given a time, while nextDue and takeDue say which actions fall due and when.
 * The player tests trace times by hand: timed rules count from the last boot, and after rules
 * count from the moment their last byte arrives.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "TestSupport.h"
#include "base/Errors.h"
#include "tools/ScriptPlayer.h"
#include "tools/StationScript.h"

using namespace ferovia;
using Trigger = ScriptRule::Trigger;

// The script mixes comments, a blank line, a CRLF ending, leading spaces, and codes separated by
// commas, spaces or both; all of these must read the same.
TEST(StationScript, ReadsEveryKindOfRule)
{
    const char* text =
        "# détecteurs de la démo\n"
        "\n"
        "at 2.5 send 211\n"
        "at 3 send 211, 212 230   # plusieurs codes\r\n"
        "after 5,1,112 send 212\n"
        "after 5, 1, 112 wait 1.0 send 212\n"
        "after open wait 3 send 5\n"
        "after 150 exit\n"
        "  at 30 exit\n";
    std::vector<ScriptRule> expected = {
        {Trigger::At, 2.5, {}, {211}, false, 3},
        {Trigger::At, 3, {}, {211, 212, 230}, false, 4},
        {Trigger::AfterBytes, 0, {5, 1, 112}, {212}, false, 5},
        {Trigger::AfterBytes, 1.0, {5, 1, 112}, {212}, false, 6},
        {Trigger::AfterOpen, 3, {}, {5}, false, 7},
        {Trigger::AfterBytes, 0, {150}, {}, true, 8},
        {Trigger::At, 30, {}, {}, true, 9},
    };
    EXPECT_EQ(parseStationScript(text, "demo.txt"), expected);
    // A script holding only comments and blank lines gives no rules, not an error.
    EXPECT_TRUE(parseStationScript("# rien\n\n", "vide.txt").empty());
}

TEST(StationScript, FaultsNameTheFileAndTheLine)
{
    struct Case {
        const char* line;
        const char* reason;
    };
    // The reasons are compared exactly, including the non-breaking spaces inside the guillemets,
    // so any change of wording or spacing in the parser must be mirrored here. The case at 2,5
    // shows a decimal comma: 2 is read as the seconds and 5 is then the unexpected word.
    const Case cases[] = {
        {"send 211",
         "«\u00A0send\u00A0» inconnu\u00A0: une règle commence par «\u00A0at\u00A0» ou «\u00A0after\u00A0»"},
        {"at", "«\u00A0at\u00A0» attend un nombre de secondes depuis le départ"},
        {"at deux send 211", "«\u00A0deux\u00A0» n'est pas un nombre de secondes positif (exemple\u00A0: 2.5)"},
        {"at -1 send 211", "«\u00A0-1\u00A0» n'est pas un nombre de secondes positif (exemple\u00A0: 2.5)"},
        {"at 2,5 send 211",
         "«\u00A05\u00A0» inattendu\u00A0: attendu «\u00A0send\u00A0» ou «\u00A0exit\u00A0» (les secondes s'écrivent "
         "avec un point\u00A0: 2.5)"},
        {"at 2", "il manque la fin de la règle\u00A0: «\u00A0send CODES\u00A0» ou «\u00A0exit\u00A0»"},
        {"at 2 send", "«\u00A0send\u00A0» attend au moins un code de 0 à 255"},
        {"at 2 send 256", "«\u00A0256\u00A0» n'est pas un code de 0 à 255"},
        {"at 2 send 21x", "«\u00A021x\u00A0» n'est pas un code de 0 à 255"},
        {"at 2 wait 1 send 211",
         "«\u00A0wait\u00A0» ne va qu'avec «\u00A0after\u00A0»\u00A0; «\u00A0at\u00A0» donne déjà l'instant"},
        {"at 2 exit 5", "rien ne suit «\u00A0exit\u00A0» (trouvé «\u00A05\u00A0»)"},
        {"after send 211",
         "«\u00A0after\u00A0» attend les codes reçus qui déclenchent la règle (exemple\u00A0: 5,1,112) ou "
         "«\u00A0open\u00A0»"},
        {"after 5,1,-2 send 211", "«\u00A0-2\u00A0» n'est pas un code de 0 à 255"},
        {"after 5 wait send 211", "«\u00A0send\u00A0» n'est pas un nombre de secondes positif (exemple\u00A0: 2.5)"},
        {"after 5 wait", "«\u00A0wait\u00A0» attend un nombre de secondes"},
        {"after open jump", "«\u00A0jump\u00A0» inattendu\u00A0: attendu «\u00A0send\u00A0» ou «\u00A0exit\u00A0»"},
    };
    for (const Case& c : cases) {
        // Each bad line is placed third, after a good rule and a comment and before another good
        // rule. The expected line number is therefore always 3, and the parse must report the
        // first faulty line instead of skipping it.
        std::string text = std::string("at 1 send 211\n# commentaire\n") + c.line + "\nat 4 exit\n";
        try {
            parseStationScript(text, "essai.txt");
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const UserError& e) {
            // The reason is wrapped with the script's name and line number, and the parser adds
            // the final period.
            EXPECT_EQ(e.what(), std::string("Script «\u00A0essai.txt\u00A0», ligne 3\u00A0: ") + c.reason + ".")
                << c.line;
        }
    }
}

TEST(StationScript, AMissingFileIsNamed)
{
    // The temporary working folder makes a relative name like absent.txt resolve there; the
    // message ends with whatever test::inCurrentFolder() gives for that folder.
    test::TempWorkingDir dir;
    try {
        readStationScript("absent.txt");
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Le script «\u00A0absent.txt\u00A0» est introuvable" + test::inCurrentFolder() + ".");
    }
    dir.write("bon.txt", "at 1 send 211\n");
    EXPECT_EQ(readStationScript("bon.txt").size(), 1u);
    // Written on Windows: with a byte-order mark.
    dir.write("bloc-notes.txt",
              "\xEF\xBB\xBF"
              "at 1 send 211\r\n");
    // A leading byte-order mark and a CRLF ending are both accepted, and the file still gives
    // exactly one rule.
    EXPECT_EQ(readStationScript("bloc-notes.txt").size(), 1u);
#ifndef _WIN32
    // A FIFO is refused at once, never waited on.
    ASSERT_EQ(::mkfifo("tube.txt", 0644), 0);
    // Opening a FIFO for reading with no writer blocks under POSIX, so this test would hang if the
    // reader opened it instead of refusing it first.
    EXPECT_EQ(test::messageOf([] { readStationScript("tube.txt"); }),
              "Impossible de lire le script «\u00A0tube.txt\u00A0» (c'est un tube nommé (FIFO), pas un fichier).");
#endif
}

TEST(StationScript, TheExamplesRead)
{
    // FEROVIA_EXAMPLES is the folder of the example scripts. These counts and the fifth rule's
    // bytes pin the example files, so editing those files means updating this test.
    std::vector<ScriptRule> detectors = readStationScript(FEROVIA_EXAMPLES "/detecteurs.txt");
    ASSERT_EQ(detectors.size(), 6u);
    EXPECT_EQ(detectors[4].received, (std::vector<uint8_t>{0xFF, 0xFE, 0x52, 0x01, 0x8B, 0xD8}));
    EXPECT_TRUE(detectors[5].exit);
    std::vector<ScriptRule> handset = readStationScript(FEROVIA_EXAMPLES "/manette.txt");
    ASSERT_EQ(handset.size(), 9u);
    for (const ScriptRule& rule : handset) EXPECT_EQ(rule.trigger, Trigger::AfterOpen);
}

TEST(StationScript, TypedLinesAreCodes)
{
    // Spaces, commas and a trailing CR all separate or end codes. A blank line gives no codes, and
    // a word or a value above 255 throws.
    EXPECT_EQ(parseCodeLine("211"), (std::vector<uint8_t>{211}));
    EXPECT_EQ(parseCodeLine(" 5 105,  150\r"), (std::vector<uint8_t>{5, 105, 150}));
    EXPECT_TRUE(parseCodeLine("   ").empty());
    EXPECT_THROW(parseCodeLine("211 abc"), UserError);
    EXPECT_THROW(parseCodeLine("999"), UserError);
}

namespace {

// Reduces actions to their due time and codes, so the expectations compare only those; exit and
// line are checked on their own.
std::vector<std::pair<double, std::vector<uint8_t>>> sends(std::vector<ScriptAction> actions)
{
    std::vector<std::pair<double, std::vector<uint8_t>>> out;
    for (const ScriptAction& a : actions) out.emplace_back(a.due, a.send);
    return out;
}

}  // namespace

TEST(ScriptPlayer, TimedRulesCountFromTheBootAndComeDueInTimeOrder)
{
    // The rules are out of time order, and two of them share the time 2.
    ScriptPlayer player(parseStationScript("at 2 send 2\nat 0.5 send 1\nat 2 send 3\nat 5 exit\n", "s"));
    // Timed rules have no starting point before a boot, so nothing is due yet.
    EXPECT_FALSE(player.nextDue());  // nothing before the station boots
    player.booted(10);
    // booted(10) puts the at 0.5 rule at 10 + 0.5 = 10.5.
    EXPECT_EQ(player.nextDue(), 10.5);
    // takeDue(now) gives the actions whose due time is not after now; at 10.4 that is none.
    EXPECT_TRUE(player.takeDue(10.4).empty());
    using Sends = std::vector<std::pair<double, std::vector<uint8_t>>>;
    EXPECT_EQ(sends(player.takeDue(10.5)), (Sends{{10.5, {1}}}));
    // At 13 both at 2 rules are overdue. They keep their scheduled time of 10 + 2 = 12, not 13,
    // and come in script order.
    EXPECT_EQ(sends(player.takeDue(13.0)), (Sends{{12, {2}}, {12, {3}}}));  // late ones all come, script order kept
    std::vector<ScriptAction> last = player.takeDue(20);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_TRUE(last[0].exit);
    EXPECT_EQ(last[0].line, 4);
    EXPECT_FALSE(player.nextDue());
}

TEST(ScriptPlayer, ABootStartsTheTimedRulesOverAndKeepsTheOthersWaiting)
{
    ScriptPlayer player(parseStationScript("at 1 send 1\nafter 5 wait 3 send 9\nat 4 send 4\n", "s"));
    player.booted(0);
    // The after 5 wait 3 rule fires on this byte, due at 0.5 + 3 = 3.5, which is independent of
    // the boot.
    player.received(5, 0.5);  // due at 3.5
    using Sends = std::vector<std::pair<double, std::vector<uint8_t>>>;
    EXPECT_EQ(sends(player.takeDue(1.0)), (Sends{{1, {1}}}));
    // The second boot restarts the timed rules from 2: at 1 becomes due 3 and at 4 becomes due 6.
    // The first boot's at 4, due 4, is never given.
    player.booted(2);  // "at 4" of the first boot is dropped
    // The pending after action at 3.5 is merged with the timed ones in due-time order.
    EXPECT_EQ(sends(player.takeDue(10)), (Sends{{3, {1}}, {3.5, {9}}, {6, {4}}}));
}

TEST(ScriptPlayer, AfterRulesFireEachTimeTheirBytesArriveInARow)
{
    ScriptPlayer player(
        parseStationScript("after 5,1,112 wait 0.25 send 211\n"
                           "after 1,1 send 9\n"
                           "after open wait 3 send 105\n",
                           "s"));
    EXPECT_FALSE(player.nextDue());
    using Sends = std::vector<std::pair<double, std::vector<uint8_t>>>;

    // Interrupted sequence: nothing.
    for (uint8_t byte : {5, 1, 7, 112}) player.received(byte, 1.0);
    EXPECT_FALSE(player.nextDue());

    for (uint8_t byte : {5, 1}) player.received(byte, 2.0);
    // The wait counts from the time of the sequence's last byte: 2.5 + 0.25 = 2.75.
    player.received(112, 2.5);
    EXPECT_EQ(player.nextDue(), 2.75);
    EXPECT_EQ(sends(player.takeDue(2.75)), (Sends{{2.75, {211}}}));

    // Overlapping: 1, 1, 1 holds "1,1" twice.
    for (uint8_t byte : {1, 1, 1}) player.received(byte, 4.0);
    EXPECT_EQ(sends(player.takeDue(4.0)), (Sends{{4.0, {9}}, {4.0, {9}}}));

    // Again later: fires again.
    for (uint8_t byte : {5, 1, 112}) player.received(byte, 6.0);
    player.portOpened(6.1);
    // One late takeDue returns both actions, ordered by due time.
    EXPECT_EQ(sends(player.takeDue(100)), (Sends{{6.25, {211}}, {9.1, {105}}}));
}
