#include "record/RouteBuilder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/TextRecord.h"
#include "record/HandsetRecorder.h"

namespace ferovia {

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int kLongestTimedStep = 99;

struct LogRecord {
    std::array<int16_t, 12> state{};  // Address, Direction, Speed, F0 ... F8
    int32_t time = 0;
    int16_t waitMarker = 0;
    int16_t accessoryNumber = 0;
    int16_t accessoryPosition = 0;
};

// Records 1 to n at indexes 1 to n; index 0 holds zeros.
std::vector<LogRecord> readLog(std::string_view text)
{
    TextRecordReader in(std::string(text), kRecordingLogFile);
    if (in.atEnd()) {
        throw UserError(std::string("Le journal « ") + kRecordingLogFile +
                        " » est vide : enregistrez d'abord un trajet.");
    }
    std::vector<LogRecord> records(1);
    do {
        if (static_cast<int>(records.size()) > kMaxLogRecords) {
            throw UserError(std::string("Le journal « ") + kRecordingLogFile + " » compte plus de " +
                            std::to_string(kMaxLogRecords) + " enregistrements : un trajet en garde " +
                            std::to_string(kMaxLogRecords) + " au plus.");
        }
        LogRecord r;
        for (int16_t& field : r.state) field = in.readInt16();
        r.time = in.readInt32();
        r.waitMarker = in.readInt16();
        r.accessoryNumber = in.readInt16();
        r.accessoryPosition = in.readInt16();
        records.push_back(r);
    } while (!in.atEnd());
    return records;
}

// The time between records i and i + 1 as a step duration. A time earlier
// than the one before is a passage through midnight when the day's 86400 s
// then give a step that fits; otherwise the clock was set back, and the
// negative duration drops the record.
int16_t secondsBetween(const std::vector<LogRecord>& log, int i)
{
    int64_t seconds = static_cast<int64_t>(log[i + 1].time) - log[i].time;
    if (seconds < 0) {
        const int64_t pastMidnight = seconds + kSecondsPerDay;
        if (pastMidnight >= 0 && pastMidnight <= INT16_MAX) return static_cast<int16_t>(pastMidnight);
        return static_cast<int16_t>(std::max<int64_t>(seconds, INT16_MIN));
    }
    if (seconds > INT16_MAX) {
        throw UserError(std::string("Journal « ") + kRecordingLogFile + " » : les enregistrements " +
                        std::to_string(i) + " (" + std::to_string(log[i].time) + " s) et " + std::to_string(i + 1) +
                        " (" + std::to_string(log[i + 1].time) + " s) sont trop éloignés : une étape dure " +
                        std::to_string(INT16_MAX) + " s au plus.");
    }
    return static_cast<int16_t>(seconds);
}

// The DraftRoute step of a log record: its state, its accessory, no sound.
void writeStep(TextRecordWriter& out, const LogRecord& record, int16_t duration)
{
    RouteStep step;
    step.Address = record.state[0];
    step.Direction = record.state[1];
    step.Speed = record.state[2];
    std::copy(record.state.begin() + 3, record.state.end(), step.F.begin());
    step.DurationCode = duration;
    step.AccessoryNumber = record.accessoryNumber;
    step.AccessoryPosition = record.accessoryPosition;
    writeRouteStep(out, step);
}

}  // namespace

std::string draftRouteFromLog(std::string_view logText)
{
    const std::vector<LogRecord> log = readLog(logText);
    const int n = static_cast<int>(log.size()) - 1;

    // StepDuration(i): how step i ends, from record i + 1. A negative wait
    // marker leaves 0, and the record is dropped.
    std::vector<int16_t> duration(n + 2, 0);
    std::vector<bool> fromMarker(n + 2, false);
    for (int i = 1; i <= n - 1; ++i) {
        const int16_t marker = log[i + 1].waitMarker;
        if (marker == 0) {
            duration[i] = secondsBetween(log, i);
        } else if (marker > 0) {
            duration[i] = marker;
            fromMarker[i] = true;
        }
    }

    TextRecordWriter out;
    for (int i = 1; i <= n - 1; ++i) {
        // Of two detector waits in a row, the second is dropped.
        if (fromMarker[i - 1] && fromMarker[i] && duration[i - 1] > 100 && duration[i] > 100) ++i;
        if (fromMarker[i]) {
            writeStep(out, log[i], duration[i]);
            continue;
        }
        // A step of 100 s or more would read as "back to step 1" or as a detector
        // wait: a long stop becomes identical steps of at most 99 s. The run sends
        // only changes, so the train stands as recorded. These steps may take the
        // route past the 100 steps the route loader accepts; it then refuses it.
        for (int left = duration[i]; left > 0; left -= kLongestTimedStep) {
            writeStep(out, log[i], static_cast<int16_t>(std::min(left, kLongestTimedStep)));
        }
    }

    for (int k = 0; k < 2; ++k) writeRouteStep(out, routeStopStep(log[n].state[0]));
    return out.text();
}

void BuildRoute(Captions& captions)
{
    captions.setCaption("Label28", "création du trajet");
    // Not while a recording writes the log, nor beside another writer.
    const LayoutLock lock;
    std::error_code ec;
    if (!std::filesystem::exists(kRecordingLogFile, ec)) {
        throw UserError("Le journal " + notFoundText(kRecordingLogFile) + " : enregistrez d'abord un trajet.");
    }
    const std::string text = readDataFile(kRecordingLogFile, kMaxDataFileBytes);
    const std::string draft = draftRouteFromLog(text);
    writeFileAtomically(kDraftRouteFile, draft);
    captions.setCaption("Label28", "fin de la création du trajet");
    // One step a line.
    const auto steps = std::count(draft.begin(), draft.end(), '\n');
    if (steps > kMaxRouteSteps) {
        captions.setCaption("Label28",
                            frenchSpacing("attention : le trajet créé compte " + std::to_string(steps) +
                                          " séquences ; un trajet en garde " + std::to_string(kMaxRouteSteps) +
                                          " au plus, les séquences " + std::to_string(kMaxRouteSteps + 1) + " à " +
                                          std::to_string(steps) + " n'y tiendront pas"));
    }
}

}  // namespace ferovia
