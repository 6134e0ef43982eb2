// The COM port survey over pseudo-terminals linked as COM numbers: the
// sixteen lines, Form7, "ferovia ports", and linking a device to a COM number.
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/cli/CommandLine.h"
#include "app/windows/Form7.h"
#include "base/ComPorts.h"
#include "base/Errors.h"
#include "base/qt/PortSurvey.h"
#include "tools/PseudoTerminal.h"

namespace ferovia::test {
namespace {

namespace fs = std::filesystem;

// Every COM number 1 to 16 linked to a device that is not there, except COM3,
// linked to a pseudo-terminal.
class PortSurvey : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(comPortLinkFolder());
        for (int n = 1; n <= 16; ++n) {
            fs::path target = n == 3 ? pty.path() : dir.path() / ("absent" + std::to_string(n));
            fs::create_symlink(target, comPortLink(n));
        }
    }
    std::vector<std::string> expectedLines(std::initializer_list<int> available)
    {
        std::vector<std::string> lines;
        for (int n = 1; n <= 16; ++n) {
            bool on = std::find(available.begin(), available.end(), n) != available.end();
            lines.push_back("COM" + std::to_string(n) + (on ? "  available" : "  (not available or no such port)"));
        }
        return lines;
    }

    TempWorkingDir dir;
    ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    PseudoTerminal pty;  // stands for a plugged-in serial device
};

TEST_F(PortSurvey, SixteenLinesOnlyTheLinkedTerminalAvailable)
{
    EXPECT_EQ(ListComPorts(), expectedLines({3}));
    EXPECT_TRUE(ProbeComPort(3));
    EXPECT_FALSE(ProbeComPort(4));  // a link to a missing device
    EXPECT_FALSE(ProbeComPort(0));
    EXPECT_FALSE(ProbeComPort(-2));
    // The probe leaves nothing open: the terminal opens again at once.
    int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(fd, 0);
    ::close(fd);
}

TEST_F(PortSurvey, AUsbSerialDeviceIsJudgedWithoutBeingOpened)
{
    // Stand-ins for USB serial devices, named as the system names them: COM5
    // through a stable name as the link button makes it, COM6 directly, COM7 a
    // stable name whose device is unplugged.
    fs::path devices = dir.path() / "dev";
    fs::path byId = devices / "serial" / "by-id";
    fs::create_directories(byId);
    dir.write(devices / "ttyACM0", "");
    dir.write(devices / "ttyUSB3", "");
    fs::create_symlink("../../ttyACM0", byId / "usb-Arduino_Uno_1234-if00");
    fs::create_symlink("../../ttyACM9", byId / "usb-Arduino_Mega_5678-if00");
    const std::pair<int, fs::path> links[] = {
        {5, byId / "usb-Arduino_Uno_1234-if00"}, {6, devices / "ttyUSB3"}, {7, byId / "usb-Arduino_Mega_5678-if00"}};
    for (const auto& [n, target] : links) {
        fs::remove(comPortLink(n));
        fs::create_symlink(target, comPortLink(n));
    }

    // Every open of a file of the folder is seen.
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, devices.c_str(), IN_OPEN), 0);
    auto opensSeen = [watch] {
        char events[4096];
        return ::read(watch, events, sizeof events) > 0;
    };

    EXPECT_EQ(ListComPorts(), expectedLines({3, 5, 6}));
    EXPECT_FALSE(opensSeen()) << "a USB serial device was opened";

    // A program that holds the device makes it not available.
    int held = ::open((devices / "ttyACM0").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    opensSeen();
    EXPECT_EQ(ListComPorts(), expectedLines({3, 6}));
    EXPECT_FALSE(opensSeen());
    ::close(held);

    // Without the right to read and write it (root has every right).
    fs::permissions(devices / "ttyUSB3", fs::perms::owner_read);
    if (::geteuid() != 0) EXPECT_EQ(ListComPorts(), expectedLines({3, 5}));
    ::close(watch);
}

TEST_F(PortSurvey, Form7ButtonFillsSixteenLinesEveryTime)
{
    Form7 form7(nullptr, [] { return std::vector<SerialDevice>{}; });
    form7.show();
    QListWidget* list = control<QListWidget>(form7, "List1");
    for (int click = 0; click < 2; ++click) {
        control<QPushButton>(form7, "Command1")->click();
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        std::vector<std::string> expected = expectedLines({3});
        EXPECT_EQ(lines.size(), 16);
        for (std::size_t i = 0; i < expected.size() && i < static_cast<std::size_t>(lines.size()); ++i) {
            EXPECT_EQ(lines[static_cast<int>(i)].toStdString(), expected[i]);
        }
    }
    screenshot(form7, "form7");
}

