/*
 * Reads and writes the itinerary catalog and the itinerary files. Both are lists of quoted
 * strings, one record each, handled through TextRecordReader and TextRecordWriter. saveItinerary
 * first checks the number and the route count and loads each route as a run would. It then writes
 * the itinerary file alone or, when a catalog name is given, builds the new catalog. That catalog
 * must read back unchanged before both files are replaced together under the layout lock.
 */
#include "run/ItineraryFiles.h"

#include <algorithm>
#include <filesystem>

#include "base/AtomicFile.h"
#include "base/DataFiles.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/TextRecord.h"
#include "run/RouteFiles.h"
#include "run/TrainStepMachine.h"

namespace ferovia {

namespace {

std::string quotedLines(const std::vector<std::string>& names)
{
    TextRecordWriter out;
    for (const std::string& name : names) out.string(name).endRecord();
    return out.text();
}

}  // namespace

std::vector<std::string> parseItineraryCatalog(std::string_view text, const std::string& fileName)
{
    TextRecordReader in(std::string(text), fileName);
    // An empty catalog is an error here; readItineraryCatalogIfAny treats a missing or empty
    // catalog as having no entries.
    if (in.atEnd()) throw UserError("Le fichier " + guillemets(fileName) + " est vide : il ne nomme aucun itinéraire.");
    std::vector<std::string> names;
    while (!in.atEnd()) {
        // The check comes before the push, so at most kMaxCatalogEntries names are accepted and
        // the error comes on the first extra record.
        if (names.size() == kMaxCatalogEntries) {
            throw UserError("Le fichier " + guillemets(fileName) + " contient plus de " +
                            std::to_string(kMaxCatalogEntries) + " itinéraires : il est refusé.");
        }
        names.push_back(in.readString());
    }
    return names;
}

std::vector<std::string> readItineraryCatalog()
{
    return parseItineraryCatalog(readDataFile(kCatalogFile, kMaxDataFileBytes), kCatalogFile);
}

std::vector<std::string> readItineraryCatalogIfAny()
{
    std::error_code ec;
    if (!std::filesystem::exists(kCatalogFile, ec)) return {};
    const std::string text = readDataFile(kCatalogFile, kMaxDataFileBytes);
    // A separate reader on the same text detects the empty case, so an empty file gives no entries
    // instead of the parse error.
    if (TextRecordReader(text, kCatalogFile).atEnd()) return {};
    return parseItineraryCatalog(text, kCatalogFile);
}

std::string itineraryFileText(const std::vector<std::string>& routeNames)
{
    return quotedLines(routeNames);
}

std::vector<std::string> catalogWithEntry(std::vector<std::string> entries, int number, const std::string& name)
{
    // Pads with placeholder names. With 3 entries and number 6, it adds "Itinéraire 4" to
    // "Itinéraire 6", then index 5 takes the name. When number is within the list, nothing is
    // added.
    for (int k = static_cast<int>(entries.size()) + 1; k <= number; ++k) {
        entries.push_back("Itinéraire " + std::to_string(k));
    }
    entries[number - 1] = name;
    return entries;
}

std::string catalogFileText(const std::vector<std::string>& entries)
{
    return quotedLines(entries);
}

void saveItinerary(int number, const std::vector<std::string>& routeNames,
                   const std::optional<std::string>& catalogName)
{
    if (!isItineraryNumber(number)) {
        throw UserError("Le numéro d'itinéraire " + std::to_string(number) + " est refusé : de " +
                        std::to_string(kFirstItinerary) + " à " + std::to_string(kLastItinerary) + ".");
    }
    if (routeNames.empty() || routeNames.size() > kTrainSlots) {
        throw UserError("Un itinéraire nomme de 1 à " + std::to_string(kTrainSlots) + " trajets, un par train : " +
                        (routeNames.empty() ? std::string("aucun n'est donné.")
                                            : std::to_string(routeNames.size()) + " sont donnés."));
    }
    // Each route is loaded as the run will load it.
    for (const std::string& name : routeNames) readRouteFile(writableRouteFilePath(name));

    const std::string fileName = itineraryFileName(number);
    const std::string itineraryText = itineraryFileText(routeNames);

    // Checked after the routes were loaded; an empty name still throws before any file is written.
    if (catalogName && catalogName->empty()) {
        throw UserError("Le nom d'itinéraire est vide : donnez le nom que le catalogue " + guillemets(kCatalogFile) +
                        " affichera.");
    }
    if (!catalogName) {
        // Even a lone itinerary file is written under the layout lock.
        const LayoutLock lock;
        writeFileAtomically(fileName, itineraryText);
        return;
    }

    // The catalog is read and written back by one writer at a time.
    const LayoutLock lock;
    // Reading under the same lock keeps another writer from changing the catalog between this read
    // and the replacement.
    const std::vector<std::string> expected = catalogWithEntry(readItineraryCatalogIfAny(), number, *catalogName);
    const std::string catalogText = catalogFileText(expected);
    // Every entry must read back as it is meant: the new name, and the others
    // as they stood.
    const std::vector<std::string> readBack = parseItineraryCatalog(catalogText, kCatalogFile);
    // Comparing entry by entry catches a name that reads back split or altered. The check comes
    // before any write, so a refused name leaves both files as they were.
    for (std::size_t k = 0; k < expected.size(); ++k) {
        if (k >= readBack.size() || readBack[k] != expected[k]) {
            throw UserError("Le nom d'itinéraire " + guillemets(shownField(expected[k])) +
                            " ne peut pas être écrit dans " + guillemets(kCatalogFile) +
                            " (guillemet ou retour à la ligne) : rien n'a été écrit.");
        }
    }
    replaceFilesTogether({{fileName, itineraryText}, {kCatalogFile, catalogText}});
}

}  // namespace ferovia
