// Files and ports as Linux has them: the COM link folder, a file that never ends.
#include <gtest/gtest.h>

#include <cstdlib>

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
