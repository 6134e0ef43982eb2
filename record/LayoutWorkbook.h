#pragma once
// The layout workbook "dessin_réseau.xls", opened in the spreadsheet
// application for the user: shown, its first worksheet taken, and left open
// with the application running. The program never creates it: the user puts
// it in the folder the caller names (base/qt/ProgramFolder.h workbookFolder()).
#include <filesystem>

#include "base/DataFiles.h"
#include "base/spreadsheet/Spreadsheet.h"

namespace ferovia {

inline OfficeOptions shownOffice()
{
    OfficeOptions options;
    options.visible = true;
    return options;
}

// Throws UserError, before the application is started, when the workbook is
// missing from folder (naming the folder), is not a regular file, or when the
// application's program is missing (LibreOffice not installed); and when the
// application cannot start or open the workbook, which is then quit. Waits for
// the application as SpreadsheetApp does: its start (startTimeoutSeconds),
// then the opening and the showing of the workbook (callTimeoutSeconds each).
void OpenLayoutWorkbook(const std::filesystem::path& folder, const OfficeOptions& office = shownOffice());

}  // namespace ferovia
