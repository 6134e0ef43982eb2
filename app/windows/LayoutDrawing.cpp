/*
 * Opens the layout workbook of workbookFolder() in LibreOffice with a wait cursor shown meanwhile.
 * Any failure is reported over parent through attempt, which gives the result.
 */
#include "app/windows/LayoutDrawing.h"

#include <QGuiApplication>

#include "base/qt/ProgramFolder.h"
#include "base/widgets/ErrorBoundary.h"
#include "record/LayoutWorkbook.h"

namespace ferovia {

bool openLayoutDrawing(QWidget* parent)
{
    return attempt(parent, QStringLiteral("L'ouverture du plan du réseau"), [] {
        // The window thread waits for LibreOffice meanwhile.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor restores the cursor however the block is left, including when
        // OpenLayoutWorkbook throws.
        struct Restore {
            ~Restore() { QGuiApplication::restoreOverrideCursor(); }
        } restore;
        OpenLayoutWorkbook(workbookFolder());
    });
}

}  // namespace ferovia
