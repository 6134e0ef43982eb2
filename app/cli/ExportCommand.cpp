// ferovia [-C DIR] export --workbook N --sheet N [--loop] [--append]: the
// transfer of "trajettemp1.txt" into the route workbook, without a window.
#include <iostream>
#include <optional>

#include "app/cli/CommandLine.h"
#include "base/qt/ProgramFolder.h"
#include "base/FrenchText.h"
#include "base/PrintedCaptions.h"
#include "base/WholeNumber.h"
#include "record/WorkbookExport.h"

namespace ferovia {

int exportCommand(const Arguments& args)
{
    const char* usage = "Usage : ferovia [-C DOSSIER] export --workbook N --sheet N [--loop] [--append]\n";
    std::optional<std::string> workbook;
    std::optional<std::string> sheet;
    WorkbookExportRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--workbook" && i + 1 < args.size()) {
            workbook = args[++i];
        } else if (args[i] == "--sheet" && i + 1 < args.size()) {
            sheet = args[++i];
        } else if (args[i] == "--loop") {
            request.loop = true;
        } else if (args[i] == "--append") {
            request.append = true;
        } else {
            std::cerr << "ferovia export : option inconnue ou incomplète " << guillemets(args[i]) << ".\n" << usage;
            return 2;
        }
    }
    if (!workbook || !sheet) {
        std::cerr << "ferovia export : indiquez le numéro du classeur (--workbook) et de la feuille (--sheet).\n"
                  << usage;
        return 2;
    }

    return runReportingErrors(WithQt::no, [&] {
        PrintedCaptions captions(std::cout);
        request.workbookNumber = int16FromText(*workbook, "Option --workbook");
        request.sheetIndex = int16FromText(*sheet, "Option --sheet");
        exportDraftRoute(request, captions, programFolder());
    });
}

}  // namespace ferovia
