#pragma once
// "Enregistrement avec smartphone Bluetooth": records a route while the user
// drives a train from the smartphone handset. The station passes the handset's
// codes and its detector reports on the recording port; every change that
// matters becomes a record of the RecordingLog "temp.txt", time-stamped with
// the whole seconds of the day. Nothing is sent to the station.
#include <cstdint>

#include "base/Captions.h"
#include "base/Clock.h"
#include "base/DataFiles.h"
#include "base/EscapeKey.h"
#include "base/FileSync.h"
#include "base/StationPort.h"

namespace ferovia {

struct RecordingEnvironment {
    Clock& clock;
    EventPump& pump;
    Captions& captions;  // Label28, Label3, Label4 and the live values of the recording window
    EscapeKey& escape;
    StationPortOpener openPort;
    // How temp.txt reaches the disk; when not given, fdatasync on a thread of
    // its own for this recording.
    FileSync* logSync = nullptr;
};

// The most records a recording writes: what the route builder takes
// (kMaxLogRecords). Label28 warns when the log reaches kLogRecordsWarning; at
// the most, the recording ends by itself and says so.
inline constexpr int kLogRecordsWarning = 900;

// Opens COM portNumber, lets the station settle 2 s (events running),
// replaces temp.txt and records until ESC or the most records; the port is
// then closed. Every
// record is written to temp.txt before the next byte is read, so a crash of
// the program or a pulled cable loses nothing recorded. The flush to the disk
// never holds the polling loop: it is asked at most once a second, after
// records were written, and made once more when the recording ends.
//
// Holds the station line (StationLineGuard) and the layout lock
// (base/LayoutLock.h) meanwhile, both taken before the port opens. Throws
// UserError, with the port closed, when a recording or an itinerary run is
// already going on, when another writer holds the layout folder,
// when the port cannot be opened (temp.txt is then left as it was), when
// temp.txt cannot be written, or when the line dies (StationPort: seen
// within kLineLookSeconds during the settle, at the next pass after it).
void HandsetRecord(int16_t portNumber, RecordingEnvironment& env);

// Replace the content of temp.txt with the one line 1, or 2. No control of
// the windows calls them.
void WriteTempOne();
void WriteTempTwo();

}  // namespace ferovia
