#pragma once
// The layout workbook "dessin_réseau.xls" of the program's folder, opened in
// the spreadsheet application for the user: shown, its first worksheet taken,
// and left open with the application running.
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

// A UserError when the workbook is missing or the application cannot open
// it; the application is then quit.
void OpenLayoutWorkbook(const std::filesystem::path& programFolder, const OfficeOptions& office = shownOffice());

}  // namespace ferovia
