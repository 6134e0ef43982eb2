#pragma once
// The hardware choices kept between two uses of the program, in three small
// files of the working directory: "config.txt" (station and feedback kinds),
// "portcomarduino.txt" (COM number of the command station) and "portcomb.txt"
// (COM number of the recording window). Nothing is cached: every operation
// reads the file again, and every change is written back at once, replacing
// the file atomically, under the layout lock (base/LayoutLock.h, whose
// refusal each writer may throw).
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/DataFiles.h"
#include "link/HardwareKinds.h"

namespace ferovia {

struct InterfaceSettings {
    ferovia::StationKind StationKind = ferovia::StationKind::aucune;
    ferovia::FeedbackKind FeedbackKind{0};

    bool operator==(const InterfaceSettings&) const = default;
};

// A missing config.txt reads as station 0 and feedback 0 (the first menu
// choice then creates it). A file that does not hold two integers throws a
// UserError and is left as it is.
InterfaceSettings ReadInterfaceSettings();
void WriteInterfaceSettings(const InterfaceSettings& settings);

// A menu choice: reads config.txt, replaces one kind, writes it back. Returns
// what was written.
InterfaceSettings chooseStationKind(StationKind kind);
InterfaceSettings chooseFeedbackKind(FeedbackKind kind);

// The COM number kept in portcomarduino.txt / portcomb.txt; nothing when the
// file is missing or empty. Throws UserError naming the file when it does not
// hold a 16-bit integer.
std::optional<int16_t> readStationPortNumber();
void writeStationPortNumber(int16_t comNumber);
std::optional<int16_t> readRecordingPortNumber();
void writeRecordingPortNumber(int16_t comNumber);

}  // namespace ferovia
