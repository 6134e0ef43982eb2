#pragma once
// modCOMM: serial ports driven straight through the system's communication
// calls, without the serial port component of the station link. Up to four
// ports are open at once, each in a slot 1 to 4 of the PortTable (the slot is
// not the COM number: that lies only in the device path given to CommOpen).
//
// Every routine returns 0 on success or an error code (CommRead and CommWrite
// return byte counts), and keeps the last error in LastCommError, whose text
// CommErrorText gives: "Error (" code "): " source " - " message. Error codes
// are the system's error numbers (errno on Linux) and messages its texts.
// A slot outside 1 to 4, or any other unexpected fault, is caught and recorded
// under the routine's own name.
//
// Everything runs on the window thread. CommRead and CommWrite let pending
// window events run through the event pump set with SetEventPump.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "link/modcomm/CommMode.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <termios.h>
#endif

namespace ferovia::modCOMM {

#ifdef _WIN32
using CommDcb = DCB;
#else
// The port's settings: the terminal's, as the driver keeps them, and what a
// termios record has no room for. Linux drivers carry out one hardware
// handshake, RTS/CTS both ways (octs=on or rts=hs); the DSR settings are kept
// here but nothing paces the port by DSR, DTR stays on under dtr=hs and RTS
// under rts=tg.
struct CommDcb : termios {
    // The DTR and RTS controls the last mode text named, for SetCommState to
    // drive; none once GetCommState has read the port again.
    std::optional<LineControl> dtrControl;
    std::optional<LineControl> rtsControl;
    bool outxDsrFlow = false;
    bool dsrSensitivity = false;
};
#endif

constexpr int16_t kPortSlots = 4;

struct PortEntry {
    // The system handle of the port (a file descriptor on Linux); -1, the
    // invalid handle, before the first open and after a failed one. It keeps
    // its value after a close, but no routine uses it while IsOpen is 0.
    int32_t Handle = -1;
    int16_t IsOpen = 0;  // -1 while the slot holds an open port
    CommDcb Dcb{};       // read from the port by CommOpen and CommSet
};

struct CommError {
    int32_t Code = 0;  // -1 for a port in use, else a system error number
    std::string Source;
    std::string Message;
};

// Modem status bits for the mask of CommReadCD.
constexpr uint32_t kModemCtsOn = 0x10;
constexpr uint32_t kModemDsrOn = 0x20;
constexpr uint32_t kModemRingOn = 0x40;
constexpr uint32_t kModemRlsdOn = 0x80;  // carrier detect

// Lines of CommSetLine.
constexpr int16_t kLineBreak = 1;
constexpr int16_t kLineDtr = 2;
constexpr int16_t kLineRts = 3;

// Opens the device at path in slot and sets it from the mode text ("9600,N,8,1"
// or "baud=9600 parity=N data=8 stop=1"). -1 when the slot is already open.
// A failure after the device is opened leaves it open: CommClose closes it.
int32_t CommOpen(int16_t slot, const std::string& path, const std::string& mode);
// Changes the settings that the mode text names.
int32_t CommSet(int16_t slot, const std::string& mode);
// 0 for a slot that is not open.
int32_t CommClose(int16_t slot);
// Drops what waits in both directions.
int32_t CommFlush(int16_t slot);
// Reads what is waiting into text: 0 at once when nothing is; otherwise all
// that waits, or the requested count when larger, waiting up to 1000 ms for
// it. At most 1024 bytes per call. Returns the count read, or -1.
int32_t CommRead(int16_t slot, std::string& text, int32_t requested);
// Sends the bytes of text; returns the count written, or -1.
int32_t CommWrite(int16_t slot, const std::string& text);
// state = -1 when one of the modem status bits of mask is set, else 0.
int32_t CommReadCD(int16_t slot, uint32_t mask, int16_t& state);
// Sets (state non-zero) or clears line 1 (break), 2 (DTR) or 3 (RTS).
int32_t CommSetLine(int16_t slot, int16_t line, int16_t state);
// text = the last error's text; returns its code.
int32_t CommErrorText(std::string& text);

// The module's state, entries 1 to 4 (entry 0 is never used).
const std::array<PortEntry, kPortSlots + 1>& PortTable();
const CommError& LastCommError();

// The system's text for an error number, spaces trimmed; "" when it has none.
std::string SystemMessageText(int32_t code);

// Where "let pending window events run" goes; nullptr for none (the default).
void SetEventPump(EventPump* pump);

}  // namespace ferovia::modCOMM
