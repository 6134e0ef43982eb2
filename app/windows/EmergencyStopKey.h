#pragma once
// F12 pressed in any window of the program: installed on the application, the
// filter calls the emergency stop. The key goes no further, so that one press
// makes one stop; a key held down makes no more.
#include <QObject>
#include <functional>

namespace ferovia {

class EmergencyStopKey : public QObject {
public:
    explicit EmergencyStopKey(std::function<void()> stop, QObject* parent = nullptr)
        : QObject(parent), stop_(std::move(stop))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> stop_;
};

}  // namespace ferovia
