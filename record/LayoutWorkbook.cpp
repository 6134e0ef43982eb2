#include "record/LayoutWorkbook.h"

#include "base/Errors.h"

namespace ferovia {

void OpenLayoutWorkbook(const std::filesystem::path& programFolder, const OfficeOptions& office)
{
    const std::filesystem::path path = programFolder / kLayoutWorkbook;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw UserError("Le plan du réseau « " + path.string() + " » est introuvable.");
    }
    SpreadsheetApp application(office);
    Workbook workbook = application.open(path);
    workbook.sheet(1);
    workbook.makeVisible();
    application.leaveRunning();
}

}  // namespace ferovia
