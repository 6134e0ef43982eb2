#pragma once
// "Outils › Plan_réseau": the layout workbook "dessin_réseau.xls" of the
// route workbooks' folder (workbookFolder(), taken when asked: the layout
// folder, or FEROVIA_PROGRAM_DIR when set), opened in LibreOffice Calc, shown,
// and left open for the user (record/LayoutWorkbook.h).
//
// When it cannot be opened (no such workbook there, not a regular file,
// LibreOffice not installed, LibreOffice failing), a message box over parent
// says why, and false is answered. Runs on the window thread and waits there
// for LibreOffice to start and show the workbook (a few seconds; at most the
// office layer's time limits).
class QWidget;

namespace ferovia {

bool openLayoutDrawing(QWidget* parent);

}  // namespace ferovia
