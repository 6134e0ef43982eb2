// modCOMM on pseudo-terminal pairs: the module opens the terminal side by its
// path, the test plays the device on the other side. The cases the Win32
// layer shares, but for the error number, are in ModCommCases.h.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ModCommCases.h"
#include "link/modcomm/modCOMM.h"
#include "tools/PseudoTerminal.h"

using namespace ferovia;
using namespace ferovia::modCOMM;
using namespace ferovia::test;

namespace {

// The test plays the device; the module opens the port side by its path.
class Pty {
public:
    std::string path() const { return terminal_.path().string(); }

    // The device sends bytes; returns once they wait on the port side.
    void send(const std::string& bytes)
    {
        // Counted before writing: what already waits plus the new bytes. Sending "ab" while 3
        // bytes wait therefore waits for 5, and an empty string ends the wait at once.
        const int target = waiting() + static_cast<int>(bytes.size());
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::write(terminal_.device(), bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) throw std::runtime_error("write to the device side");
            sent += n;
        }
        // The terminal passes them on in its own time: long on a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls every millisecond. After 30 s it returns without complaint, and the short count
        // then fails the test's own checks, such as the 1500 asserted after sending.
        while (waiting() < target && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Bytes waiting to be read on the port side.
    int waiting() const
    {
        int n = -1;
        ::ioctl(terminal_.port(), FIONREAD, &n);
        return n;
    }
    // What the device receives: n bytes, or what came within 2 s.
    std::string receive(std::size_t n)
    {
        std::string got;
        char buffer[512];
        // Each round waits up to 2000 ms and reads no more than is still missing, at most 512
        // bytes. A time-out, an end or an error stops early and returns the short string.
        while (got.size() < n) {
            pollfd p{terminal_.device(), POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            ssize_t r = ::read(terminal_.device(), buffer, std::min(sizeof buffer, n - got.size()));
            if (r <= 0) break;
            got.append(buffer, r);
        }
        return got;
    }
    // The terminal's settings as the port side has them.
    termios settings() const
    {
        termios t{};
        ::tcgetattr(terminal_.port(), &t);
        return t;
    }
    void setSettings(const termios& t) { ::tcsetattr(terminal_.port(), TCSANOW, &t); }
    // The device goes away: the port side then fails with EIO.
    void hangUp() { terminal_.hangUp(); }

private:
    PseudoTerminal terminal_;
};

class ModComm : public ModCommFixture {};

}  // namespace

TEST_F(ModComm, OpenTwiceIsRefusedAndTheOpenPortKeepsWorking)
{
    Pty pty;
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), 0);
    EXPECT_EQ(PortTable()[1].IsOpen, -1);
    const int32_t handle = PortTable()[1].Handle;

    // A second open of an open slot returns -1, not a system number, and records "Port in use."
    // under plain CommOpen. The handle check below shows the first open was not disturbed.
    EXPECT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), -1);
    std::string text;
    EXPECT_EQ(CommErrorText(text), -1);
    EXPECT_EQ(text, "Error (-1): CommOpen - Port in use.");
    EXPECT_EQ(PortTable()[1].Handle, handle);

    EXPECT_EQ(CommWrite(1, "ok"), 2);
    EXPECT_EQ(pty.receive(2), "ok");
}

