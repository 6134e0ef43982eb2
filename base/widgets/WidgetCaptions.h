#pragma once
// Captions shown in a window: setCaption("Label17", "212") sets the text of
// the QLabel whose objectName is "Label17" among the window's children.
#include <QHash>
#include <QPointer>
#include <QString>
#include <utility>

#include "base/Captions.h"

class QLabel;
class QWidget;

namespace ferovia {

// The labels of one window, which must outlive this object.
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

// The labels of the top-level window of that objectName ("Form1", "Form2"),
// looked for at each caption: the window may not exist yet, or no longer.
// Without such a window, or with an empty name, a caption goes nowhere.
class NamedWindowCaptions : public Captions {
public:
    explicit NamedWindowCaptions(QString windowName) : windowName_(std::move(windowName)) {}
    void setCaption(std::string_view control, std::string_view text) override;

private:
    QString windowName_;
};

}  // namespace ferovia
