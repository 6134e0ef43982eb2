#include "record/WorkbookExport.h"

#include <array>
#include <vector>

#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/LayoutLock.h"
#include "base/RegularFile.h"
#include "base/TextRecord.h"
#include "base/spreadsheet/OfficeProcess.h"
#include "record/RouteBuilder.h"
#include "run/RouteFiles.h"

namespace ferovia {

namespace {

// Worksheet layout: the loop mark, then one step per row from row 6.
constexpr int kMarkRow = 3;
constexpr int kMarkColumn = 2;
constexpr int kFirstStepRow = 6;
// The steps of a transfer (the route and the added stop step), and the rows
// already present that an append may follow.
constexpr int kMaxSteps = 100;
constexpr int kMaxPresentRows = 100;

// Every step of the DraftRoute, read and checked as the route loader reads a
// route file (what it would refuse is refused here with its message); the
// file is read to its end, whole, before the workbook is opened.
std::vector<RouteStep> readDraftRoute()
{
    TextRecordReader in(readDataFile(kDraftRouteFile, kMaxDataFileBytes), kDraftRouteFile);
    if (in.atEnd()) {
        throw UserError("Le fichier " + guillemets(kDraftRouteFile) + " est vide : créez d'abord le trajet.");
    }
    std::vector<RouteStep> steps;
    do {
        if (steps.size() == kMaxSteps - 1) {
            throw UserError("Le fichier " + guillemets(kDraftRouteFile) + " contient plus de " +
                            std::to_string(kMaxSteps - 1) +
                            " étapes : un transfert en prend au plus autant (plus l'étape d'arrêt ajoutée). "
                            "Rien n'a été écrit.");
        }
        steps.push_back(readRouteStep(in, static_cast<int>(steps.size()) + 1));
    } while (!in.atEnd());
    return steps;
}

// A row is present while its column 1 is not 0 (an empty cell is 0; a text is
// not a number, so it is not 0 either and its row is never overwritten).
bool rowPresent(Worksheet& sheet, int row)
{
    return sheet.holdsText(row, 1) || sheet.number(row, 1) != 0;
}

int countPresentRows(Worksheet& sheet, const WorkbookExportRequest& request, const std::string& workbookName)
{
    int count = 0;
    while (count <= kMaxPresentRows && rowPresent(sheet, kFirstStepRow + count)) ++count;
    if (count > kMaxPresentRows) {
        throw UserError("La feuille " + std::to_string(request.sheetIndex) + " du classeur " +
                        guillemets(workbookName) + " a déjà plus de " + std::to_string(kMaxPresentRows) +
                        " lignes de trajet à partir de la ligne " + std::to_string(kFirstStepRow) +
                        " : rien n'a été ajouté.");
    }
    return count;
}

// What can be known of the workbook before the application starts: a
// regular file, not empty, that can be saved in place.
void checkWorkbookBeforeOpening(const std::filesystem::path& workbookPath)
{
    std::error_code ec;
    if (fileKind(workbookPath, ec) == FileKind::missing) {
        throw UserError("Le classeur " + guillemets(workbookPath.string()) +
                        " est introuvable : le transfert ne crée pas de classeur, il remplit un classeur "
                        "existant de ce dossier.");
    }
    checkWorkbookFile(workbookPath);
    // LibreOffice opens an empty file as a new workbook of the format its
    // name says, and would save one there.
    if (std::filesystem::file_size(workbookPath, ec) == 0 && !ec) {
        throw UserError("Le fichier " + guillemets(workbookPath.string()) +
                        " est vide : ce n'est pas un classeur Excel 97-2003 (.xls). Il n'a pas été modifié.");
    }
    checkWorkbookWritable(workbookPath);
}

}  // namespace

void exportDraftRoute(const WorkbookExportRequest& request, Captions& captions,
                      const std::filesystem::path& workbookFolder, const OfficeOptions& office)
{
    captions.setCaption("Label28", "Transfert en cours");
    const std::string name = routeWorkbookName(request.workbookNumber);
    captions.setCaption("Label4", name);

    // What needs no workbook is checked before the application starts.
    if (request.sheetIndex < 1) {
        throw UserError("La feuille numéro " + std::to_string(request.sheetIndex) +
                        " n'existe pas : les feuilles sont numérotées à partir de 1.");
    }
    std::vector<RouteStep> steps = readDraftRoute();
    const std::filesystem::path workbookPath = workbookFolder / name;
    checkWorkbookBeforeOpening(workbookPath);
    if (request.loop) steps.back().DurationCode = kExportedLoopCode;
    // Every transferred route ends with the last step's train stopped.
    steps.push_back(routeStopStep(steps.back().Address));

    // One export at a time in the folder; what killed ones left goes first.
    const LayoutLock lock(workbookFolder);
    removeOfficeLeftovers(workbookFolder);

    // Declared in this order, the worksheet, the workbook (closed unsaved if
    // still open) and the application (quit) are let go in reverse on any failure.
    SpreadsheetApp application(office);
    Workbook workbook = application.open(workbookPath);
    if (const std::string format = workbook.format(); format != kExcel97Format) {
        throw UserError("Le fichier " + guillemets(workbookPath.string()) +
                        " n'est pas un classeur Excel 97-2003 (.xls) : LibreOffice le lit comme " + guillemets(format) +
                        ". Il n'a pas été modifié.");
    }
    Worksheet sheet = workbook.sheet(request.sheetIndex);

    const int count = request.append ? countPresentRows(sheet, request, name) : 0;
    captions.setCaption("Label11", std::to_string(count));

    if (request.sheetIndex > 1) sheet.setText(kMarkRow, kMarkColumn, "oui");
    for (std::size_t j = 0; j < steps.size(); ++j) {
        const int row = kFirstStepRow + count + static_cast<int>(j);
        const auto columns = routeStepFields(steps[j]);
        for (int k = 0; k < kRouteStepFields; ++k) sheet.setInteger(row, k + 1, columns[k]);
    }
    workbook.closeSaving();
    application.quit();
    captions.setCaption("Label28", "Transfert dans Excel réussi");
}

}  // namespace ferovia
