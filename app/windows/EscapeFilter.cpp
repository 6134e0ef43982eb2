/*
 * Presses the latch on each ESC press, repeats of a held key included, and lets the event go on to
 * its target.
 */
#include "app/windows/EscapeFilter.h"

#include <QKeyEvent>

namespace ferovia {

bool EscapeFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        latch_.press();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ferovia