TEST_F(ModComm, RefusedOpensRecordTheFailedCall)
{
    Pty pty;
    std::vector<RefusedOpen> cases(std::begin(kRefusedOpens), std::end(kRefusedOpens));
    // A handshake item the short form lacks, and a speed the terminal driver lacks.
    cases.push_back(
        {"unknown fifth item", OpenedDevice::TheDevice, "9600,N,8,1,q", EINVAL, "CommOpen (BuildCommDCB)", -1});
    cases.push_back(
        {"speed the driver lacks", OpenedDevice::TheDevice, "baud=12345", EINVAL, "CommOpen (BuildCommDCB)", -1});
    auto pathOf = [&](OpenedDevice device) -> std::string {
        if (device == OpenedDevice::NotThere) return "/nonexistent/ttyFEROVIA";
        if (device == OpenedDevice::NotASerialPort) return "/dev/null";
        return pty.path();
    };
    // Every case uses slot 2 and closes it, so each starts on a closed slot. A stillOpen of 0
    // means the device never opened (Handle -1); -1 means it opened and a later setting step
    // failed.
    for (const RefusedOpen& c : cases) {
        EXPECT_EQ(CommOpen(2, pathOf(c.device), c.mode), c.error) << c.name;
        EXPECT_EQ(LastCommError().Source, c.source) << c.name;
        EXPECT_EQ(LastCommError().Message, SystemMessageText(c.error)) << c.name;
        EXPECT_EQ(PortTable()[2].IsOpen, c.stillOpen) << c.name;
        if (!c.stillOpen) {
            EXPECT_EQ(PortTable()[2].Handle, -1) << c.name;
        }
        // A port left open by a failed setting is closed by CommClose.
        EXPECT_EQ(CommClose(2), 0) << c.name;
        EXPECT_EQ(PortTable()[2].IsOpen, 0) << c.name;
    }
    // The last case, a speed the driver lacks, left the last record: EINVAL, 22, from
    // BuildCommDCB.
    EXPECT_EQ(errorText(), "Error (22): CommOpen (BuildCommDCB) - Invalid argument");

    // The device is not shared: another slot cannot open it while one holds it.
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), 0);
    // On Linux a device held by slot 1 refuses slot 2 with EBUSY at the open itself, and slot 2
    // stays closed.
    EXPECT_EQ(CommOpen(2, pty.path(), "9600,N,8,1"), EBUSY);
    EXPECT_EQ(errorText(), "Error (16): CommOpen (CreateFile) - Device or resource busy");
    EXPECT_EQ(PortTable()[2].IsOpen, 0);
}

TEST_F(ModComm, ClosingASlotThatIsNotOpenGivesZeroAndDoesNothing)
{
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(recordPortInUse(pty.path()));
    // Slot 3 was never opened: the close returns 0 and the error text is still the one left above,
    // so it recorded nothing.
    EXPECT_EQ(CommClose(3), 0);
    EXPECT_EQ(errorText(), "Error (-1): CommOpen - Port in use.");

    // Slot 4 still holds the device, so slot 1 gets EBUSY; the close after it is not checked.
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), EBUSY) << "slot 4 holds the device";
    CommClose(1);
    ASSERT_EQ(CommClose(4), 0);
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), 0);
    const int32_t handle = PortTable()[1].Handle;
    EXPECT_EQ(CommClose(1), 0);
    // A second close also returns 0. Closing clears IsOpen but leaves the old number in Handle,
    // which the closed-slot test relies on.
    EXPECT_EQ(CommClose(1), 0);
    EXPECT_EQ(PortTable()[1].IsOpen, 0);
    EXPECT_EQ(PortTable()[1].Handle, handle);
}

TEST_F(ModComm, ReadReturnsAllThatWaitsOrWaitsForTheRequestedCount)
{
    Pty pty;
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), 0);
    for (const ReadCase& c : kReadCases) {
        pty.send(c.waiting);
        // Starts as "old" to show that CommRead replaces the text rather than appending to it.
        std::string text = "old";
        // The virtual clock is the module's event pump, so its yield count shows how often a read
        // let events run, including the read that waits out the time-out.
        const int yields = clock.yieldCount();
        // Returns what waited, not what was asked: 5 for {"abcde", 2}, and 2 for {"xy", 10} after
        // the time-out.
        EXPECT_EQ(CommRead(1, text, c.requested), static_cast<int32_t>(c.waiting.size())) << c.waiting;
        EXPECT_EQ(text, c.waiting);
        EXPECT_EQ(clock.yieldCount(), yields + 1) << "window events run once per read";
        EXPECT_EQ(pty.waiting(), 0);
    }
}

TEST_F(ModComm, ReadTakesAtMost1024BytesAndLeavesTheRestWaiting)
{
    Pty pty;
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), 0);
    std::string sent = allByteValues(6).substr(0, 1500);
    pty.send(sent);
    ASSERT_EQ(pty.waiting(), 1500);

    std::string text;
    // Asking 2000 hits the 1024-byte cap; 1500 - 1024 = 476 stay waiting, and the next read takes
    // all 476 though it asks for 1.
    EXPECT_EQ(CommRead(1, text, 2000), 1024);
    EXPECT_EQ(text, sent.substr(0, 1024));
    EXPECT_EQ(pty.waiting(), 476);
    EXPECT_EQ(CommRead(1, text, 1), 476);
    EXPECT_EQ(text, sent.substr(1024));
}

TEST_F(ModComm, WriteArrivesWholeOnTheOtherEnd)
{
    Pty pty;
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), 0);
    const std::string bytes = allByteValues(2);
    const int yields = clock.yieldCount();
    EXPECT_EQ(CommWrite(1, bytes), 512);
    EXPECT_EQ(pty.receive(512), bytes);
    EXPECT_EQ(clock.yieldCount(), yields + 11);
}

