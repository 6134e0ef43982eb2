#pragma once
// The layout folders of the windowed program. A layout folder holds every file
// of one layout (data files, temp/, sound/, route workbooks, dessin_réseau.xls,
// its plan); the program works in it as its current folder. The windows
// remember the layouts opened, most recent first, in the file "reseaux.txt"
// of the user's settings folder (base/StateFolder.h), one absolute path per
// line, UTF-8. The windows opened with -C DIR remember DIR; a command run
// with -C DIR does not touch the list.
//
// Every function that fails throws UserError in French, naming the folder and
// the cause, and leaves the layouts and the list as they were.
#include <filesystem>
#include <string>
#include <vector>

namespace ferovia {

inline constexpr const char* kRememberedLayoutsFile = "reseaux.txt";
// How many layouts the list keeps.
inline constexpr std::size_t kRememberedLayoutsMax = 8;

// The layouts remembered that are still folders, most recent first. A list
// that is missing or cannot be read gives none: the first start's choice is
// then offered again, nothing is lost.
std::vector<std::filesystem::path> rememberedLayouts();

// Puts folder (made absolute) first in the list, once, and drops the oldest
// past kRememberedLayoutsMax. Creates the settings folder when missing.
void rememberLayout(const std::filesystem::path& folder);

// Makes folder the current folder: the files of the layout are then read and
// written there.
void enterLayout(const std::filesystem::path& folder);

// A new layout: folder must not exist yet, or be an empty folder. The empty
// layout has its folders temp/ and sound/; the one made from the demo is a
// copy of the demo shipped with the program (findProgramFolder), less the lock
// and temporaries a run may have left there. A copy that fails halfway
// leaves no folder of that name: the copy is made under a temporary name in
// the same parent folder, then renamed.
void createEmptyLayout(const std::filesystem::path& folder);
void createLayoutFromDemo(const std::filesystem::path& folder);

// True when folder holds at least one of the files a layout keeps (liste.txt,
// f1.txt, config.txt, portcomarduino.txt, a trajetNN.txt, temp/): opening a
// folder that holds none would scatter a layout's files among others.
bool looksLikeLayout(const std::filesystem::path& folder);

// The name shown for a layout: its folder's name.
std::string layoutName(const std::filesystem::path& folder);

}  // namespace ferovia
