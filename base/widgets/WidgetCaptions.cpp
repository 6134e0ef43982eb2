/*
 * Sets label texts by objectName. WidgetCaptions searches its one window once per name and caches
 * what it finds. NamedWindowCaptions searches every top-level window with that name at each call.
 */
#include "base/widgets/WidgetCaptions.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <QtDebug>

namespace ferovia {

namespace {

QString utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void WidgetCaptions::setCaption(std::string_view control, std::string_view text)
{
    const QString name = utf8(control);
    auto it = labels_.find(name);
    if (it == labels_.end()) {
        QLabel* label = window_.findChild<QLabel*>(name);
        if (!label)
            qWarning("Aucune étiquette « %s » dans la fenêtre « %s ».", qUtf8Printable(name),
                     qUtf8Printable(window_.objectName()));
        // A missing label is cached as null too, so the warning comes once per name and later
        // calls skip it.
        it = labels_.insert(name, label);
    }
    // The QPointer turns null if the label is deleted later, so a stale entry is skipped rather
    // than used.
    if (*it) (*it)->setText(utf8(text));
}

void NamedWindowCaptions::setCaption(std::string_view control, std::string_view text)
{
    if (windowName_.isEmpty()) return;
    const QString name = utf8(control);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != windowName_) continue;
        if (auto* label = window->findChild<QLabel*>(name)) label->setText(utf8(text));
    }
}

}  // namespace ferovia
