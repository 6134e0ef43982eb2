/*
 * Sets a window label's text by object name. Each name is looked up once among the window's
 * children and cached, including a null entry for a missing label. Later calls for that name skip
 * silently, so the warning appears only once.
 */
#include "app/WidgetCaptions.h"

#include <QLabel>
#include <QWidget>
#include <QtDebug>

namespace ferovia {

void WidgetCaptions::setCaption(std::string_view control, std::string_view text)
{
    QString name = QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size()));
    auto it = labels_.find(name);
    if (it == labels_.end()) {
        QLabel* label = window_.findChild<QLabel*>(name);
        if (!label)
            qWarning("Aucune étiquette « %s » dans la fenêtre « %s ».", qUtf8Printable(name),
                     qUtf8Printable(window_.objectName()));
        it = labels_.insert(name, label);
    }
    if (*it) (*it)->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace ferovia
