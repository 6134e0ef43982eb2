/*
 * Swallows every F12 press, calling the stop callback only for a real press and not for the
 * repeats of a held key.
 */
#include "app/windows/EmergencyStopKey.h"

#include <QKeyEvent>

namespace ferovia {

bool EmergencyStopKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F12) {
            // Repeats are swallowed too, so a held F12 reaches no widget.
            if (!key->isAutoRepeat()) stop_();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ferovia
