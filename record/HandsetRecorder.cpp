#include "record/HandsetRecorder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "base/AppendedFile.h"
#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/FileSync.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/RegularFile.h"
#include "base/StationLineGuard.h"
#include "base/SystemErrors.h"
#include "base/TextRecord.h"
#include "link/ArduinoStation.h"
#include "record/RouteBuilder.h"

namespace ferovia {

namespace {

constexpr double kSettleSeconds = 2.0;
// Between passes the recorder sleeps until a byte or a window event comes, at
// most this long; a pass that took a byte is followed at once.
constexpr double kPassIdle = 0.02;

// temp.txt, replaced when it opens. Every line appended is written to the
// file at once, so a crash of the program loses nothing; the disk flush,
// which may take milliseconds, is asked at most once a second and made once
// more when the file closes.
class RecordingLogFile {
public:
    RecordingLogFile(const char* name, FileSync& sync) : name_(name), file_(open(name)), sync_(sync) {}
    ~RecordingLogFile()
    {
        if (file_.descriptor() >= 0) sync_.syncNow(file_.descriptor());
    }
    RecordingLogFile(const RecordingLogFile&) = delete;
    RecordingLogFile& operator=(const RecordingLogFile&) = delete;

    // One record; none past the most a route can be built from.
    void append(std::string_view text)
    {
        if (full()) return;
        ++records_;
        try {
            file_.append(text);
        } catch (const AppendedFile::Failure& failure) {
            throw stopped(name_, failure.step, failure.error);
        }
        unflushed_ = true;
    }

    int records() const { return records_; }
    bool full() const { return records_ >= kMaxLogRecords; }

    // Asks for the flush of what was appended when the last was asked a
    // second or more ago.
    void flushIfDue(double now)
    {
        if (!unflushed_ || now < lastFlush_ + kFlushInterval) return;
        unflushed_ = false;
        lastFlush_ = now;
        if (int error = sync_.syncSoon(file_.descriptor())) throw stopped(name_, "écriture", error);
    }

    void close()
    {
        if (file_.descriptor() < 0) return;
        const int error = sync_.syncNow(file_.descriptor());
        file_.close();
        if (error) throw stopped(name_, "écriture", error);
    }

private:
    static constexpr double kFlushInterval = 1.0;

    static AppendedFile open(const std::string& name)
    {
        // Only a regular file is emptied and written: a FIFO or a device of
        // its name would hold the recording, or take its records.
        std::error_code ec;
        if (const FileKind kind = fileKind(name, ec); kind != FileKind::missing && kind != FileKind::regular && !ec) {
            throw stopped(name, "ouverture", notAFileWords(kind));
        }
        try {
            return AppendedFile(name);
        } catch (const AppendedFile::Failure& failure) {
            throw stopped(name, failure.step, failure.error);
        }
    }

    static UserError stopped(const std::string& name, const std::string& what, int error)
    {
        return stopped(name, what, systemErrorText(error));
    }
    static UserError stopped(const std::string& name, const std::string& what, const std::string& why)
    {
        return UserError("Le journal d'enregistrement « " + name + " » ne peut pas être écrit (" + what + " : " + why +
                         ") : l'enregistrement s'arrête, le port est fermé.");
    }

