#include "base/widgets/Messages.h"

#include <QMessageBox>

namespace ferovia {

void showUserMessage(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("FEROVIA"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace ferovia
