// Files and ports as Linux has them: the COM link folder, files the system
// makes, FIFOs and devices.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <future>

#include "TestSupport.h"
#include "base/ComPorts.h"
#include "base/Errors.h"
#include "base/TextRecord.h"

using namespace ferovia;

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

TEST(ReadDataFile, AFileWhoseSizeTheSystemDoesNotTellIsRefusedPastTheLimit)
{
    // The system's files tell a size of 0 and hold more.
    test::TempWorkingDir dir;
    std::filesystem::create_symlink("/proc/self/status", "f1.txt");
    try {
        readDataFile("f1.txt", 64);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Le fichier «\u00A0f1.txt\u00A0» fait plus de 64 octets\u00A0: il est refusé.");
    }
}

// What is no regular file is refused at once, with its reason: a FIFO would
// otherwise hold the reader until something writes into it.
TEST(ReadDataFile, WhatIsNoFileIsRefusedAtOnceWithItsReason)
{
    test::TempWorkingDir dir;
    ASSERT_EQ(::mkfifo("fifo.txt", 0644), 0);
    std::filesystem::create_symlink("/dev/zero", "device.txt");
    std::filesystem::create_symlink("fifo.txt", "link-to-fifo.txt");
    std::filesystem::create_directory("folder.txt");
    dir.write("file.txt", "1\r\n");
    const std::pair<const char*, std::string> cases[] = {
        {"fifo.txt", "(c'est un tube nommé (FIFO), pas un fichier)"},
        {"link-to-fifo.txt", "(c'est un tube nommé (FIFO), pas un fichier)"},
        {"device.txt", "(c'est un appareil, pas un fichier)"},
        {"folder.txt", "(c'est un dossier)"},
        {"file.txt/f1.txt", "est introuvable"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        auto reading = std::async(std::launch::async, [name] { return readDataFile(name, kMaxDataFileBytes); });
        // A generous deadline: the reading must not wait on the FIFO at all.
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the blocked reading end before failing.
            const int fd = ::open("fifo.txt", O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            FAIL() << "the reading waits";
        }
        try {
            reading.get();
            ADD_FAILURE() << "read";
        } catch (const UserError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(frenchSpacing(reason)));
        }
    }
}

TEST(ReadDataFile, AFileTheSystemRefusesSaysWhy)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    test::TempWorkingDir dir;
    dir.write("liste.txt", "\"a\"\r\n");
    std::filesystem::permissions("liste.txt", std::filesystem::perms::none);
    try {
        readDataFile("liste.txt", kMaxDataFileBytes);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Le fichier «\u00A0liste.txt\u00A0» ne peut pas être lu (accès refusé).");
    }
}

#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "base/AtomicFile.h"
#include "base/LayoutLock.h"
#include "base/LockFile.h"

namespace {

mode_t modeOf(const char* path)
{
    struct stat st {};
    ::stat(path, &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(AtomicFile, AReplacedFileKeepsItsMode)
{
    test::TempWorkingDir dir;
    dir.write("liste.txt", "\"Gare\"\r\n");
    dir.write("trajet05.txt", "\"nord\"\r\n");
    ::chmod("liste.txt", 0600);
    ::chmod("trajet05.txt", 0664);
    writeFileAtomically("liste.txt", "\"Pont\"\r\n");
    replaceFilesTogether({{"trajet05.txt", "\"sud\"\r\n"}, {"trajet06.txt", "\"sud\"\r\n"}});
    EXPECT_EQ(modeOf("liste.txt"), 0600);
    EXPECT_EQ(modeOf("trajet05.txt"), 0664);
    EXPECT_EQ(modeOf("trajet06.txt"), 0644) << "a new file is readable by all";
}

// Past the file-size limit (ulimit -f) the write fails with the system's
// reason in French, the half-written temporary goes and the old file stays.
TEST(AtomicFile, AFileSizeLimitIsAMessageNotASignal)
{
    test::TempWorkingDir dir;
    dir.write("liste.txt", "\"Gare\"\r\n");
    reportFileSizeLimitAsError();
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = test::messageOf([] { writeFileAtomically("liste.txt", std::string(4096, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(message,
              "Impossible d'écrire le fichier «\u00A0liste.txt\u00A0» (écriture\u00A0: fichier trop gros pour la "
              "limite de taille des fichiers).");
    EXPECT_EQ(dir.read("liste.txt"), "\"Gare\"\r\n");
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
}

// The lock dies with the process that holds it, however it ends.
TEST(LockFile, IsReleasedWhenItsHolderIsKilled)
{
    test::TempWorkingDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(kLayoutLockFile, O_RDWR | O_CREAT, 0644);
        ::flock(fd, LOCK_EX);
        const char byte = 1;
        ssize_t written = ::write(ready[1], &byte, 1);
        (void)written;
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);  // the holder has the lock
    ::close(ready[0]);
    EXPECT_TRUE(LockFile::tryTake(kLayoutLockFile, "essai").busy);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(LockFile::tryTake(kLayoutLockFile, "essai").lock);
}