    std::string name_;
    AppendedFile file_;
    FileSync& sync_;
    bool unflushed_ = false;
    int records_ = 0;
    double lastFlush_ = -std::numeric_limits<double>::infinity();
};

// The handset as the recorder sees it, from the start values of a recording.
struct RecorderState {
    int16_t Address = 3;
    bool addressLatched = false;  // only the first address code counts
    int16_t Direction = 1;
    int16_t Speed = 0;
    std::array<int16_t, 9> F{};  // F0 ... F8
    int16_t AccessoryNumber = 0;
    int16_t AccessoryPosition = 0;
    int16_t Selector = 50;
    int16_t LastSelector = 50;
    std::array<int16_t, 5> d{};  // detectors 1 to 4 (index 0 unused)
    std::array<int16_t, 5> p{};  // their previous states
    int16_t WaitMarker = 0;      // 0 until a detector first turns 1: then written as an empty field
    int lastDriveSum = 0;
    int lastGroup1Sum = 0;
    int lastGroup2Sum = 0;
};

// The handset's codes change the state; detector reports are taken by the
// record checks.
void applyHandsetCode(RecorderState& s, int c)
{
    const std::optional<HandsetCode> code = decodeHandsetCode(c);
    if (!code) return;
    const auto value = static_cast<int16_t>(code->value);
    switch (code->kind) {
        case HandsetCode::Kind::Direction:
            s.Direction = value;
            break;
        case HandsetCode::Kind::Address:
            if (!s.addressLatched) {
                s.Address = value;
                s.addressLatched = true;
            }
            break;
        case HandsetCode::Kind::Speed:
            s.Speed = value;
            break;
        case HandsetCode::Kind::Accessory:
            s.AccessoryNumber = value;
            s.AccessoryPosition = static_cast<int16_t>(code->state);
            break;
        case HandsetCode::Kind::Function:
            s.F[code->value] = static_cast<int16_t>(code->state);
            break;
        case HandsetCode::Kind::Selector:
            s.Selector = value;
            break;
    }
}

// Fields 1 to 13 of a record: the handset state and the time.
TextRecordWriter stateFields(const RecorderState& s, int32_t time)
{
    TextRecordWriter w;
    w.integer(s.Address).integer(s.Direction).integer(s.Speed);
    for (int16_t f : s.F) w.integer(f);
    w.integer(time);
    return w;
}

std::string changeRecord(const RecorderState& s, int32_t time)
{
    return stateFields(s, time).integer(0).integer(s.AccessoryNumber).integer(s.AccessoryPosition).endRecord().text();
}

std::string selectorRecord(const RecorderState& s, int32_t time)
{
    return stateFields(s, time).integer(0).integer(s.Selector).integer(0).endRecord().text();
}

std::string detectorRecord(const RecorderState& s, int32_t time)
{
    TextRecordWriter w = stateFields(s, time);
    if (s.WaitMarker == 0) {
        w.empty();
    } else {
        w.integer(s.WaitMarker);
    }
    return w.integer(0).integer(0).endRecord().text();
}

// The record checks after one decoded byte, in their order; each may append
// one record to the log.
void recordChecks(RecorderState& s, int c, int32_t time, RecordingLogFile& log, RecordingEnvironment& env)
{
    Captions& captions = env.captions;
    auto show = [&captions](const char* label, int value) { captions.setCaption(label, std::to_string(value)); };

    if (s.Selector != s.LastSelector) log.append(selectorRecord(s, time));

    const int drive = s.Address + s.Direction + s.Speed;
    if (drive != s.lastDriveSum) {
        log.append(changeRecord(s, time));
        s.lastDriveSum = drive;
        show("Label43", s.Address);
        show("Label16", s.Direction);
        show("Label17", s.Speed);
    }
    const int group1 = s.Address + s.F[0] + s.F[1] + s.F[2] + s.F[3] + s.F[4];
    if (group1 != s.lastGroup1Sum) {
        log.append(changeRecord(s, time));
        s.lastGroup1Sum = group1;
        show("Label18", functionGroup1Value(s.F[0], s.F[1], s.F[2], s.F[3], s.F[4]));
    }
    const int group2 = s.Address + s.F[5] + s.F[6] + s.F[7] + s.F[8];
    if (group2 != s.lastGroup2Sum) {
        log.append(changeRecord(s, time));
        s.lastGroup2Sum = group2;
        show("Label19", functionGroup2Value(s.F[5], s.F[6], s.F[7], s.F[8]));
    }

    const DetectorGroup report = splitDetectorReport(c);
    if (report.firstDetector == 1) {
        static const char* const kLabels[4] = {"Label22", "Label23", "Label24", "Label25"};
        for (int k = 1; k <= 4; ++k) {
            s.d[k] = report.states[k - 1];
            show(kLabels[k - 1], s.d[k]);
        }
        for (int k = 1; k <= 4; ++k) {
            if (s.d[k] == s.p[k]) continue;
            if (s.d[k] == 1) s.WaitMarker = static_cast<int16_t>(100 + k);
            s.p[k] = s.d[k];
        }
        // One record for every report, whether or not a detector changed.
        log.append(detectorRecord(s, time));
        env.pump.yield();
    } else if (report.firstDetector == 5) {
        static const char* const kLabels[4] = {"Label26", "Label27", "Label35", "Label36"};
        for (int k = 0; k < 4; ++k) show(kLabels[k], report.states[k]);
    }

    s.LastSelector = s.Selector;
}

}  // namespace

void HandsetRecord(int16_t portNumber, RecordingEnvironment& env)
{
    StationLineGuard guard(LineUse::handsetRecording);
    // temp.txt is written until the end: no other writer meanwhile.
    const LayoutLock lock;
    // A press of ESC made before the recording started stops nothing.
    env.escape.pressedSinceLastQuery();
    env.captions.setCaption("Label28", "ouverture des port com ");
    std::unique_ptr<StationPort> port = env.openPort(portNumber);
    waitWatchingLine(*port, env.clock, env.pump, env.clock.now() + kSettleSeconds, true);

    // Declared after the port: on the way out the log closes first, then the port.
    std::optional<BackgroundFileSync> diskSync;
    FileSync& sync = env.logSync ? *env.logSync : diskSync.emplace();
    RecordingLogFile log(kRecordingLogFile, sync);
    env.captions.setCaption("Label28", "enregistrement du trajet");

    RecorderState state;
    bool warned = false;
    while (true) {
        env.pump.yield();
        std::vector<uint8_t> bytes = port->readAll();
        env.captions.setCaption("Label3", std::to_string(bytes.size()));
        env.pump.yield();
        if (!bytes.empty()) {
            // Bytes that came together in one poll are lost but the first.
            const int code = bytes.front();
            env.captions.setCaption("Label4", std::to_string(code));
            env.pump.yield();
            const auto time = static_cast<int32_t>(std::floor(env.clock.timeOfDay()));
            applyHandsetCode(state, code);
            recordChecks(state, code, time, log, env);
            if (!warned && log.records() >= kLogRecordsWarning) {
                warned = true;
                env.captions.setCaption("Label28",
                                        frenchSpacing("attention : " + std::to_string(kLogRecordsWarning) +
                                                      " enregistrements, l'enregistrement s'arrêtera de lui-même à " +
                                                      std::to_string(kMaxLogRecords)));
            }
            if (log.full()) break;
        }
        log.flushIfDue(env.clock.now());
        if (env.escape.pressedSinceLastQuery()) break;
        if (bytes.empty()) env.pump.idle(kPassIdle);
    }

    const bool full = log.full();
    log.close();
    port.reset();
    env.captions.setCaption("Label28",
                            full ? frenchSpacing("fin de l'enregistrement : " + std::to_string(kMaxLogRecords) +
                                                 " enregistrements, le plus que « Création du trajet » accepte")
                                 : std::string("fin de l'enregistrement"));
}

void WriteTempOne()
{
    const LayoutLock lock;
    writeFileAtomically(kRecordingLogFile, TextRecordWriter().integer(1).endRecord().text());
}
void WriteTempTwo()
{
    const LayoutLock lock;
    writeFileAtomically(kRecordingLogFile, TextRecordWriter().integer(2).endRecord().text());
}

}  // namespace ferovia
