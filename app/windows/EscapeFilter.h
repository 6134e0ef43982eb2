#pragma once
// ESC pressed in any window of the program: installed on the application, the
// filter presses the latch that a running itinerary or recording polls. The key
// goes on to its window as usual.
#include <QObject>

#include "base/EscapeKey.h"

namespace ferovia {

class EscapeFilter : public QObject {
public:
    explicit EscapeFilter(EscapeLatch& latch, QObject* parent = nullptr) : QObject(parent), latch_(latch) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EscapeLatch& latch_;
};

}  // namespace ferovia
