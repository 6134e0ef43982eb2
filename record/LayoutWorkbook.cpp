/*
 * Checks that the layout workbook and the spreadsheet program both exist, then has the application
 * open the workbook, take its first worksheet and show it, and keeps the application running after
 * this function returns.
 */
#include "record/LayoutWorkbook.h"

#include <system_error>

#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/RegularFile.h"
#include "base/TextRecord.h"

namespace ferovia {

void OpenLayoutWorkbook(const std::filesystem::path& folder, const OfficeOptions& office)
{
    const std::filesystem::path path = folder / kLayoutWorkbook;
    std::error_code ec;
    // Only a missing workbook is refused here, with the folder named; any other kind of path is
    // left to checkWorkbookFile on the next step.
    if (fileKind(path, ec) == FileKind::missing) {
        throw UserError("Le plan du réseau " + guillemets(kLayoutWorkbook) + " est introuvable dans le dossier " +
                        guillemets(path.parent_path().string()) +
                        " : FEROVIA ne crée pas ce classeur. Placez le vôtre dans ce dossier, sous ce nom.");
    }
    checkWorkbookFile(path);
    if (fileKind(office.program, ec) == FileKind::missing) {
        throw UserError("LibreOffice Calc n'est pas installé : son programme " + guillemets(office.program.string()) +
                        " est introuvable. Installez LibreOffice pour ouvrir le plan du réseau.");
    }
    SpreadsheetApp application(office);
    Workbook workbook = application.open(path);
    workbook.sheet(1);
    workbook.makeVisible();
    // This runs last, after the workbook is shown, so a failure in any earlier step still lets the
    // application be quit, as the header promises.
    application.leaveRunning();
}

}  // namespace ferovia
