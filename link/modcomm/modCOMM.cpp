/*
 * Keeps four serial port slots and the last error, and turns each routine's steps into system
 * calls through sys, recording every failure under the routine's name and the failing call. The
 * slot routines first map the slot through entryOf, which throws for a slot outside 1 to 4; most
 * then pass handleOf, which gives the invalid handle for a closed slot, so the system call itself
 * fails and is recorded. Failed calls go to RecordCommError, or to RecordCommErrorWithFlags when
 * the port's error flags are added; thrown faults reach each routine's catch-all and RecordFault.
 * CommOpen must run before the other slot routines, and CommRead and CommWrite let the event pump
 * run between their calls.
 */
#include "link/modcomm/modCOMM.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

#include "link/modcomm/CommSystem.h"

namespace ferovia::modCOMM {

namespace {

// The input and output queue sizes that CommOpen passes to SetupComm.
constexpr uint32_t kQueueSize = 1024;
constexpr uint32_t kReadBufferSize = 1024;
// Aborts pending transfers and clears both queues; used by CommOpen and CommFlush.
constexpr uint32_t kPurgeAll = sys::kPurgeTxAbort | sys::kPurgeRxAbort | sys::kPurgeTxClear | sys::kPurgeRxClear;
// Fields in Timeouts order: read interval, read multiplier, read constant, write multiplier, write
// constant; with a write multiplier of 0 a write of any length gets 1000 ms.
constexpr sys::Timeouts kPortTimeouts{0xFFFFFFFFu, 0, 1000, 0, 1000};
constexpr int kYieldsAfterWrite = 10;

// A pump that does nothing, so the routines can call pump without testing for null.
class NoEvents : public EventPump {
public:
    void yield() override {}
    void waitUntil(double, bool) override {}
    void idle(double) override {}
};

NoEvents noEvents;
EventPump* pump = &noEvents;

// Five entries so that slots 1 to 4 index it directly; entry 0 is never used.
std::array<PortEntry, kPortSlots + 1> portTable;
CommError lastCommError;

// A fault that is no failed system call, such as a slot outside 1 to 4.
struct CommFault : std::runtime_error {
    // The code is kept beside the text so that RecordFault can record it.
    CommFault(int32_t code, const std::string& description) : std::runtime_error(description), code(code) {}
    int32_t code;
};

PortEntry& entryOf(int16_t slot)
{
    // For example, slot 0 or 5 throws here, and the routine's catch-all records the fault.
    if (slot < 1 || slot > kPortSlots) {
        throw CommFault(sys::kErrorInvalidParameter, "Port slot " + std::to_string(slot) + " is not 1 to 4.");
    }
    return portTable[slot];
}

// The handle the calls get: none while the slot is not open, so that a closed
// slot never reaches a port that has since been given the same handle.
sys::Handle handleOf(const PortEntry& entry)
{
    return entry.IsOpen ? entry.Handle : sys::kInvalidHandle;
}

// Returns the code so that callers can record and return in one statement.
int32_t record(int32_t code, std::string source, std::string message)
{
    lastCommError.Code = code;
    lastCommError.Source = std::move(source);
    lastCommError.Message = std::move(message);
    return code;
}

int32_t RecordCommError(const std::string& source)
{
    // The code is read before SystemMessageText makes its own system call.
    int32_t code = sys::getLastError();
    return record(code, source, SystemMessageText(code));
}

// code is the error the failed call left, taken right after it: events that
// ran since may have made other calls.
int32_t RecordCommErrorWithFlags(const std::string& source, const PortEntry& entry, int32_t code)
{
    record(code, source, SystemMessageText(code));
    uint32_t flags = 0;
    sys::CommStatus status;
    // On a closed slot, or when the call fails, the flags are 0; flags 8 give "  COMM Error Flags
    // = 8" appended to the message.
    if (!sys::clearCommError(handleOf(entry), flags, status)) flags = 0;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", flags);
    lastCommError.Message += "  COMM Error Flags = ";
    lastCommError.Message += hex;
    return code;
}

// Records the fault being handled under the routine's name; returns its number.
int32_t RecordFault(const char* routine)
{
    try {
        // Rethrows the exception being handled, so this must be called only inside a catch block.
        throw;
    } catch (const CommFault& fault) {
        return record(fault.code, routine, fault.what());
    } catch (const std::bad_alloc&) {
        return record(sys::kErrorOutOfMemory, routine, SystemMessageText(sys::kErrorOutOfMemory));
    } catch (const std::exception& fault) {
        // Any other exception is recorded as an invalid parameter, with its own text.
        return record(sys::kErrorInvalidParameter, routine, fault.what());
    } catch (...) {
        return record(sys::kErrorInvalidParameter, routine, "Unexpected fault.");
    }
}

// Steps 7 and 8 of GetCommState, BuildCommDCB and SetCommState, for CommOpen
// and CommSet: sources are "<routine> (<call>)".
int32_t applyMode(PortEntry& entry, const std::string& mode, const std::string& routine)
{
    // The settings are read fresh into entry.Dcb first, so the mode text changes only what it
    // names; a refused text leaves Dcb as just read.
    if (!sys::getCommState(handleOf(entry), entry.Dcb)) return RecordCommError(routine + " (GetCommState)");
    if (!sys::buildCommDcb(mode, entry.Dcb)) return RecordCommError(routine + " (BuildCommDCB)");
    if (!sys::setCommState(handleOf(entry), entry.Dcb)) return RecordCommError(routine + " (SetCommState)");
    return 0;
}

}  // namespace

int32_t CommOpen(int16_t slot, const std::string& path, const std::string& mode)
{
    try {
        PortEntry& entry = entryOf(slot);
        // -1 is no system number; the port already open in the slot is left untouched.
        if (entry.IsOpen) return record(-1, "CommOpen", "Port in use.");
        entry.Handle = sys::createFile(path);
        if (entry.Handle == sys::kInvalidHandle) return RecordCommError("CommOpen (CreateFile)");
        // -1 marks the slot open for handleOf and CommClose.
        entry.IsOpen = -1;
        // From here a failure leaves the port open, for CommClose to close.
        if (!sys::setupComm(entry.Handle, kQueueSize, kQueueSize)) return RecordCommError("CommOpen (SetupComm)");
        if (!sys::purgeComm(entry.Handle, kPurgeAll)) return RecordCommError("CommOpen (PurgeComm)");
        if (!sys::setCommTimeouts(entry.Handle, kPortTimeouts)) return RecordCommError("CommOpen (SetCommTimeouts)");
        return applyMode(entry, mode, "CommOpen");
    } catch (...) {
        return RecordFault("CommOpen");
    }
}

int32_t CommSet(int16_t slot, const std::string& mode)
{
    try {
        // On a closed slot handleOf gives the invalid handle, so GetCommState fails and is
        // recorded.
        return applyMode(entryOf(slot), mode, "CommSet");
    } catch (...) {
        return RecordFault("CommSet");
    }
}

int32_t CommClose(int16_t slot)
{
    try {
        PortEntry& entry = entryOf(slot);
        if (entry.IsOpen) {
            // When CloseHandle fails, IsOpen stays -1, so a later CommClose tries again.
            if (!sys::closeHandle(entry.Handle)) return RecordCommError("CommClose (CloseHandle)");
            entry.IsOpen = 0;
        }
        // A slot that is not open returns 0 with nothing recorded, so closing twice returns 0 both
        // times.
        return 0;
    } catch (...) {
        return RecordFault("CommClose");
    }
}

int32_t CommFlush(int16_t slot)
{
    try {
        if (!sys::purgeComm(handleOf(entryOf(slot)), kPurgeAll)) return RecordCommError("CommFlush (PurgeComm)");
        return 0;
    } catch (...) {
        return RecordFault("CommFlush");
    }
}

int32_t CommRead(int16_t slot, std::string& text, int32_t requested)
{
    try {
        // Cleared first, so every failure returns with empty text.
        text.clear();
        uint32_t countRead = 0;
        pump->yield();
        const PortEntry& entry = entryOf(slot);
        const sys::Handle port = handleOf(entry);

        uint32_t errorFlags = 0;
        sys::CommStatus status;
        if (!sys::clearCommError(port, errorFlags, status)) {
            RecordCommError("CommRead (ClearCommError)");
            // Failures here return -1, not the error code; the code is kept in LastCommError.
            return -1;
        }
        const uint32_t waiting = status.inQueue;
        uint32_t count = 0;
        // With 5 bytes waiting, requested 20 gives 20 and requested 3 gives 5; requested 0 or less
        // gives the waiting count, and nothing waiting gives 0 whatever is requested.
        if (waiting > 0) count = requested > 0 && static_cast<uint32_t>(requested) > waiting ? requested : waiting;
        if (count == 0) return 0;
        // The buffer holds 1024 bytes: a larger count reads 1024 and leaves the
        // rest waiting for the next call, so nothing is lost or overrun.
        if (count > kReadBufferSize) count = kReadBufferSize;

        char buffer[kReadBufferSize];
        if (!sys::readFile(port, buffer, count, countRead)) {
            // Taken at once, since RecordCommErrorWithFlags makes other system calls.
            const int32_t error = sys::getLastError();
            if (error != sys::kErrorIoPending) {
                RecordCommErrorWithFlags("CommRead (ReadFile)", entry, error);
                return -1;
            }
            // getOverlappedResult waits for the operation; the loop goes on only while it reports
            // it incomplete, and any other error ends the read with -1.
            while (!sys::getOverlappedResult(port, countRead)) {
                const int32_t waitError = sys::getLastError();
                if (waitError != sys::kErrorIoIncomplete) {
                    RecordCommErrorWithFlags("CommRead (GetOverlappedResult)", entry, waitError);
                    return -1;
                }
            }
        }
        // countRead may be less than count when the timeout ends the read first.
        text.assign(buffer, countRead);
        return static_cast<int32_t>(countRead);
    } catch (...) {
        RecordFault("CommRead");
        return -1;
    }
}

int32_t CommWrite(int16_t slot, const std::string& text)
{
    // Declared outside the try so that the catch can still return what was written.
    uint32_t countWritten = 0;
    try {
        const PortEntry& entry = entryOf(slot);
        const sys::Handle port = handleOf(entry);
        const uint32_t n = static_cast<uint32_t>(text.size());

        bool written = sys::writeFile(port, text.data(), n, countWritten);
        // Taken before the yield, since events run by the pump may make other system calls.
        const int32_t error = written ? 0 : sys::getLastError();
        pump->yield();
        // A failed write that left no error code returns its count as written, with nothing
        // recorded.
        if (!written && error == 0) return static_cast<int32_t>(countWritten);
        if (!written && error == sys::kErrorIoPending) {
            while (!sys::getOverlappedResult(port, countWritten)) {
                const int32_t waitError = sys::getLastError();
                if (waitError != sys::kErrorIoIncomplete) {
                    RecordCommErrorWithFlags("CommWrite (GetOverlappedResult)", entry, waitError);
                    // After a failed wait the count written so far is returned, not -1.
                    return static_cast<int32_t>(countWritten);
                }
            }
            // A finished pending write goes on to the yields like a direct one.
            written = true;
        }
        if (!written) {
            RecordCommErrorWithFlags("CommWrite (WriteFile)", entry, error);
            return -1;
        }
        for (int i = 0; i < kYieldsAfterWrite; ++i) pump->yield();
        return static_cast<int32_t>(countWritten);
    } catch (...) {
        RecordFault("CommWrite");
        // The count written before the fault, 0 when it came before writeFile.
        return static_cast<int32_t>(countWritten);
    }
}

int32_t CommReadCD(int16_t slot, uint32_t mask, int16_t& state)
{
    try {
        uint32_t status = 0;
        if (!sys::getCommModemStatus(handleOf(entryOf(slot)), status)) {
            return RecordCommError("CommReadCD (GetCommModemStatus)");
        }
        // With mask kModemRlsdOn (0x80), status 0x90 gives -1 and 0x30 gives 0; a mask of 0 always
        // gives 0.
        state = (status & mask) != 0 ? -1 : 0;
        return 0;
    } catch (...) {
        return RecordFault("CommReadCD");
    }
}

int32_t CommSetLine(int16_t slot, int16_t line, int16_t state)
{
    try {
        const PortEntry& entry = entryOf(slot);
        uint32_t function = 0;  // refused by the system: another line ends in a recorded failure
        switch (line) {
            case kLineBreak:
                // Any non-zero state sets the line, 1 and -1 alike.
                function = state ? sys::kSetBreak : sys::kClrBreak;
                break;
            case kLineDtr:
                function = state ? sys::kSetDtr : sys::kClrDtr;
                break;
            case kLineRts:
                function = state ? sys::kSetRts : sys::kClrRts;
                break;
            default:
                break;
        }
        if (!sys::escapeCommFunction(handleOf(entry), function)) {
            return RecordCommError("CommSetLine (EscapeCommFunction)");
        }
        return 0;
    } catch (...) {
        return RecordFault("CommSetLine");
    }
}

int32_t CommErrorText(std::string& text)
{
    // Code 2 from "CommOpen (CreateFile)" with message "abc" gives "Error (2): CommOpen
    // (CreateFile) - abc".
    text =
        "Error (" + std::to_string(lastCommError.Code) + "): " + lastCommError.Source + " - " + lastCommError.Message;
    return lastCommError.Code;
}

const std::array<PortEntry, kPortSlots + 1>& PortTable()
{
    return portTable;
}

const CommError& LastCommError()
{
    return lastCommError;
}

std::string SystemMessageText(int32_t code)
{
    char buffer[256] = {};
    // 255 of the 256 zeroed bytes are offered, so a zero always ends the text.
    sys::formatMessage(code, buffer, 255);
    std::string text(buffer, std::find(buffer, buffer + sizeof buffer, '\0'));
    // Only spaces go: the line end a system message may carry stays.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    // "  abc  " becomes "abc"; text of spaces only returns "".
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void SetEventPump(EventPump* newPump)
{
    // nullptr puts the do-nothing pump back.
    pump = newPump ? newPump : &noEvents;
}

}  // namespace ferovia::modCOMM
