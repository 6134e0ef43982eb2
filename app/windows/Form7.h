#pragma once
// The COM port list: "Liste des ports COM" (Command1) fills List1 with the
// sixteen survey lines; List1 is empty each time the window opens. Below them, the serial devices plugged in, the COM
// numbers each answers to, and a button that links the chosen device to a COM
// number, so that nobody has to make that link by hand.
#include <QWidget>
#include <functional>
#include <vector>

#include "base/qt/PortSurvey.h"

class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QLabel;

namespace ferovia {

class Form7 : public QWidget {
public:
    using DeviceSource = std::function<std::vector<SerialDevice>()>;
    // devices: where the list of plugged-in devices comes from (the system's,
    // unless a test gives its own).
    explicit Form7(QWidget* parent = nullptr, DeviceSource devices = serialDevicesPresent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void listPorts();  // Command1
    void refreshDevices();
    void linkChosenDevice();

    DeviceSource deviceSource_;
    std::vector<SerialDevice> devices_;
    QListWidget* list1_;
    QTableWidget* devicesTable_;
    QSpinBox* comNumber_;
    QPushButton* linkButton_;
    QLabel* linkStatus_;
};

}  // namespace ferovia
