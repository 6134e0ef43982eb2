#pragma once
// "Transférer dans FEROVIA": copies the DraftRoute "trajettemp1.txt" of the
// working folder into a route workbook "trajet <n>.xls" of workbookFolder (the
// callers take it from base/qt/ProgramFolder.h when the transfer starts),
// through the spreadsheet application. The workbook keeps its own
// cells and formulas; only the data rows (from row 6) and the mark "oui" in
// row 3, column 2 are written.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Captions.h"
#include "base/DataFiles.h"
#include "base/spreadsheet/Spreadsheet.h"

namespace ferovia {

struct WorkbookExportRequest {
    int16_t workbookNumber = 20;  // Text7
    int16_t sheetIndex = 1;       // Text8, 1 for the first worksheet
    bool loop = false;            // Option22, "trajet en boucle"
    bool append = false;          // Option24, "ajouter au trajet"
};

// Sets Label28, Label4 and Label11 as it goes. Everything that can be checked
// before the workbook is touched is checked first; a failure afterwards closes
// the workbook without saving it. The application it starts is always quit.
// The workbook must be one before anything is written: a regular file, not
// empty, that can be saved in place, which LibreOffice reads in the Excel
// 97–2003 format, with the sheet asked for; anything else is refused with the
// file left byte for byte.
// The workbook's folder is locked meanwhile (base/LayoutLock.h), and what
// killed office applications left there and in the temporary folder is
// removed first (removeOfficeLeftovers).
void exportDraftRoute(const WorkbookExportRequest& request, Captions& captions,
                      const std::filesystem::path& workbookFolder, const OfficeOptions& office = {});

}  // namespace ferovia
