// modCOMM on its Win32 layer. Each ComDevice is a pseudo-terminal that the
// Linux program running these tests links as a COM port of wine, and whose
// device side it plays: the calls go through wine's serial layer to a real
// terminal. Where wine answers otherwise than Windows, the case says so and
// checks each system's own answer; what a pseudo-terminal lacks (modem
// lines, a parity bit) is said where a case meets it.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ComDevice.h"
#include "base/VirtualClock.h"
#include "link/modcomm/modCOMM.h"

using namespace ferovia;
using namespace ferovia::modCOMM;
using ferovia::test::ComDevice;

namespace {

class ModComm : public testing::Test {
protected:
    void SetUp() override { SetEventPump(&clock); }
    void TearDown() override
    {
        for (int16_t slot = 1; slot <= kPortSlots; ++slot) CommClose(slot);
        SetEventPump(nullptr);
    }
    std::string errorText()
    {
        std::string text;
        CommErrorText(text);
        return text;
    }

    VirtualClock clock;
};

std::string allByteValues(int times)
{
    std::string bytes;
    for (int t = 0; t < times; ++t) {
        for (int v = 0; v < 256; ++v) {
            bytes.push_back(static_cast<char>(v));
        }
    }
    return bytes;
}

}  // namespace

TEST_F(ModComm, OpenTwiceIsRefusedAndTheOpenPortKeepsWorking)
{
    ComDevice device;
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    EXPECT_EQ(PortTable()[1].IsOpen, -1);
    EXPECT_EQ(PortTable()[1].Dcb.BaudRate, 9600u) << "the entry keeps the port's settings";
    const int32_t handle = PortTable()[1].Handle;

    EXPECT_EQ(CommOpen(1, device.path, "9600,N,8,1"), -1);
    std::string text;
    EXPECT_EQ(CommErrorText(text), -1);
    EXPECT_EQ(text, "Error (-1): CommOpen - Port in use.");
    EXPECT_EQ(PortTable()[1].Handle, handle);

    EXPECT_EQ(CommWrite(1, "ok"), 2);
    EXPECT_EQ(device.receive(2), "ok");
}

