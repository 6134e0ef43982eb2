// modCOMM on its Win32 layer. Each ComDevice is a pseudo-terminal that the
// Linux program running these tests links as a COM port of wine, and whose
// device side it plays: the calls go through wine's serial layer to a real
// terminal. Where wine answers otherwise than Windows, the case says so and
// checks each system's own answer; what a pseudo-terminal lacks (modem
// lines, a parity bit) is said where a case meets it. The cases the POSIX
// layer shares, but for the error number, are in ModCommCases.h.
#include <string>

#include <gtest/gtest.h>

#include "ComDevice.h"
#include "ModCommCases.h"
#include "link/modcomm/modCOMM.h"

using namespace ferovia;
using namespace ferovia::modCOMM;
using namespace ferovia::test;

namespace {

class ModComm : public ModCommFixture {};

}  // namespace

TEST_F(ModComm, OpenTwiceIsRefusedAndTheOpenPortKeepsWorking)
{
    ComDevice device;
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    EXPECT_EQ(PortTable()[1].IsOpen, -1);
    EXPECT_EQ(PortTable()[1].Dcb.BaudRate, 9600u) << "the entry keeps the port's settings";
    const int32_t handle = PortTable()[1].Handle;

    // A second open of the same slot returns -1 and keeps the first handle.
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
    // Hung up before use, so its path names a COM port with no device behind it: the NotThere
    // case.
    gone.hangUp();
    auto pathOf = [&](OpenedDevice opened) -> std::string {
        if (opened == OpenedDevice::NotThere) return gone.path;
        if (opened == OpenedDevice::NotASerialPort) return "NUL";
        return device.path;
    };
    // Only the shared cases run here; the two extra mode texts are Linux-only.
    for (const RefusedOpen& c : kRefusedOpens) {
        const int32_t code = CommOpen(2, pathOf(c.device), c.mode);
        // Every refusal must fail. With kAnyError, as for NUL, the number is whatever the system
        // gives and is only checked to be nonzero.
        EXPECT_NE(code, 0) << c.name;
        if (c.error != kAnyError) {
            EXPECT_EQ(code, c.error) << c.name;
        }
        // The number returned is the number recorded, so the message check uses code rather than
        // the case's expected value.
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
    ASSERT_NO_FATAL_FAILURE(recordPortInUse(device.path));
    // Slot 3 was never opened: close returns 0 and the "Port in use." record stays.
    EXPECT_EQ(CommClose(3), 0);
    EXPECT_EQ(errorText(), "Error (-1): CommOpen - Port in use.");

    // There is no EBUSY step: wine lets a second slot open a device that slot 4 holds.
    ASSERT_EQ(CommClose(4), 0);
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    const int32_t handle = PortTable()[1].Handle;
    // Closing twice returns 0 both times, and Handle keeps the closed number.
    EXPECT_EQ(CommClose(1), 0);
    EXPECT_EQ(CommClose(1), 0);
    EXPECT_EQ(PortTable()[1].IsOpen, 0);
    EXPECT_EQ(PortTable()[1].Handle, handle);
}

TEST_F(ModComm, ReadReturnsAllThatWaitsOrWaitsForTheRequestedCount)
{
    ComDevice device;
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    for (const ReadCase& c : kReadCases) {
        device.send(c.waiting);
        std::string text = "old";
        // The virtual clock counts pump yields: one per read, even for the read that waits out the
        // 1000 ms time-out.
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
    // 1536 bytes cut to 1500. A read takes at most 1024, leaving 476 for the next read, which
    // takes them all though it asks for 1.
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
    // All 256 values twice, so control bytes must pass through wine's serial layer unchanged.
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
    // The flush is checked twice: nothing waits right after it, and a read then returns 0.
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
    // The number is taken from the record, since the driver chooses it, and the expected text is
    // built from it.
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
    ComDevice device;
    ASSERT_NO_FATAL_FAILURE(recordPortInUse(device.path));
    CommClose(4);
    // With slot 4 closed, "Port in use." stays recorded as the before-Source for the first case, a
    // successful break.
    ASSERT_EQ(CommOpen(1, device.path, "9600,N,8,1"), 0);
    for (const LineCase& c : kLineCases) {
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
    EXPECT_EQ(CommReadCD(1, kModemRlsdOn, state), kNoModemLines);
    EXPECT_EQ(state, 7);
    EXPECT_EQ(LastCommError().Source, "CommReadCD (GetCommModemStatus)");
}

TEST_F(ModComm, ModeTextChangesWhatItNamesAndTheLineFollows)
{
    // The long form always sets the stop bits: one when it names none (two
    // at 110 baud), as the system's mode command does. A pseudo-terminal has
    // no parity bit and always 8 data bits: those show in the entry's Dcb.
    ComDevice device;
    // The device side starts at 4800 with two stop bits and cooked, and the assert checks that the
    // preset took.
    device.preset("baud=4800 stop=2 cooked");
    ASSERT_EQ(device.settings(), "baud=4800 stop=2 parodd=0 raw=0 xon=1 crtscts=0");

    ASSERT_EQ(CommOpen(1, device.path, "baud=9600"), 0);
    // Only the first 33 characters, up to the x of xon, are compared, so the XON state after this
    // open is left unchecked.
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
    // The cases run in order on one open slot. Each expected line is the full setting string, so
    // an item a text leaves out shows its default, as "baud=110" shows stop=2.
    for (const Case& c : cases) {
        EXPECT_EQ(CommSet(1, c.mode), 0) << c.mode;
        EXPECT_EQ(device.settings(), c.line) << c.mode;
    }

    ASSERT_EQ(CommSet(1, "parity=O stop=2"), 0);
    // "E" becomes EVENPARITY and 7 becomes ByteSize 7 in the entry, while the line keeps 8 bits
    // and no parity bit.
    EXPECT_EQ(PortTable()[1].Dcb.Parity, ODDPARITY);
    ASSERT_EQ(CommSet(1, "19200,E,7,1"), 0);
    EXPECT_EQ(PortTable()[1].Dcb.Parity, EVENPARITY);
    EXPECT_EQ(PortTable()[1].Dcb.ByteSize, 7);

    // An unknown item is refused with ERROR_INVALID_PARAMETER, 87, and the speed stays at the
    // 19200 set just above.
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
    // The closed slot 1 still holds the value the new slot 2 got, so any call that reached the
    // handle would hit the second port.
    EXPECT_EQ(PortTable()[2].Handle, PortTable()[1].Handle);
    second.send("zz");

    std::string text;
    for (const ClosedSlotCall& c : callsOnClosedSlot1(text)) {
        // Flush and set return ERROR_INVALID_HANDLE, write and read -1; the last, the read, leaves
        // error 6.
        EXPECT_EQ(c.call(), c.result) << c.source;
        EXPECT_EQ(LastCommError().Source, c.source);
    }
    EXPECT_EQ(errorText(), "Error (6): CommRead (ClearCommError) - " + SystemMessageText(ERROR_INVALID_HANDLE));

    EXPECT_EQ(CommRead(2, text, 2), 2);
    EXPECT_EQ(text, "zz");
    EXPECT_EQ(second.unread(), 0) << "nothing written reached the second port";
    // Speed is still 9600, so CommSet(1, "2400") never reached the second port.
    EXPECT_EQ(second.settings().substr(0, 9), "baud=9600");
}

TEST_F(ModComm, ASlotOutside1To4IsCaughtUnderTheRoutinesName)
{
    ComDevice device;
    std::string text = "old";
    int16_t state = 7;
    for (int16_t slot : kSlotsOutside1To4) {
        for (const SlotCall& c : callsOnASlot(device.path, text, state)) {
            // CommWrite gives 0 and CommRead -1 on a bad slot; the others return
            // ERROR_INVALID_PARAMETER, 87.
            EXPECT_EQ(c.call(slot), c.result) << c.routine << " slot " << slot;
            EXPECT_EQ(errorText(), "Error (87): " + std::string(c.routine) + " - Port slot " + std::to_string(slot) +
                                       " is not 1 to 4.");
        }
    }
    // CommRead still empties text, CommReadCD never writes state, and nothing was written to the
    // device.
    EXPECT_EQ(text, "");
    EXPECT_EQ(state, 7);
    EXPECT_EQ(device.unread(), 0);
}

TEST(ModCommMessages, SystemTextsKeepTheirLineEndAndNoneForUnknownNumbers)
{
    // Zero-filled and given to FormatMessageA as 255 characters, so the text stays
    // null-terminated.
    char raw[256] = {};
    // Language 0 lets the system choose; SystemMessageText must match this text byte for byte,
    // trailing CR LF included.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, raw, 255, nullptr);
    const std::string text = SystemMessageText(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text, raw);
    // At least 3 characters, so the last two can be taken and something stands before them.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_NE(text.front(), ' ');
    EXPECT_EQ(SystemMessageText(99999), "");
    EXPECT_EQ(SystemMessageText(-1), "");
}
