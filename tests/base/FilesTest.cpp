#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "TestSupport.h"
#include "base/AtomicFile.h"
#include "base/ComPorts.h"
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
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
}

TEST(AtomicFile, FailureKeepsTheOldFileAndSaysWhy)
{
    test::TempWorkingDir dir;
    try {
        writeFileAtomically("missing-folder/f1.txt", "1\r\n");
        FAIL();
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("missing-folder/f1.txt"), std::string::npos);
    }
}

TEST(ReadDataFile, MissingFileIsNamed)
{
    test::TempWorkingDir dir;
    try {
        readDataFile("f1.txt", kMaxDataFileBytes);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Le fichier «\u00A0f1.txt\u00A0» est introuvable.");
    }
}

TEST(ReadDataFile, AFileThatNeverEndsIsRefusedPastTheLimit)
{
    test::TempWorkingDir dir;
    std::filesystem::create_symlink("/dev/zero", "f1.txt");
    try {
        readDataFile("f1.txt", kMaxDataFileBytes);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Le fichier «\u00A0f1.txt\u00A0» fait plus de 1 Mio\u00A0: il est refusé.");
    }
}

TEST(BackgroundFileSync, FlushesAndReportsAFailureOnce)
{
    test::TempWorkingDir dir;
    const int fd = ::open("temp.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "1,2\r\n", 5), 5);
    BackgroundFileSync sync;
    EXPECT_EQ(sync.syncSoon(fd), 0);
    EXPECT_EQ(sync.syncNow(fd), 0);
    // A flush asked in the background that fails is told by the next call, once.
    EXPECT_EQ(sync.syncSoon(-1), 0);
    EXPECT_EQ(sync.syncNow(fd), EBADF);
    EXPECT_EQ(sync.syncNow(fd), 0);
    EXPECT_EQ(sync.syncNow(-1), EBADF);
    ::close(fd);
    EXPECT_EQ(dir.read("temp.txt"), "1,2\r\n");
}

TEST(ComPorts, LinkFolderEntryWinsEvenWhenItsTargetIsMissing)
{
    test::TempWorkingDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(comPortDevice(1), "/dev/ttyS0");
    EXPECT_EQ(comPortDevice(16), "/dev/ttyS15");
    std::filesystem::create_directories(comPortLinkFolder());
    std::filesystem::create_symlink("/dev/nonexistent-ttyACM9", comPortLink(4));
    EXPECT_EQ(comPortDevice(4), dir.path() / "ferovia/ports/COM4");
    EXPECT_NE(describeComPort(4).find("COM4"), std::string::npos);
    unsetenv("XDG_CONFIG_HOME");
}

#include <sstream>

#include "base/PrintedCaptions.h"

TEST(PrintedCaptions, PrintsEachChangeOnce)
{
    std::ostringstream out;
    PrintedCaptions captions(out);
    captions.setCaption("Label4", "itinéraire N° 3");
    captions.setCaption("Label17", "0");
    captions.setCaption("Label17", "0");
    captions.setCaption("Label4", "Fin du trajet");
    EXPECT_EQ(out.str(), "Label4: itinéraire N° 3\nLabel17: 0\nLabel4: Fin du trajet\n");
}
