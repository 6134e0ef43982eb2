#pragma once
// The user's choice of itineraries: the catalog "liste.txt" (names offered,
// the k-th naming itinerary k), the selection "f1.txt" (numbers to run, in
// order) and the saved copy "iti.txt". The main window's buttons call these;
// each throws a UserError naming the file when it cannot do its work, and then
// leaves every file as it was. Each writes under the layout lock
// (base/LayoutLock.h), from its reading of f1.txt on.
#include <cstdint>
#include <string>
#include <vector>

#include "base/DataFiles.h"
#include "run/ItineraryFiles.h"  // the catalog's reader

namespace ferovia {

constexpr int kMaxSavedEntries = 50;        // copied by a save
constexpr int kMaxShownSavedEntries = 100;  // shown from iti.txt

// Empties f1.txt: a new selection.
void startNewSelection();

// Adds one line to f1.txt, keeping the lines already there (creates the file
// when it is missing). Refused when the selection already holds the 100
// numbers a run can read.
void appendToSelection(int16_t itineraryNumber);

// Copies the numbers of f1.txt into iti.txt, in order; returns them. Throws
// UserError asking for a choice when f1.txt is missing or names nothing, and
// when it holds more than iti.txt may keep; iti.txt is then left as it was.
std::vector<int16_t> saveSelection();

// The numbers of f1.txt as a run takes them, in order: none when the file is
// missing or holds no record (no itinerary chosen yet). Throws UserError
// naming the file when it cannot be read or is faulty.
std::vector<int16_t> selectionToRun();

// The numbers of iti.txt, in order.
std::vector<int16_t> readSavedSelection();

}  // namespace ferovia
