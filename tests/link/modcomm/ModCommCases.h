#pragma once
// The modCOMM cases that both system layers answer alike but for the error
// number: each case is written once, with the error it expects from the POSIX
// layer (errno, over a pseudo-terminal) and from the Win32 layer (the
// GetLastError number, over wine's COM port on a pseudo-terminal).
// ModCommTest.cpp (Linux) and ModCommWin32Test.cpp (Windows, under wine) each
// play the devices their own way and go through these tables; what only one
// system has stays in its own file.
//
// Nothing runs on inclusion: the tables describe, and their calls and the
// shared fixture act on the module's slots only when a test calls them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#endif

#include <gtest/gtest.h>

#include "base/VirtualClock.h"
#include "link/modcomm/modCOMM.h"

// The error a case expects on the system being built: its POSIX errno or its
// Win32 error. Only this system's argument is compiled, so each side names the
// constants of its own system (ENOTTY, ERROR_NOT_SUPPORTED).
#ifdef _WIN32
#define MODCOMM_ERROR(posix, win32) (win32)
#else
#define MODCOMM_ERROR(posix, win32) (posix)
#endif

namespace ferovia::test {

// A failure whose number the system chooses (a case expecting it checks that
// the call failed, whatever the number).
constexpr int32_t kAnyError = 0;

// What the module records for a slot outside 1 to 4, and for a mode text the
// system refuses.
constexpr int32_t kInvalidArgument = MODCOMM_ERROR(EINVAL, ERROR_INVALID_PARAMETER);

// The fixture of both files: the module's event pump is the virtual clock,
// and every slot is closed after the test.
class ModCommFixture : public testing::Test {
protected:
    void SetUp() override { modCOMM::SetEventPump(&clock); }
    void TearDown() override
    {
        for (int16_t slot = 1; slot <= modCOMM::kPortSlots; ++slot) modCOMM::CommClose(slot);
        modCOMM::SetEventPump(nullptr);
    }
    std::string errorText()
    {
        std::string text;
        modCOMM::CommErrorText(text);
        return text;
    }
    // Opens the device at path in slot 4 and opens slot 4 again: a known
    // error ("Port in use.") stays behind, to see that a later call records
    // nothing. Slot 4 stays open.
    void recordPortInUse(const std::string& path)
    {
        ASSERT_EQ(modCOMM::CommOpen(4, path, "9600,N,8,1"), 0);
        ASSERT_EQ(modCOMM::CommOpen(4, path, "9600,N,8,1"), -1);
    }

