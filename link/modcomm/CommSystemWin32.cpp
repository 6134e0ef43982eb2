// The communication calls on Windows: the Win32 calls themselves. The port is
// opened for plain reading and writing; every read, write and wait of every
// port passes the one shared OVERLAPPED record.
#include "link/modcomm/CommSystem.h"

namespace ferovia::modCOMM::sys {

// Error numbers from the Windows headers, exported so that the portable layer can compare against
// them; CommRead and CommWrite test the pending and incomplete ones.
const int32_t kErrorIoPending = ERROR_IO_PENDING;
const int32_t kErrorIoIncomplete = ERROR_IO_INCOMPLETE;
const int32_t kErrorInvalidParameter = ERROR_INVALID_PARAMETER;
const int32_t kErrorOutOfMemory = ERROR_NOT_ENOUGH_MEMORY;

namespace {

// readFile, writeFile and getOverlappedResult all pass this one record, whatever the port, so
// getOverlappedResult refers to whichever read or write ran last.
OVERLAPPED sharedOverlapped{};  // all zero, without an event

// Kernel handles keep their value within 32 bits, also on 64-bit Windows.
HANDLE toHandle(Handle port)
{
    // Going through intptr_t widens the 32-bit value with its sign before it becomes a pointer.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(port));
}

}  // namespace

Handle createFile(const std::string& path)
{
    // Share mode 0 gives this handle exclusive use of the device, and OPEN_EXISTING makes a
    // missing device fail instead of creating a file.
    HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // The system's last error stays set for the caller's RecordCommError.
    if (port == INVALID_HANDLE_VALUE) return kInvalidHandle;
    return static_cast<Handle>(reinterpret_cast<intptr_t>(port));
}

bool setupComm(Handle port, uint32_t inQueue, uint32_t outQueue)
{
    return SetupComm(toHandle(port), inQueue, outQueue) != 0;
}

bool purgeComm(Handle port, uint32_t flags)
{
    return PurgeComm(toHandle(port), flags) != 0;
}

bool setCommTimeouts(Handle port, const Timeouts& timeouts)
{
    // Positional initialisation follows the COMMTIMEOUTS field order, so each Timeouts member must
    // stay in this order.
    COMMTIMEOUTS t{timeouts.readInterval, timeouts.readTotalMultiplier, timeouts.readTotalConstant,
                   timeouts.writeTotalMultiplier, timeouts.writeTotalConstant};
    return SetCommTimeouts(toHandle(port), &t) != 0;
}

bool getCommState(Handle port, CommDcb& dcb)
{
    // GetCommState expects DCBlength set to the structure size before the call.
    dcb.DCBlength = sizeof(DCB);
    return GetCommState(toHandle(port), &dcb) != 0;
}

bool buildCommDcb(const std::string& mode, CommDcb& dcb)
{
    // The mode text is applied to a copy, so a text that BuildCommDCBA refuses leaves dcb as it
    // was.
    DCB changed = dcb;
    if (!BuildCommDCBA(mode.c_str(), &changed)) return false;
    dcb = changed;
    return true;
}

bool setCommState(Handle port, const CommDcb& dcb)
{
    // SetCommState takes a non-const pointer, hence the local copy.
    DCB settings = dcb;
    return SetCommState(toHandle(port), &settings) != 0;
}

bool closeHandle(Handle port)
{
    return CloseHandle(toHandle(port)) != 0;
}

bool clearCommError(Handle port, uint32_t& errorFlags, CommStatus& status)
{
    DWORD errors = 0;
    COMSTAT comStat{};
    // On failure errorFlags and status keep their previous values.
    if (!ClearCommError(toHandle(port), &errors, &comStat)) return false;
    errorFlags = errors;
    status.inQueue = comStat.cbInQue;
    status.outQueue = comStat.cbOutQue;
    return true;
}

bool readFile(Handle port, char* buffer, uint32_t count, uint32_t& countRead)
{
    DWORD n = 0;
    // The count goes out even when the call returns false; with a pending operation the final
    // count comes from getOverlappedResult.
    BOOL done = ReadFile(toHandle(port), buffer, count, &n, &sharedOverlapped);
    countRead = n;
    return done != 0;
}

bool writeFile(Handle port, const char* bytes, uint32_t count, uint32_t& countWritten)
{
    DWORD n = 0;
    BOOL done = WriteFile(toHandle(port), bytes, count, &n, &sharedOverlapped);
    countWritten = n;
    return done != 0;
}

bool getOverlappedResult(Handle port, uint32_t& count)
{
    DWORD n = 0;
    // TRUE makes the call wait until the operation finishes.
    BOOL done = GetOverlappedResult(toHandle(port), &sharedOverlapped, &n, TRUE);
    count = n;
    return done != 0;
}

bool getCommModemStatus(Handle port, uint32_t& status)
{
    DWORD lines = 0;
    if (!GetCommModemStatus(toHandle(port), &lines)) return false;
    status = lines;
    return true;
}

bool escapeCommFunction(Handle port, uint32_t function)
{
    return EscapeCommFunction(toHandle(port), function) != 0;
}

int32_t getLastError()
{
    return static_cast<int32_t>(GetLastError());
}

uint32_t formatMessage(int32_t code, char* buffer, uint32_t size)
{
    // Returns the number of characters written, 0 when the system has no text; language 0 lets the
    // system choose.
    return FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(code), 0, buffer, size, nullptr);
}

}  // namespace ferovia::modCOMM::sys
