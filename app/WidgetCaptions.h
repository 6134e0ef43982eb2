#pragma once
// Captions shown in a window: setCaption("Label17", "212") sets the text of
// the QLabel whose objectName is "Label17" among the window's children.
#include <QHash>
#include <QPointer>
#include <QString>

#include "base/Captions.h"

class QLabel;
class QWidget;

namespace ferovia {

class WidgetCaptions : public Captions {
public:
    explicit WidgetCaptions(QWidget& window) : window_(window) {}
    // A name with no label in the window is a slip of the caller: it is
    // reported once on the Qt warning channel and otherwise ignored.
    void setCaption(std::string_view control, std::string_view text) override;

private:
    QWidget& window_;
    QHash<QString, QPointer<QLabel>> labels_;  // found once, then reused on every pass of a run
};

}  // namespace ferovia