    VirtualClock clock;
};

// Every byte value 0 to 255, times times over.
inline std::string allByteValues(int times)
{
    std::string bytes;
    for (int t = 0; t < times; ++t) {
        for (int v = 0; v < 256; ++v) bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

// ---------------------------------------------------------------- refused opens

// The device a refused open is given.
enum class OpenedDevice {
    NotThere,        // no device at the path (Linux: a path that does not exist; wine: a device unplugged)
    NotASerialPort,  // a device that is no serial port (/dev/null, NUL)
    TheDevice,       // the test's own device
};

struct RefusedOpen {
    const char* name;
    OpenedDevice device;
    const char* mode;
    int32_t error;       // kAnyError: the system's own number
    const char* source;  // LastCommError().Source
    int16_t stillOpen;   // the slot's IsOpen after the refusal
};

// A device that is no serial port fails its first port call: Linux names the
// failure ENOTTY; on Win32 the number for NUL is left to the system.
inline const RefusedOpen kRefusedOpens[] = {
    {"device not there", OpenedDevice::NotThere, "9600,N,8,1", MODCOMM_ERROR(ENOENT, ERROR_FILE_NOT_FOUND),
     "CommOpen (CreateFile)", 0},
    {"not a serial port", OpenedDevice::NotASerialPort, "9600,N,8,1", MODCOMM_ERROR(ENOTTY, kAnyError),
     "CommOpen (SetupComm)", -1},
    {"unknown mode item", OpenedDevice::TheDevice, "baud=9600 colour=red", kInvalidArgument, "CommOpen (BuildCommDCB)",
     -1},
};

// ---------------------------------------------------------------- reads

struct ReadCase {
    std::string waiting;  // what the device has sent before the read
    int32_t requested;
};

// Nothing waiting returns at once; 5 waiting and 2 asked reads the 5; 2
// waiting and 10 asked waits up to the 1000 ms time-out and gives the 2.
inline const ReadCase kReadCases[] = {
    {"", 10}, {"abcde", 2}, {"xy", 10}, {std::string("\0\r\n\x11\x13\x7f\xff", 7), 7}};

// ---------------------------------------------------------------- lines

// A pseudo-terminal takes a break but has no modem lines (Linux: ENOTTY, wine:
// ERROR_NOT_SUPPORTED); line 4 and line 0 reach the system as function code 0,
// which it refuses.
constexpr int32_t kNoModemLines = MODCOMM_ERROR(ENOTTY, ERROR_NOT_SUPPORTED);

struct LineCase {
    int16_t line;
    int16_t state;
    int32_t result;  // of CommSetLine; 0 records nothing
};

inline const LineCase kLineCases[] = {
    {modCOMM::kLineBreak, -1, 0},
    {modCOMM::kLineBreak, 0, 0},
    {modCOMM::kLineDtr, -1, kNoModemLines},
    {modCOMM::kLineRts, 0, kNoModemLines},
    {4, -1, MODCOMM_ERROR(EINVAL, ERROR_INVALID_PARAMETER)},
    {0, 1, MODCOMM_ERROR(EINVAL, ERROR_INVALID_PARAMETER)},
};

// ---------------------------------------------------------------- a closed slot

// A closed slot's handle is never used: the system refuses the invalid handle.
constexpr int32_t kClosedHandle = MODCOMM_ERROR(EBADF, ERROR_INVALID_HANDLE);

struct ClosedSlotCall {
    const char* source;  // LastCommError().Source after the call
    std::function<int32_t()> call;
    int32_t result;
};

// The calls on slot 1 once it is closed; CommRead reads into text, and comes
// last.
inline std::vector<ClosedSlotCall> callsOnClosedSlot1(std::string& text)
{
    return {
        {"CommFlush (PurgeComm)", [] { return modCOMM::CommFlush(1); }, kClosedHandle},
        {"CommSet (GetCommState)", [] { return modCOMM::CommSet(1, "2400"); }, kClosedHandle},
        {"CommWrite (WriteFile)", [] { return modCOMM::CommWrite(1, "x"); }, -1},
        {"CommRead (ClearCommError)", [&text] { return modCOMM::CommRead(1, text, 2); }, -1},
    };
}

// ---------------------------------------------------------------- slots outside 1 to 4

inline const int16_t kSlotsOutside1To4[] = {0, 5, -1};

struct SlotCall {
    const char* routine;
    std::function<int32_t(int16_t)> call;
    int32_t result;  // the routine's return; the error recorded is kInvalidArgument
};

// Every routine on a slot it is given: CommOpen opens path, CommRead reads
// into text, CommReadCD sets state.
inline std::vector<SlotCall> callsOnASlot(const std::string& path, std::string& text, int16_t& state)
{
    return {
        {"CommOpen", [path](int16_t s) { return modCOMM::CommOpen(s, path, "9600,N,8,1"); }, kInvalidArgument},
        {"CommSet", [](int16_t s) { return modCOMM::CommSet(s, "9600,N,8,1"); }, kInvalidArgument},
        {"CommClose", [](int16_t s) { return modCOMM::CommClose(s); }, kInvalidArgument},
        {"CommFlush", [](int16_t s) { return modCOMM::CommFlush(s); }, kInvalidArgument},
        {"CommRead", [&text](int16_t s) { return modCOMM::CommRead(s, text, 5); }, -1},
        {"CommWrite", [](int16_t s) { return modCOMM::CommWrite(s, "abc"); }, 0},
        {"CommReadCD", [&state](int16_t s) { return modCOMM::CommReadCD(s, modCOMM::kModemCtsOn, state); },
         kInvalidArgument},
        {"CommSetLine", [](int16_t s) { return modCOMM::CommSetLine(s, modCOMM::kLineDtr, -1); }, kInvalidArgument},
    };
}

}  // namespace ferovia::test