TEST_F(PortSurvey, Form7OpensWithAnEmptyListEachTime)
{
    Form7 form7(nullptr, [] { return std::vector<SerialDevice>{}; });
    QListWidget* list = control<QListWidget>(form7, "List1");
    form7.show();
    EXPECT_EQ(list->count(), 0);
    control<QPushButton>(form7, "Command1")->click();
    EXPECT_EQ(list->count(), 16);
    // Closed, then opened again from the menu: the last survey is gone.
    form7.hide();
    form7.show();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(PortSurvey, PortsCommandPrintsTheSixteenLinesAndNothingElse)
{
    std::string expected;
    for (const std::string& line : expectedLines({3})) expected += line + "\n";
    char program[] = "ferovia", command[] = "ports";
    char* argv[] = {program, command, nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = runCommandLine(2, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(status, 0);

    char extra[] = "4";
    char* withArgument[] = {program, command, extra, nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(runCommandLine(3, withArgument), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PortSurvey, LinkingADeviceUsesItsStableName)
{
    fs::path byId = dir.path() / "by-id";
    fs::create_directories(byId);
    fs::create_symlink(pty.path(), byId / "usb-Arduino_Uno_1234-if00");
    SerialDevice device = describeSerialDevice(pty.path(), "Arduino Uno", byId);
    EXPECT_EQ(device.stableName, byId / "usb-Arduino_Uno_1234-if00");
    EXPECT_EQ(device.comNumbers, std::vector<int>({3}));

    EXPECT_EQ(linkComPort(7, device), byId / "usb-Arduino_Uno_1234-if00");
    EXPECT_EQ(fs::read_symlink(comPortLink(7)), byId / "usb-Arduino_Uno_1234-if00");
    EXPECT_EQ(comNumbersOf(pty.path()), std::vector<int>({3, 7}));
    EXPECT_EQ(ListComPorts(), expectedLines({3, 7}));

    // Linking again replaces the link; without a stable name the path is used.
    PseudoTerminal other;
    EXPECT_EQ(linkComPort(7, describeSerialDevice(other.path(), "", byId)), other.path());
    EXPECT_EQ(fs::read_symlink(comPortLink(7)), other.path());
    EXPECT_EQ(comNumbersOf(pty.path()), std::vector<int>({3}));
}

TEST_F(PortSurvey, LinkingRefusesBadNumbersAndForeignEntries)
{
    SerialDevice device = describeSerialDevice(pty.path(), "", dir.path() / "none");
    EXPECT_THROW(linkComPort(0, device), UserError);
    EXPECT_THROW(linkComPort(256, device), UserError);
    fs::remove(comPortLink(9));
    dir.write(comPortLink(9), "mine");  // a file the user put there
    EXPECT_THROW(linkComPort(9, device), UserError);
    EXPECT_EQ(dir.read(comPortLink(9)), "mine");
    EXPECT_FALSE(fs::is_symlink(comPortLink(9)));
}

TEST_F(PortSurvey, Form7LinksTheChosenDevice)
{
    Form7 form7(nullptr, [this] { return std::vector<SerialDevice>{describeSerialDevice(pty.path(), "Arduino Uno")}; });
    form7.show();
    QTableWidget* devices = control<QTableWidget>(form7, "SerialDevices");
    ASSERT_EQ(devices->rowCount(), 1);
    EXPECT_EQ(devices->item(0, 0)->text().toStdString(), pty.path().string());
    EXPECT_EQ(devices->item(0, 1)->text(), "Arduino Uno");
    EXPECT_EQ(devices->item(0, 2)->text(), "COM3");

    devices->selectRow(0);
    control<QSpinBox>(form7, "LinkComNumber")->setValue(12);
    control<QPushButton>(form7, "LinkDevice")->click();
    EXPECT_EQ(fs::read_symlink(comPortLink(12)), pty.path());
    EXPECT_EQ(devices->item(0, 2)->text(), "COM3, COM12");
    EXPECT_TRUE(takeMessages(form7).isEmpty());
    screenshot(form7, "form7-devices");
}

TEST(PortSurveyDefaults, WithoutALinkComNIsTtySNMinusOne)
{
    TempWorkingDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    EXPECT_EQ(comNumbersOf("/dev/ttyS3"), std::vector<int>({4}));
    fs::create_directories(comPortLinkFolder());
    fs::create_symlink(dir.path() / "elsewhere", comPortLink(4));
    EXPECT_EQ(comNumbersOf("/dev/ttyS3"), std::vector<int>{});
}

}  // namespace
}  // namespace ferovia::test
