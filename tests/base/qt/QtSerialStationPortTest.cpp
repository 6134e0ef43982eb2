// The station port on Qt SerialPort over a pseudo-terminal linked as COM 3,
// this process playing the device: a line that hangs up is dead at every call
// with the port and its device named, and the port lets go of the device so
// that nothing wakes for it any more. Real time is only waited on, for what
// the event loop must see, with generous limits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <optional>

#include "TestSupport.h"
#include "base/ComPorts.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/qt/QtSerialStationPort.h"
#include "tools/PseudoTerminal.h"

namespace ferovia::test {
namespace {

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "base_qt_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until done() or 20 s have passed; done()'s last answer.
bool eventLoopUntil(const std::function<bool()>& done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    bool isDone;
    while (!(isDone = done()) && elapsed.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return isDone;
}

class SerialStationPort : public ::testing::Test {
protected:
    SerialStationPort()
    {
        application();
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        device.linkAs(comPortLink(3));
        device.letGoOfPort();
        port = QtSerialStationPort::open(3);
    }
    ~SerialStationPort() override { ::unsetenv("XDG_CONFIG_HOME"); }

    TempWorkingDir dir;
    PseudoTerminal device;
    std::unique_ptr<QtSerialStationPort> port;
};

TEST_F(SerialStationPort, AHungUpLineIsDeadAtEveryCallWithThePortAndItsDeviceNamed)
{
    const std::string lost = frenchSpacing(lineLostMessage(describeComPort(3), kLineHungUp));
    EXPECT_NE(lost.find("COM3 (" + comPortLink(3).string() + " → " + device.path().string() + ")"), std::string::npos);
    const uint8_t code = 211;
    ASSERT_EQ(::write(device.device(), &code, 1), 1);
    std::vector<uint8_t> read;
    EXPECT_TRUE(eventLoopUntil([&] { return !(read = port->readAll()).empty(); }));
    EXPECT_EQ(read, std::vector<uint8_t>{211});

    device.hangUp();
    EXPECT_EQ(messageOf([&] { port->readAll(); }), lost);
    EXPECT_EQ(messageOf([&] { port->checkLine(); }), lost);
    EXPECT_EQ(messageOf([&] { port->write(std::vector<uint8_t>{5}); }), lost);
    EXPECT_FALSE(port->outputPending());
    // Let go: Qt no longer watches the device, whose hang-up would wake its
    // event loop at every pass.
    EXPECT_FALSE(port->port().isOpen());
}

TEST_F(SerialStationPort, ALineThatDiesWhileItsHolderWaitsIsToldOnceFromTheEventLoop)
{
    std::vector<std::string> told;
    port->whenLineLost([&](const std::string& message) { told.push_back(message); });
    device.hangUp();
    EXPECT_TRUE(eventLoopUntil([&] { return !told.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(frenchSpacing(told.front()), frenchSpacing(lineLostMessage(describeComPort(3), kLineHungUp)));
    EXPECT_FALSE(port->port().isOpen());
    EXPECT_EQ(messageOf([&] { port->checkLine(); }), frenchSpacing(told.front()));
}

}  // namespace
}  // namespace ferovia::test
