#include "run/ItinerarySelection.h"

#include <filesystem>

#include "base/AtomicFile.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/TextRecord.h"
#include "run/RouteFiles.h"

namespace ferovia {

namespace {

std::string numberLines(const std::vector<int16_t>& numbers)
{
    TextRecordWriter out;
    for (int16_t n : numbers) out.integer(n).endRecord();
    return out.text();
}

// The text of f1.txt; empty when the file is missing.
std::string selectionText()
{
    std::error_code ec;
    if (!std::filesystem::exists(kSelectionListFile, ec)) return {};
    return readDataFile(kSelectionListFile, kMaxDataFileBytes);
}

bool namesNothing(const std::string& text)
{
    return TextRecordReader(text, kSelectionListFile).atEnd();
}

}  // namespace

void startNewSelection()
{
    const LayoutLock lock;
    writeFileAtomically(kSelectionListFile, "");
}

void appendToSelection(int16_t itineraryNumber)
{
    const LayoutLock lock;  // from the reading to the writing
    std::string text = selectionText();
    if (!namesNothing(text)) {
        std::size_t count = parseSelectionList(text, kSelectionListFile).size();
        if (count >= kMaxSelectionEntries) {
            throw UserError("La sélection du fichier " + guillemets(kSelectionListFile) + " compte déjà " +
                            std::to_string(count) + " itinéraires, le plus qu'une exécution puisse lire. " +
                            "Cliquez sur « Edition des  itinéraires » pour recommencer une sélection.");
        }
    }
    // A last line without its line end (a file edited by hand) must stay a
    // line of its own, not merge with the new number.
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
    text += TextRecordWriter().integer(itineraryNumber).endRecord().text();
    writeFileAtomically(kSelectionListFile, text);
}

std::vector<int16_t> saveSelection()
{
    // A selection that names nothing yet, file missing or empty, is the
    // user's step still to take, not a fault of the file.
    const std::string text = selectionText();
    if (namesNothing(text)) {
        throw UserError("Choisissez au moins un itinéraire dans la liste avant d'enregistrer la sélection.");
    }
    std::vector<int16_t> numbers = parseSelectionList(text, kSelectionListFile);
    if (numbers.size() > kMaxSavedEntries) {
        throw UserError("La sélection du fichier " + guillemets(kSelectionListFile) + " compte " +
                        std::to_string(numbers.size()) + " itinéraires ; on peut en enregistrer " +
                        std::to_string(kMaxSavedEntries) + " au plus. Le fichier " + guillemets(kSavedSelectionFile) +
                        " n'a pas été modifié.");
    }
    const LayoutLock lock;
    writeFileAtomically(kSavedSelectionFile, numberLines(numbers));
    return numbers;
}

std::vector<int16_t> selectionToRun()
{
    const std::string text = selectionText();
    if (namesNothing(text)) return {};
    return parseSelectionList(text, kSelectionListFile);
}

std::vector<int16_t> readSavedSelection()
{
    static_assert(kMaxShownSavedEntries == kMaxSelectionEntries, "iti.txt is read with the selection reader");
    return readSelectionList(kSavedSelectionFile);
}

}  // namespace ferovia
