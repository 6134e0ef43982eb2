#include "base/widgets/Messages.h"

#include <QMessageBox>

#include "base/FrenchText.h"

namespace ferovia {

void showUserMessage(QWidget* parent, const QString& text)
{
    // Whoever composed it, the text reads in French typography in the box,
    // whose lines break at spaces.
    const QString shown = QString::fromStdString(frenchSpacing(text.toStdString()));
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("FEROVIA"), shown, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace ferovia
