/*
 * Tests the file layer common to every platform: whole-file replacement through a temporary that
 * is renamed into place, several files replaced as one change, data files read with named
 * failures, flushes run in the background, logs that are appended to, and captions printed as they
 * change. Each test works in a fresh TempWorkingDir, and the relative names refer to its folder.
 * Counting the entries of that folder is how the tests prove that a write, whether it succeeds or
 * fails, leaves no temporary behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "TestSupport.h"
#include "base/AppendedFile.h"
#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/FileSync.h"
#include "base/TextRecord.h"

using namespace ferovia;

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporary)
{
    test::TempWorkingDir dir;
    dir.write("config.txt", "old content that is longer\r\n");
    writeFileAtomically("config.txt", "1,2\r\n");
    EXPECT_EQ(dir.read("config.txt"), "1,2\r\n");
    // Exactly one entry must remain, the replaced file itself: a temporary left beside it would
    // make two.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
}

TEST(AtomicFile, FailureKeepsTheOldFileAndSaysWhy)
{
    test::TempWorkingDir dir;
    try {
        // The folder does not exist, so the write fails before anything is made, and the message
        // must name the path as given.
        writeFileAtomically("missing-folder/f1.txt", "1\r\n");
        FAIL();
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("missing-folder/f1.txt"), std::string::npos);
    }
}

TEST(AtomicFile, AReplacementRefusedBySystemLeavesNoTemporary)
{
    // A folder cannot be replaced by a file: the move into place fails.
    test::TempWorkingDir dir;
    // Writing a file inside f1.txt turns f1.txt into a folder, so the later rename onto it is
    // refused by the system.
    dir.write("f1.txt/kept.txt", "kept");
    try {
        writeFileAtomically("f1.txt", "1\r\n");
        FAIL();
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("«\u00A0f1.txt\u00A0» (remplacement\u00A0: "), std::string::npos)
            << e.what();
    }
    // The folder and its content are untouched, and the single entry shows that the temporary made
    // beside it was removed after the rename failed.
    EXPECT_EQ(dir.read("f1.txt/kept.txt"), "kept");
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, NamesOutsideAsciiKeepTheirLetters)
{
    test::TempWorkingDir dir;
    const std::filesystem::path name(u8"réseau données.txt");
    // The first write creates the file and the second replaces it, so both paths keep the accented
    // name, with no second, differently encoded entry.
    writeFileAtomically(name, "1\r\n");
    writeFileAtomically(name, "2\r\n");
    std::vector<std::filesystem::path> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::filesystem::path>{name});
}

namespace {

// Sorted because directory_iterator gives no fixed order, so the result can be compared with a
// literal list.
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(AtomicFile, ANewFileIsNeverWrittenOverOneThatIsThere)
{
    test::TempWorkingDir dir;
    dir.write("temp/nord.txt", "kept\r\n");
    // Returns false when the target exists and leaves its content as it was; it returns true only
    // when it made the file.
    EXPECT_FALSE(writeNewFileAtomically("temp/nord.txt", "new\r\n"));
    EXPECT_EQ(dir.read("temp/nord.txt"), "kept\r\n");
    EXPECT_TRUE(writeNewFileAtomically("temp/sud.txt", "new\r\n"));
    EXPECT_EQ(dir.read("temp/sud.txt"), "new\r\n");
    EXPECT_EQ(namesIn("temp"), (std::vector<std::string>{"nord.txt", "sud.txt"}));
}

// The temporary's name is one the next writer recognises as a leftover, and
// no other name is.
TEST(AtomicFile, TemporariesCarryANameOfTheirOwn)
{
    test::TempWorkingDir dir;
    {
        // The temporary exists while the PreparedFile is in scope. Its name is the target name
        // plus kTemporarySuffixBytes, counted from the 9 bytes of "liste.txt".
        PreparedFile waiting("liste.txt", "\"Gare\"\r\n");
        const std::vector<std::string> names = namesIn(dir.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(isTemporaryName(names.front())) << names.front();
        EXPECT_EQ(names.front().size(), std::string("liste.txt").size() + kTemporarySuffixBytes);
    }
    EXPECT_TRUE(namesIn(dir.path()).empty()) << "a temporary not put in place goes";
    // Each name misses the accepted form in one way: no random part, one character short, one too
    // many, an underscore, another suffix, no base name, or no marker.
    for (const char* name : {"liste.txt.ferovia-", "liste.txt.ferovia-AbC12", "liste.txt.ferovia-AbC1234",
                             "liste.txt.ferovia-AbC_23", "liste.txt.backup", ".ferovia-AbC123", "liste.txt.AbC123"}) {
        EXPECT_FALSE(isTemporaryName(name)) << name;
    }
}

// Two files as one change: the second cannot be put in place (a folder stands
// where it goes), so the first, already renamed, is put back as it was, or
// removed again when it was missing.
TEST(AtomicFile, FilesReplacedTogetherAreAllAsBeforeWhenOneFails)
{
    test::TempWorkingDir dir;
    const std::vector<FileContent> change = {{"trajet05.txt", "\"sud\"\r\n"}, {"liste.txt", "\"Gare\"\r\n"}};
    // A first call with nothing in the way writes both files, showing that the change itself is
    // valid.
    replaceFilesTogether(change);
    EXPECT_EQ(dir.read("trajet05.txt"), "\"sud\"\r\n");
    EXPECT_EQ(dir.read("liste.txt"), "\"Gare\"\r\n");

    // Replacing liste.txt by a folder makes the second rename fail after trajet05.txt has already
    // been moved into place.
    std::filesystem::remove("liste.txt");
    dir.write("liste.txt/kept.txt", "kept");
    for (const bool wasThere : {true, false}) {
        SCOPED_TRACE(wasThere);
        if (wasThere) dir.write("trajet05.txt", "\"nord\"\r\n");
        if (!wasThere) std::filesystem::remove("trajet05.txt");
        const std::string message = test::messageOf([&] {
            replaceFilesTogether({{"trajet05.txt", "\"sud\"\r\n"}, {"liste.txt", "\"Gare\"\r\n"}});
        });
        // rfind from position 0 returning 0 means the message starts with this text.
        EXPECT_EQ(message.rfind("Impossible d'écrire le fichier «\u00A0liste.txt\u00A0» (remplacement\u00A0: ", 0), 0u)
            << message;
        EXPECT_TRUE(message.ends_with(
            ". Rien n'a été modifié\u00A0: «\u00A0trajet05.txt\u00A0» et «\u00A0liste.txt\u00A0» sont restés tels "
            "qu'ils étaient."))
            << message;
        EXPECT_EQ(std::filesystem::exists("trajet05.txt"), wasThere);
        // With trajet05.txt gone the read gives empty text, so it is the existence check above
        // that proves the removal.
        EXPECT_EQ(dir.read("trajet05.txt"), wasThere ? "\"nord\"\r\n" : "");
        EXPECT_EQ(dir.read("liste.txt/kept.txt"), "kept");
        // Two entries are trajet05.txt and the liste.txt folder; one entry is the folder alone.
        EXPECT_EQ(namesIn(dir.path()).size(), wasThere ? 2u : 1u) << "no temporary is left";
    }
}

TEST(ReadDataFile, MissingFileIsNamed)
{
    test::TempWorkingDir dir;
    try {
        readDataFile("f1.txt", kMaxDataFileBytes);
        FAIL();
    } catch (const UserError& e) {
        // A relative name is followed by the folder it was looked for in, as given by
        // test::inCurrentFolder().
        EXPECT_EQ(std::string(e.what()),
                  "Le fichier «\u00A0f1.txt\u00A0» est introuvable" + test::inCurrentFolder() + ".");
    }
    // An absolute path: its folder, told once, and its name alone.
    const std::filesystem::path folder = dir.path() / std::filesystem::path(u8"réseau");
    // The UTF-8 bytes are copied into a std::string so they compare with the message byte for
    // byte.
    const std::u8string shown = folder.u8string();
    EXPECT_EQ(test::messageOf([&] { readDataFile(folder / "f1.txt", kMaxDataFileBytes); }),
              "Le fichier «\u00A0f1.txt\u00A0» est introuvable dans le dossier «\u00A0" +
                  std::string(shown.begin(), shown.end()) + "\u00A0».");
}

TEST(BackgroundFileSync, FlushesAndReportsAFailureOnce)
{
    test::TempWorkingDir dir;
    AppendedFile file("temp.txt");
    file.append("1,2\r\n");
    const int fd = file.descriptor();
    BackgroundFileSync sync;
    EXPECT_EQ(sync.syncSoon(fd), 0);
    EXPECT_EQ(sync.syncNow(fd), 0);
    // A flush asked in the background that fails is told by the next call, once.
    EXPECT_EQ(sync.syncSoon(-1), 0);
    EXPECT_EQ(sync.syncNow(fd), EBADF);
    EXPECT_EQ(sync.syncNow(fd), 0);
    // A failure of syncNow itself is returned directly, not kept for later.
    EXPECT_EQ(sync.syncNow(-1), EBADF);
    file.close();
    EXPECT_EQ(dir.read("temp.txt"), "1,2\r\n");
}

TEST(AppendedFile, EachAppendIsInTheFileAtOnce)
{
    test::TempWorkingDir dir;
    dir.write("temp.txt", "an older recording\r\n");
    AppendedFile log("temp.txt");
    EXPECT_EQ(dir.read("temp.txt"), "") << "opening empties it";
    log.append("1,2\r\n");
    EXPECT_EQ(dir.read("temp.txt"), "1,2\r\n") << "others read it while it is written";
    log.append("3,4\r\n");
    EXPECT_EQ(flushToDisk(log.descriptor()), 0);
    EXPECT_EQ(dir.read("temp.txt"), "1,2\r\n3,4\r\n");
    log.close();
    // A second close is harmless, and the descriptor stays -1 afterwards.
    log.close();
    EXPECT_EQ(log.descriptor(), -1);
    try {
        log.append("5\r\n");
        FAIL() << "a closed file takes nothing";
    } catch (const AppendedFile::Failure& failure) {
        // The step names where the failure happened, and error carries the errno.
        EXPECT_EQ(failure.step, "écriture");
        EXPECT_EQ(failure.error, EBADF);
    }
    EXPECT_EQ(dir.read("temp.txt"), "1,2\r\n3,4\r\n");
}

TEST(AppendedFile, AFileThatCannotBeMadeSaysWhy)
{
    test::TempWorkingDir dir;
    // A folder in the way makes the open fail. Only a nonzero errno is checked, because its exact
    // value is left to the system.
    std::filesystem::create_directory("temp.txt");
    try {
        AppendedFile log("temp.txt");
        FAIL();
    } catch (const AppendedFile::Failure& failure) {
        EXPECT_EQ(failure.step, "ouverture");
        EXPECT_NE(failure.error, 0);
    }
}

#include <sstream>

#include "base/PrintedCaptions.h"

TEST(PrintedCaptions, PrintsEachChangeOnce)
{
    std::ostringstream out;
    PrintedCaptions captions(out);
    captions.setCaption("Label4", "itinéraire N° 3");
    captions.setCaption("Label17", "0");
    // Repeating a label's current text prints nothing, while a new text for Label4 prints again:
    // changes are tracked per label.
    captions.setCaption("Label17", "0");
    captions.setCaption("Label4", "Fin du trajet");
    EXPECT_EQ(out.str(), "Label4: itinéraire N° 3\nLabel17: 0\nLabel4: Fin du trajet\n");
}

TEST(ReadDataFile, AFolderIsRefusedWithItsReason)
{
    test::TempWorkingDir dir;
    std::filesystem::create_directory("config.txt");
    try {
        // The settings limit is used here, though the folder is refused before any size matters.
        readDataFile("config.txt", kMaxSettingsFileBytes);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Le fichier «\u00A0config.txt\u00A0» ne peut pas être lu (c'est un dossier).");
    }
}

TEST(ReadDataFile, ATextFromWindowsIsReadAsUtf8)
{
    test::TempWorkingDir dir;
    // One file has a UTF-8 byte order mark, the other single-byte accented letters. Both read to
    // the same UTF-8 text, and the mark is dropped.
    dir.write("liste.txt", "\xEF\xBB\xBF\"d\xC3\xA9p\xC3\xB4t\"\r\n");
    dir.write("trajet01.txt", "\"d\xE9p\xF4t\"\r\n");
    EXPECT_EQ(readDataFile("liste.txt", kMaxDataFileBytes), "\"dépôt\"\r\n");
    EXPECT_EQ(readDataFile("trajet01.txt", kMaxDataFileBytes), "\"dépôt\"\r\n");
}
