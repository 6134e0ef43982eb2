#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "base/EscapeKey.h"

namespace ferovia {

// ESC for the command line: a byte 0x1B on standard input, or SIGINT, presses
// the latch. Only one may exist at a time.
class ConsoleEscape : public QObject {
    Q_OBJECT
public:
    explicit ConsoleEscape(EscapeLatch& latch);
    ~ConsoleEscape() override;

private:
    void readInput();

    EscapeLatch& latch_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ferovia
