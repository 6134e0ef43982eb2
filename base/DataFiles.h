#pragma once
// The names of the files and folders the program shares with its user, once:
// every module takes them from here. Data files lie in the working folder
// (the layout's folder), workbooks and the manual in the program's folder.
#include <cstdint>
#include <filesystem>
#include <string>

namespace ferovia {

// Settings: the station and feedback kinds, then the COM numbers of the
// command station and of the recording window.
inline constexpr const char* kConfigFile = "config.txt";
inline constexpr const char* kStationPortFile = "portcomarduino.txt";
inline constexpr const char* kRecordingPortFile = "portcomb.txt";

// Itineraries: the catalog of names, the selection to run and its saved copy.
inline constexpr const char* kCatalogFile = "liste.txt";
inline constexpr const char* kSelectionListFile = "f1.txt";
inline constexpr const char* kSavedSelectionFile = "iti.txt";

// "trajet01.txt" ... "trajet10.txt" for 1 to 10.
std::string itineraryFileName(int number);

// Routes lie in this folder as "<name>.txt" (the run's loader refuses a name
// that would leave it), the sounds of the steps in their own as "<n>.wav".
inline constexpr const char* kRouteFolder = "temp";
inline constexpr const char* kRouteFileExtension = ".txt";
inline constexpr const char* kSoundFolder = "sound";
// "sound/<n>.wav".
std::filesystem::path soundFilePath(int soundNumber);
// The alarm of a train that waits too long, in the working folder itself.
inline constexpr const char* kAlarmSound = "alarm.wav";

// The recording log, and the route steps built from it.
inline constexpr const char* kRecordingLogFile = "temp.txt";
inline constexpr const char* kDraftRouteFile = "trajettemp1.txt";

// In the program's folder: the layout workbook, the manual, the route
// workbooks.
inline constexpr const char* kLayoutWorkbook = "dessin_réseau.xls";
inline constexpr const char* kManualPage = "aide.html";
// "trajet 20.xls" for 20 (the space stands where a minus sign would), "trajet-3.xls" for -3.
std::string routeWorkbookName(int16_t workbookNumber);

}  // namespace ferovia