TEST_F(ModComm, RefusedOpensRecordTheFailedCall)
{
    ComDevice device;
    ComDevice gone;
    gone.hangUp();
    struct Case {
        const char* name;
        std::string path;
        std::string mode;
        const char* source;
        int16_t stillOpen;
    };
    const Case cases[] = {
        {"device gone", gone.path, "9600,N,8,1", "CommOpen (CreateFile)", 0},
        {"not a serial port", "NUL", "9600,N,8,1", "CommOpen (SetupComm)", -1},
        {"unknown mode item", device.path, "baud=9600 colour=red", "CommOpen (BuildCommDCB)", -1},
    };
    for (const Case& c : cases) {
        const int32_t code = CommOpen(2, c.path, c.mode);
        EXPECT_NE(code, 0) << c.name;
        EXPECT_EQ(LastCommError().Code, code) << c.name;
        EXPECT_EQ(LastCommError().Source, c.source) << c.name;
        EXPECT_EQ(LastCommError().Message, SystemMessageText(code)) << c.name;
        EXPECT_EQ(PortTable()[2].IsOpen, c.stillOpen) << c.name;
        if (!c.stillOpen) {
            EXPECT_EQ(PortTable()[2].Handle, -1) << c.name;
        }
        // A port left open by a failed setting is closed by CommClose.
        EXPECT_EQ(CommClose(2), 0) << c.name;
        EXPECT_EQ(PortTable()[2].IsOpen, 0) << c.name;
    }
    EXPECT_EQ(CommOpen(2, gone.path, "9600,N,8,1"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CommOpen(2, device.path, "baud=9600 colour=red"), ERROR_INVALID_PARAMETER);
    CommClose(2);

    // Windows keeps a serial device to the one handle that opened it: another
    // slot is refused. Wine does not: the second open succeeds.
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    if (test::runningUnderWine()) {
        EXPECT_EQ(CommOpen(2, device.path, "9600,N,8,1"), 0);
    } else {
        EXPECT_EQ(CommOpen(2, device.path, "9600,N,8,1"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(LastCommError().Source, "CommOpen (CreateFile)");
        EXPECT_EQ(PortTable()[2].IsOpen, 0);
    }
}

TEST_F(ModComm, ClosingASlotThatIsNotOpenGivesZeroAndDoesNothing)
{
    ComDevice device;
    ASSERT_EQ(CommOpen(4, device.path, "9600,N,8,1"), 0);
    ASSERT_EQ(CommOpen(4, device.path, "9600,N,8,1"), -1);
    EXPECT_EQ(CommClose(3), 0);
    EXPECT_EQ(errorText(), "Error (-1): CommOpen - Port in use.");

    ASSERT_EQ(CommClose(4), 0);
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    const int32_t handle = PortTable()[1].Handle;
    EXPECT_EQ(CommClose(1), 0);
    EXPECT_EQ(CommClose(1), 0);
    EXPECT_EQ(PortTable()[1].IsOpen, 0);
    EXPECT_EQ(PortTable()[1].Handle, handle);
}

TEST_F(ModComm, ReadReturnsAllThatWaitsOrWaitsForTheRequestedCount)
{
    struct Case {
        std::string waiting;
        int32_t requested;
    };
    // Nothing waiting returns at once; 5 waiting and 2 asked reads the 5; 2
    // waiting and 10 asked waits up to the 1000 ms time-out and gives the 2.
    const Case cases[] = {{"", 10}, {"abcde", 2}, {"xy", 10}, {std::string("\0\r\n\x11\x13\x7f\xff", 7), 7}};
    ComDevice device;
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    for (const Case& c : cases) {
        device.send(c.waiting);
        std::string text = "old";
        const int yields = clock.yieldCount();
        EXPECT_EQ(CommRead(1, text, c.requested), static_cast<int32_t>(c.waiting.size())) << c.waiting;
        EXPECT_EQ(text, c.waiting);
        EXPECT_EQ(clock.yieldCount(), yields + 1) << "window events run once per read";
        EXPECT_EQ(device.waiting(), 0);
    }
}

TEST_F(ModComm, ReadTakesAtMost1024BytesAndLeavesTheRestWaiting)
{
    ComDevice device;
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    std::string sent = allByteValues(6).substr(0, 1500);
    device.send(sent);
    ASSERT_EQ(device.waiting(), 1500);

    std::string text;
    EXPECT_EQ(CommRead(1, text, 2000), 1024);
    EXPECT_EQ(text, sent.substr(0, 1024));
    EXPECT_EQ(device.waiting(), 476);
    EXPECT_EQ(CommRead(1, text, 1), 476);
    EXPECT_EQ(text, sent.substr(1024));
}

TEST_F(ModComm, WriteArrivesWholeOnTheOtherEnd)
{
    ComDevice device;
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    const std::string bytes = allByteValues(2);
    const int yields = clock.yieldCount();
    EXPECT_EQ(CommWrite(1, bytes), 512);
    EXPECT_EQ(device.receive(512), bytes);
    EXPECT_EQ(clock.yieldCount(), yields + 11);
}

TEST_F(ModComm, FlushDropsWhatWaits)
{
    ComDevice device;
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    device.send("abc");
    EXPECT_EQ(CommFlush(1), 0);
    EXPECT_EQ(device.waiting(), 0);
    std::string text;
    EXPECT_EQ(CommRead(1, text, 3), 0);
    EXPECT_EQ(text, "");
}

TEST_F(ModComm, FailuresAfterTheDeviceHangsUpAreRecordedWithTheirSource)
{
    // The error numbers are the driver's: wine gives ERROR_NOT_READY, a USB
    // adapter pulled out on Windows another one.
    ComDevice device;
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    device.hangUp();

    EXPECT_EQ(CommWrite(1, "abc"), -1);
    const int32_t writeError = LastCommError().Code;
    EXPECT_NE(writeError, 0);
    EXPECT_EQ(errorText(), "Error (" + std::to_string(writeError) + "): CommWrite (WriteFile) - " +
                               SystemMessageText(writeError) + "  COMM Error Flags = 0");

    std::string text = "old";
    EXPECT_EQ(CommRead(1, text, 3), -1);
    EXPECT_EQ(text, "");
    EXPECT_NE(LastCommError().Code, 0);
    EXPECT_EQ(LastCommError().Source, "CommRead (ClearCommError)");
}

TEST_F(ModComm, LinesTheDeviceRefusesAreRecordedWithTheirSource)
{
    // A pseudo-terminal takes a break but has no modem lines: wine answers
    // ERROR_NOT_SUPPORTED for them. Function code 0 (another line) is refused
    // by the system itself.
    ComDevice device;
    ASSERT_EQ(CommOpen(4, device.path, "9600,N,8,1"), 0);
    ASSERT_EQ(CommOpen(4, device.path, "9600,N,8,1"), -1);
    CommClose(4);
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    struct Case {
        int16_t line;
        int16_t state;
        int32_t result;
    };
    const Case cases[] = {
        {kLineBreak, -1, 0},
        {kLineBreak, 0, 0},
        {kLineDtr, -1, ERROR_NOT_SUPPORTED},
        {kLineRts, 0, ERROR_NOT_SUPPORTED},
        {4, -1, ERROR_INVALID_PARAMETER},
        {0, 1, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        const CommError before = LastCommError();
        EXPECT_EQ(CommSetLine(1, c.line, c.state), c.result) << "line " << c.line << " state " << c.state;
        if (c.result == 0) {
            EXPECT_EQ(LastCommError().Source, before.Source) << "a success records nothing";
        } else {
            EXPECT_EQ(LastCommError().Code, c.result);
            EXPECT_EQ(LastCommError().Source, "CommSetLine (EscapeCommFunction)");
            EXPECT_EQ(LastCommError().Message, SystemMessageText(c.result));
        }
    }

    int16_t state = 7;
    EXPECT_EQ(CommReadCD(1, kModemRlsdOn, state), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(state, 7);
    EXPECT_EQ(LastCommError().Source, "CommReadCD (GetCommModemStatus)");
}

TEST_F(ModComm, ModeTextChangesWhatItNamesAndTheLineFollows)
{
    // The long form always sets the stop bits: one when it names none (two
    // at 110 baud), as the system's mode command does. A pseudo-terminal has
    // no parity bit and always 8 data bits: those show in the entry's Dcb.
    ComDevice device;
    device.preset("baud=4800 stop=2 cooked");
    ASSERT_EQ(device.settings(), "baud=4800 stop=2 parodd=0 raw=0 xon=1 crtscts=0");

    ASSERT_EQ(CommOpen(1, device.path, "baud=9600"), 0);
    EXPECT_EQ(device.settings().substr(0, 33), "baud=9600 stop=1 parodd=0 raw=1 x") << "raw: bytes pass untouched";

    struct Case {
        const char* mode;
        const char* line;
    };
    const Case cases[] = {
        {"9600,N,8,1", "baud=9600 stop=1 parodd=0 raw=1 xon=0 crtscts=0"},
        {"parity=O stop=2", "baud=9600 stop=2 parodd=1 raw=1 xon=0 crtscts=0"},
        {"19200,N,7,1", "baud=19200 stop=1 parodd=0 raw=1 xon=0 crtscts=0"},
        {"baud=110", "baud=110 stop=2 parodd=0 raw=1 xon=0 crtscts=0"},
        {"9600,N,8,1,x", "baud=9600 stop=1 parodd=0 raw=1 xon=1 crtscts=0"},
        {"COM3:9600,N,8,1,p", "baud=9600 stop=1 parodd=0 raw=1 xon=0 crtscts=1"},
        {"COM3: baud=2400 parity=N data=8 stop=1 xon=off octs=off", "baud=2400 stop=1 parodd=0 raw=1 xon=0 crtscts=0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommSet(1, c.mode), 0) << c.mode;
        EXPECT_EQ(device.settings(), c.line) << c.mode;
    }

    ASSERT_EQ(CommSet(1, "parity=O stop=2"), 0);
    EXPECT_EQ(PortTable()[1].Dcb.Parity, ODDPARITY);
    ASSERT_EQ(CommSet(1, "19200,E,7,1"), 0);
    EXPECT_EQ(PortTable()[1].Dcb.Parity, EVENPARITY);
    EXPECT_EQ(PortTable()[1].Dcb.ByteSize, 7);

    EXPECT_EQ(CommSet(1, "baud=9600 colour=red"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(errorText(), "Error (87): CommSet (BuildCommDCB) - " + SystemMessageText(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(device.settings().substr(0, 10), "baud=19200") << "a refused text changes nothing";
}

TEST_F(ModComm, AClosedSlotNeverReachesThePortOpenedAfterIt)
{
    // The next open gets the handle value that the closed slot still holds.
    ComDevice first;
    ComDevice second;
    ASSERT_EQ(CommOpen(1, first.path, "9600,N,8,1"), 0);
    ASSERT_EQ(CommClose(1), 0);
    ASSERT_EQ(CommOpen(2, second.path, "9600,N,8,1"), 0);
    EXPECT_EQ(PortTable()[2].Handle, PortTable()[1].Handle);
    second.send("zz");

    std::string text;
    EXPECT_EQ(CommFlush(1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(LastCommError().Source, "CommFlush (PurgeComm)");
    EXPECT_EQ(CommSet(1, "2400"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(LastCommError().Source, "CommSet (GetCommState)");
    EXPECT_EQ(CommWrite(1, "x"), -1);
    EXPECT_EQ(LastCommError().Source, "CommWrite (WriteFile)");
    EXPECT_EQ(CommRead(1, text, 2), -1);
    EXPECT_EQ(errorText(), "Error (6): CommRead (ClearCommError) - " + SystemMessageText(ERROR_INVALID_HANDLE));

    EXPECT_EQ(CommRead(2, text, 2), 2);
    EXPECT_EQ(text, "zz");
    EXPECT_EQ(second.unread(), 0) << "nothing written reached the second port";
    EXPECT_EQ(second.settings().substr(0, 9), "baud=9600");
}

TEST_F(ModComm, ASlotOutside1To4IsCaughtUnderTheRoutinesName)
{
    ComDevice device;
    struct Case {
        const char* routine;
        std::function<int32_t(int16_t)> call;
        int32_t result;
    };
    std::string text = "old";
    int16_t state = 7;
    const Case cases[] = {
        {"CommOpen", [&](int16_t s) { return CommOpen(s, device.path, "9600,N,8,1"); }, ERROR_INVALID_PARAMETER},
        {"CommSet", [](int16_t s) { return CommSet(s, "9600,N,8,1"); }, ERROR_INVALID_PARAMETER},
        {"CommClose", [](int16_t s) { return CommClose(s); }, ERROR_INVALID_PARAMETER},
        {"CommFlush", [](int16_t s) { return CommFlush(s); }, ERROR_INVALID_PARAMETER},
        {"CommRead", [&](int16_t s) { return CommRead(s, text, 5); }, -1},
        {"CommWrite", [](int16_t s) { return CommWrite(s, "abc"); }, 0},
        {"CommReadCD", [&](int16_t s) { return CommReadCD(s, kModemCtsOn, state); }, ERROR_INVALID_PARAMETER},
        {"CommSetLine", [](int16_t s) { return CommSetLine(s, kLineDtr, -1); }, ERROR_INVALID_PARAMETER},
    };
    for (int16_t slot : {0, 5, -1}) {
        for (const Case& c : cases) {
            EXPECT_EQ(c.call(slot), c.result) << c.routine << " slot " << slot;
            EXPECT_EQ(errorText(), "Error (87): " + std::string(c.routine) + " - Port slot " + std::to_string(slot) +
                                       " is not 1 to 4.");
        }
    }
    EXPECT_EQ(text, "");
    EXPECT_EQ(state, 7);
    EXPECT_EQ(device.unread(), 0);
}

TEST(ModCommMessages, SystemTextsKeepTheirLineEndAndNoneForUnknownNumbers)
{
    char raw[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, raw, 255, nullptr);
    const std::string text = SystemMessageText(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text, raw);
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_NE(text.front(), ' ');
    EXPECT_EQ(SystemMessageText(99999), "");
    EXPECT_EQ(SystemMessageText(-1), "");
}
