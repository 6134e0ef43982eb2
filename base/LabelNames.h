#pragma once
// The labels of the windows that the run and the station codes write, named
// once: the main window builds its labels from these names and the writers
// take them from here, so that a mistyped name does not compile. Tables are
// indexed from 1 (trains 1 to 4, detectors 1 to 8); entry 0 is blank.
#include <array>
#include <string_view>

namespace ferovia {

namespace mainLabels {

// The itinerary being run ("itinéraire N° 3") and the end of each.
inline constexpr std::string_view kRunProgress = "Label4";
// The last code read from the station.
inline constexpr std::string_view kStationCode = "Label17";
// The alarm of a train that waits too long.
inline constexpr std::string_view kAlarm = "Label66";
// The number and position of the last accessory request, beside "aiguilles".
inline constexpr std::string_view kAccessoryNumber = "Label21";
inline constexpr std::string_view kAccessoryPosition = "Label64";

// One column of the train panel: the state of a train slot's current step.
struct TrainLabels {
    std::string_view stepIndex;  // "N° séquence DCC"
    std::string_view direction;  // "sens de marche"
    std::string_view address;    // " adresse"
    std::string_view speed;      // "vitesse"
    std::string_view duration;   // "durée de la séquence"
    std::string_view elapsed;    // "temps écoulé"
};
inline constexpr std::array<TrainLabels, 5> kTrains = {{
    {},
    {"Label5", "Label22", "Label10", "Label13", "Label11", "Label75"},
    {"Label23", "Label24", "Label26", "Label27", "Label14", "Label105"},
    {"Label28", "Label29", "Label30", "Label31", "Label15", "Label106"},
    {"Label32", "Label33", "Label34", "Label35", "Label38", "Label107"},
}};

// The SPROG's accessory packet line shows in train 1's step duration.
inline constexpr std::string_view kSprogLine = kTrains[1].duration;

// The states of detectors 1 to 8 that the station reports.
inline constexpr std::array<std::string_view, 9> kDetectors = {
    "", "Label49", "Label50", "Label51", "Label52", "Label53", "Label54", "Label18", "Label36",
};

}  // namespace mainLabels

// The recording window's labels that the Lenz accessory sender writes.
namespace recordingLabels {

inline constexpr std::string_view kLenzAccessoryNumber = "Label38";    // beside "numag"
inline constexpr std::string_view kLenzAccessoryPosition = "Label39";  // beside "posag"

}  // namespace recordingLabels

}  // namespace ferovia
