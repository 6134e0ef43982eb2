// ferovia [-C DIR] export --workbook N --sheet N [--loop] [--append]: the
// transfer of "trajettemp1.txt" into the route workbook, without a window.
#include <cstdint>
#include <iostream>
#include <limits>

#include "app/cli/CommandLine.h"
#include "app/cli/Options.h"
#include "base/PrintedCaptions.h"
#include "base/qt/ProgramFolder.h"
#include "record/WorkbookExport.h"

namespace ferovia {

namespace {

// The workbook and sheet numbers are those of the recording window's fields.
Option numberOption(std::string name, std::string help)
{
    // The limits are those of int16_t, so the casts to int16_t on the request below keep the value
    // given.
    return {.name = std::move(name),
            .value = OptionValue::number,
            .valueName = "N",
            .help = std::move(help),
            .low = std::numeric_limits<int16_t>::min(),
            .high = std::numeric_limits<int16_t>::max()};
}

const CommandSyntax kSyntax{
    .name = "export",
    .usage = "ferovia [-C DOSSIER] export --workbook N --sheet N [--loop] [--append]",
    .about =
        "Transfère les étapes de trajettemp1.txt dans le classeur « trajet N.xls » du dossier du réseau\n"
        "(LibreOffice Calc), comme « Transférer dans FEROVIA » de la fenêtre d'enregistrement.\n"
        "FEROVIA_PROGRAM_DIR, quand il est défini, nomme le dossier des classeurs à sa place.\n",
    .options = {numberOption("--workbook", "numéro du classeur « trajet N.xls »"),
                numberOption("--sheet", "numéro de la feuille, 1 pour la première"),
                {.name = "--loop", .help = "trajet en boucle : la dernière étape reçoit 200"},
                {.name = "--append", .help = "ajouter au trajet : écrit sous les lignes déjà remplies de la feuille"}},
    .wording = Wording::unknownOrIncomplete,
    .refusals = Refusals::valueFails,
};

}  // namespace

int exportCommand(const Arguments& args)
{
    return runWithOptions(kSyntax, args, [](const ReadArguments& read) {
        // Both numbers are required. A missing one is a usage error raised before
        // runReportingErrors, so it is not reported as a UserError.
        const std::optional<int> workbook = read.number("--workbook");
        const std::optional<int> sheet = read.number("--sheet");
        if (!workbook || !sheet) {
            throw UsageError("indiquez le numéro du classeur (--workbook) et de la feuille (--sheet).");
        }
        WorkbookExportRequest request;
        request.workbookNumber = static_cast<int16_t>(*workbook);
        request.sheetIndex = static_cast<int16_t>(*sheet);
        // Flags are only present or absent; each is false when not given.
        request.loop = read.has("--loop");
        request.append = read.has("--append");
        // The request is captured by reference, which holds because runReportingErrors runs the
        // work before returning.
        return runReportingErrors(WithQt::no, [&] {
            PrintedCaptions captions(std::cout);
            exportDraftRoute(request, captions, workbookFolder());
        });
    });
}

}  // namespace ferovia