TEST_F(ModComm, FlushDropsWhatWaits)
{
    Pty pty;
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), 0);
    pty.send("abc");
    EXPECT_EQ(CommFlush(1), 0);
    std::string text;
    EXPECT_EQ(CommRead(1, text, 3), 0);
    EXPECT_EQ(text, "");
}

TEST_F(ModComm, FailuresAfterTheDeviceHangsUpAreRecordedWithTheirSource)
{
    Pty pty;
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), 0);
    pty.hangUp();

    EXPECT_EQ(CommWrite(1, "abc"), -1);
    EXPECT_EQ(LastCommError().Code, EIO);
    // A failed write adds the COMM error flags after the system text; the failed read below does
    // not.
    EXPECT_EQ(errorText(), "Error (5): CommWrite (WriteFile) - Input/output error  COMM Error Flags = 0");

    std::string text = "old";
    EXPECT_EQ(CommRead(1, text, 3), -1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(errorText(), "Error (5): CommRead (ClearCommError) - Input/output error");
}

TEST_F(ModComm, LinesTheDeviceRefusesAreRecordedWithTheirSource)
{
    Pty pty;
    // Leaves "Port in use." recorded and frees slot 4, so the first case, a successful break, has
    // a known Source to compare against.
    ASSERT_NO_FATAL_FAILURE(recordPortInUse(pty.path()));
    CommClose(4);
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), 0);
    for (const LineCase& c : kLineCases) {
        const CommError before = LastCommError();
        EXPECT_EQ(CommSetLine(1, c.line, c.state), c.result) << "line " << c.line << " state " << c.state;
        // A result of 0 is a success; any other result is the error number that CommSetLine itself
        // returns, and the record must hold it.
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
    EXPECT_EQ(errorText(), "Error (25): CommReadCD (GetCommModemStatus) - Inappropriate ioctl for device");
}

TEST_F(ModComm, ModeTextChangesOnlyWhatItNames)
{
    // A pseudo-terminal keeps speed, stop bits and odd parity as set, but
    // always has 8 data bits and no parity bit: those show in the settings
    // asked of it, the entry's Dcb.
    constexpr tcflag_t kept = PARODD | CSTOPB;
    Pty pty;
    // The port side is set to 4800 with odd parity, two stop bits, canonical input and echo, so
    // the test can see which of these opening with "baud=9600" overwrites.
    termios cooked = pty.settings();
    cfsetospeed(&cooked, B4800);
    cfsetispeed(&cooked, B4800);
    cooked.c_cflag |= PARODD | CSTOPB;
    cooked.c_lflag |= ICANON | ECHO;
    pty.setSettings(cooked);

    ASSERT_EQ(CommOpen(1, pty.path(), "baud=9600"), 0);
    // Only the speed changes and the format flags stay. Canonical input, echo, signals, output
    // processing, CR mapping and XON are turned off.
    termios t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & kept, PARODD | CSTOPB) << "format kept";
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw: bytes pass untouched";
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);

    ASSERT_EQ(CommSet(1, "9600,N,8,1"), 0);
    t = pty.settings();
    EXPECT_EQ(t.c_cflag & kept, 0u);
    EXPECT_EQ(PortTable()[1].Dcb.c_cflag & (CSIZE | PARENB), CS8);

    // The long form names only parity and stop bits, so the speed stays at 9600.
    ASSERT_EQ(CommSet(1, "parity=O stop=2"), 0);
    t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & kept, PARODD | CSTOPB);
    EXPECT_EQ(PortTable()[1].Dcb.c_cflag & (CSIZE | PARENB | PARODD), CS8 | PARENB | PARODD);

    // An empty parity item and no stop item leave both as they were. The line keeps PARODD and
    // CSTOPB while the speed and data bits change.
    ASSERT_EQ(CommSet(1, "19200,,7"), 0);
    t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_EQ(t.c_cflag & kept, PARODD | CSTOPB);
    EXPECT_EQ(PortTable()[1].Dcb.c_cflag & CSIZE, CS7);

    // A refused text returns EINVAL and sets nothing, so the speed stays at the 19200 set above.
    EXPECT_EQ(CommSet(1, "baud=9600 dtr=tg"), EINVAL);
    EXPECT_EQ(errorText(), "Error (22): CommSet (BuildCommDCB) - Invalid argument");
    t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), B19200) << "a refused text changes nothing";
}

