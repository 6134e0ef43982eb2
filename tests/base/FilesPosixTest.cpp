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
