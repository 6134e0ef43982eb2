#pragma once
// The system's communication calls that modCOMM makes, one function per call,
// each with the call's own meaning: false (or the invalid handle) on failure,
// with getLastError() then giving the error number. CommSystemPosix.cpp
// carries them out with termios, CommSystemWin32.cpp with the Win32 calls.
#include <cstdint>
#include <string>

#include "link/modcomm/modCOMM.h"

namespace ferovia::modCOMM::sys {

using Handle = int32_t;
constexpr Handle kInvalidHandle = -1;

struct Timeouts {
    uint32_t readInterval;
    uint32_t readTotalMultiplier;
    uint32_t readTotalConstant;
    uint32_t writeTotalMultiplier;
    uint32_t writeTotalConstant;
};

struct CommStatus {
    uint32_t inQueue = 0;   // bytes waiting to be read
    uint32_t outQueue = 0;  // bytes not sent yet
};

// Purge flags: abort and clear, transmit and receive side.
constexpr uint32_t kPurgeTxAbort = 0x1;
constexpr uint32_t kPurgeRxAbort = 0x2;
constexpr uint32_t kPurgeTxClear = 0x4;
constexpr uint32_t kPurgeRxClear = 0x8;

// Communication error flags of clearCommError.
constexpr uint32_t kErrorRxOver = 0x1;
constexpr uint32_t kErrorOverrun = 0x2;
constexpr uint32_t kErrorRxParity = 0x4;
constexpr uint32_t kErrorFrame = 0x8;
constexpr uint32_t kErrorBreak = 0x10;

// Functions of escapeCommFunction.
constexpr uint32_t kSetXoff = 1;
constexpr uint32_t kSetXon = 2;
constexpr uint32_t kSetRts = 3;
constexpr uint32_t kClrRts = 4;
constexpr uint32_t kSetDtr = 5;
constexpr uint32_t kClrDtr = 6;
constexpr uint32_t kSetBreak = 8;
constexpr uint32_t kClrBreak = 9;

// Error numbers the module itself tests or records.
extern const int32_t kErrorIoPending;     // a read or write goes on in the background
extern const int32_t kErrorIoIncomplete;  // ... and has not finished yet
extern const int32_t kErrorInvalidParameter;
extern const int32_t kErrorOutOfMemory;

// Opens an existing device for reading and writing, not shared.
Handle createFile(const std::string& path);
bool setupComm(Handle port, uint32_t inQueue, uint32_t outQueue);
bool purgeComm(Handle port, uint32_t flags);
bool setCommTimeouts(Handle port, const Timeouts& timeouts);
bool getCommState(Handle port, CommDcb& dcb);
// Changes in dcb only what the mode text names; dcb is untouched on failure.
bool buildCommDcb(const std::string& mode, CommDcb& dcb);
bool setCommState(Handle port, const CommDcb& dcb);
bool closeHandle(Handle port);
// Takes and clears the port's error flags, and gives its queues.
bool clearCommError(Handle port, uint32_t& errorFlags, CommStatus& status);
bool readFile(Handle port, char* buffer, uint32_t count, uint32_t& countRead);
bool writeFile(Handle port, const char* bytes, uint32_t count, uint32_t& countWritten);
// Waits for the read or write that readFile or writeFile left pending.
bool getOverlappedResult(Handle port, uint32_t& count);
bool getCommModemStatus(Handle port, uint32_t& status);
bool escapeCommFunction(Handle port, uint32_t function);
int32_t getLastError();
// Writes the system's text for an error number into buffer (at most size
// characters, NUL-terminated when it fits) and returns its length; 0 when the
// system has no text for it.
uint32_t formatMessage(int32_t code, char* buffer, uint32_t size);

}  // namespace ferovia::modCOMM::sys