TEST_F(ModComm, EveryFormOfTheWindowsModeTextIsTaken)
{
    // Abbreviated speeds, the handshake item and the items of the long form.
    struct Case {
        const char* mode;
        speed_t speed;
        tcflag_t flow;  // IXON in the input flags, CRTSCTS in the control flags
        bool twoStopBits;
    };
    // Short-form speeds are leading digits: "96" is 9600, and "11" is 110, which also takes two
    // stop bits. A fifth item "x" gives XON, "p" hardware flow, and an empty one neither. A
    // "com2:" prefix is passed over.
    const Case cases[] = {
        {"96,n,8,1", B9600, 0, false},
        {"19,e,7,1,x", B19200, IXON, false},
        {"48,,,,p", B4800, CRTSCTS, false},
        {"11", B110, 0, true},
        {"24,n,8,1,", B2400, 0, false},
        {"com2: 12,n,8,2", B1200, 0, true},
        {"baud=15 parity=n data=8 stop=1 to=off xon=off odsr=off octs=off dtr=on rts=on idsr=off", B150, 0, false},
        {"baud=30 xon=on to=on dtr=off rts=off", B300, IXON, false},
        {"baud=60 xon=off rts=hs dtr=hs odsr=on idsr=on", B600, CRTSCTS, false},
        {"baud=9600 octs=on rts=tg", B9600, CRTSCTS, false},
    };
    Pty pty;
    ASSERT_EQ(CommOpen(1, pty.path(), "9600,N,8,1"), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(CommSet(1, c.mode), 0) << c.mode << ": " << errorText();
        termios t = pty.settings();
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.mode;
        // IXON and CRTSCTS are different bits in different flag words, so the OR tells which flow
        // control is on, or neither.
        EXPECT_EQ((t.c_iflag & IXON) | (t.c_cflag & CRTSCTS), c.flow) << c.mode;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.mode;
    }
}

TEST_F(ModComm, AClosedSlotNeverReachesThePortOpenedAfterIt)
{
    // Linux gives the next open the lowest free descriptor: slot 2 gets the
    // handle slot 1 had, and slot 1 keeps the number.
    Pty first;
    Pty second;
    ASSERT_EQ(CommOpen(1, first.path(), "9600,N,8,1"), 0);
    ASSERT_EQ(CommClose(1), 0);
    ASSERT_EQ(CommOpen(2, second.path(), "9600,N,8,1"), 0);
    EXPECT_EQ(PortTable()[2].Handle, PortTable()[1].Handle);
    // "zz" waits on the second port; a closed-slot flush or read that reached it would leave the
    // read below short.
    second.send("zz");

    std::string text;
    // Each call on slot 1 fails under its own Source: flush and set return the error number, write
    // and read return -1.
    for (const ClosedSlotCall& c : callsOnClosedSlot1(text)) {
        EXPECT_EQ(c.call(), c.result) << c.source;
        EXPECT_EQ(LastCommError().Source, c.source);
    }
    EXPECT_EQ(errorText(), "Error (9): CommRead (ClearCommError) - Bad file descriptor");

    // Both bytes still wait and the speed is still 9600, so neither the flush, the read nor the
    // "2400" setting reached slot 2's port.
    EXPECT_EQ(CommRead(2, text, 2), 2);
    EXPECT_EQ(text, "zz");
    termios t = second.settings();
    EXPECT_EQ(cfgetospeed(&t), B9600);
}

TEST_F(ModComm, ASlotOutside1To4IsCaughtUnderTheRoutinesName)
{
    Pty pty;
    std::string text = "old";
    int16_t state = 7;
    for (int16_t slot : kSlotsOutside1To4) {
        for (const SlotCall& c : callsOnASlot(pty.path(), text, state)) {
            EXPECT_EQ(c.call(slot), c.result) << c.routine << " slot " << slot;
            // The record names the routine called and the slot given, e.g. "CommFlush - Port slot
            // 5 is not 1 to 4.", under EINVAL, 22.
            EXPECT_EQ(errorText(), "Error (22): " + std::string(c.routine) + " - Port slot " + std::to_string(slot) +
                                       " is not 1 to 4.");
        }
    }
    EXPECT_EQ(text, "");
    EXPECT_EQ(state, 7);
    EXPECT_EQ(pty.waiting(), 0);
}

TEST(ModCommMessages, SystemTextsTrimmedAndNoneForUnknownNumbers)
{
    // Matches the system's text for ENOENT with nothing added; 99999 and -1 have no text and give
    // an empty string.
    EXPECT_EQ(SystemMessageText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemMessageText(99999), "");
    EXPECT_EQ(SystemMessageText(-1), "");
}
