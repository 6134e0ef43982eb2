#pragma once
// The itineraries as files: "trajet01.txt" ... "trajet10.txt", each naming the
// routes that run together (route k is driven by train slot k), and the
// catalog "liste.txt", whose entry k names itinerary k. The run reads an
// itinerary through readItineraryFile (run/RouteFiles); the catalog's one
// reader is here.
//
// The writer checks everything first, then, holding the layout lock
// (base/LayoutLock.h) from its reading of the catalog to its last write,
// replaces the itinerary file and the catalog as one change
// (replaceFilesTogether): after any failure both are as they were, and the
// message says so.
// What it writes reads back through the same readers as exactly what was
// asked; a name that would not (a double quote, a line end) is refused.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferovia {

// The itinerary numbers, trajet01.txt to trajet10.txt: the one place that
// says so. A selection's other numbers are passed over by a run.
constexpr int kFirstItinerary = 1;
constexpr int kLastItinerary = 10;
constexpr bool isItineraryNumber(int number)
{
    return number >= kFirstItinerary && number <= kLastItinerary;
}
constexpr int kMaxCatalogEntries = 100;

// The entries of a catalog text in order, quotes removed. Throws UserError
// naming fileName when it is empty or holds more than 100 entries.
std::vector<std::string> parseItineraryCatalog(std::string_view text, const std::string& fileName);
// The same for liste.txt (missing, unreadable or over 1 Mio: UserError).
std::vector<std::string> readItineraryCatalog();
// The entries of liste.txt; none when the file is missing or holds no entry.
std::vector<std::string> readItineraryCatalogIfAny();

// The text of an itinerary file naming these routes: one quoted name a line,
// CR LF.
std::string itineraryFileText(const std::vector<std::string>& routeNames);
// The catalog entries with entry number (counted from 1) set to name: a
// catalog shorter than number gets the missing entries "Itinéraire 1",
// "Itinéraire 2", ... (each numbered as its place); the other entries keep
// their names.
std::vector<std::string> catalogWithEntry(std::vector<std::string> entries, int number, const std::string& name);
// The text of a catalog: each entry quoted on a line of its own, CR LF.
std::string catalogFileText(const std::vector<std::string>& entries);

// Writes itinerary number (1 to 10) naming routeNames (1 to 4, each a route of
// temp/ that loads in the run), and, given a catalogName (not empty), entry
// number of liste.txt. Throws UserError, with nothing written, for a number
// out of range, no route or more than four, a route name refused or a route
// that does not load (the loader's message), a catalog that cannot be read,
// the layout lock held by another writer, or a write that fails.
void saveItinerary(int number, const std::vector<std::string>& routeNames,
                   const std::optional<std::string>& catalogName);

}  // namespace ferovia
