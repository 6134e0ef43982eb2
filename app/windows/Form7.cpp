/*
 * Builds the COM port window. The top part is a survey list that ListComPorts fills on demand.
 * Below it, a table of plugged-in serial devices comes from the injected DeviceSource, with a spin
 * box and a button that link the selected device to a COM number through linkComPort. devices_
 * holds the last list read and is what row indexes are looked up in. Every show, every survey and
 * every link attempt rereads it. Handlers run inside guarded or attempt from the error boundary,
 * so a failing device read or link does not leave the handler as an exception.
 */
#include "app/windows/Form7.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>

#include "base/widgets/ErrorBoundary.h"
#include "base/widgets/Messages.h"
#include "base/widgets/Twips.h"
#include "base/widgets/WindowFonts.h"

namespace ferovia {

namespace {

// Joins the numbers as "COM3, COM5". A device that answers to no number shows "aucun", so the cell
// is never blank.
QString comNumbersText(const std::vector<int>& numbers)
{
    QStringList names;
    for (int n : numbers) names << QStringLiteral("COM%1").arg(n);
    return names.isEmpty() ? QStringLiteral("aucun") : names.join(QStringLiteral(", "));
}

}  // namespace

Form7::Form7(QWidget* parent, DeviceSource devices) : QWidget(parent, Qt::Window), deviceSource_(std::move(devices))
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Form7"));
    useDesignFont(*this);
    // The survey's own area is 10365 x 4530 twips; the device panel below it
    // makes the window taller.
    resize(twipsSize(10365, 4530).width(), twipsSize(10365, 4530).height() + 190);

    auto* command1 = new QPushButton(QStringLiteral("Liste des ports COM"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setGeometry(twipsRect(7080, 1320, 2055, 495));
    connect(command1, &QPushButton::clicked, this, guarded(this, [this] { listPorts(); }));

    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setGeometry(twipsRect(480, 240, 5175, 3960));

    // The panel starts just above the bottom edge of the survey area. Every widget below is placed
    // in pixels from panelTop, so changing it moves the whole panel.
    const int panelTop = twipsSize(0, 4530).height() - 8;
    auto* title = new QLabel(QStringLiteral("Appareils série branchés, et le port COM qui désigne chacun :"), this);
    title->setObjectName(QStringLiteral("SerialDevicesTitle"));
    title->move(32, panelTop);
    title->adjustSize();

    devicesTable_ = new QTableWidget(0, 3, this);
    devicesTable_->setObjectName(QStringLiteral("SerialDevices"));
    devicesTable_->setHorizontalHeaderLabels(
        {QStringLiteral("Appareil"), QStringLiteral("Description"), QStringLiteral("Port COM")});
    devicesTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    devicesTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    devicesTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    devicesTable_->verticalHeader()->hide();
    devicesTable_->horizontalHeader()->setStretchLastSection(true);
    devicesTable_->setGeometry(32, panelTop + 20, 627, 110);
    devicesTable_->setColumnWidth(0, 200);
    devicesTable_->setColumnWidth(1, 300);

    auto* comLabel = new QLabel(QStringLiteral("Lier l'appareil choisi au port COM"), this);
    comLabel->setObjectName(QStringLiteral("LinkComLabel"));
    comLabel->move(32, panelTop + 140);
    comLabel->adjustSize();
    comNumber_ = new QSpinBox(this);
    comNumber_->setObjectName(QStringLiteral("LinkComNumber"));
    // The range keeps every number passed to linkComPort from this window between 1 and
    // kMaxComNumber.
    comNumber_->setRange(1, kMaxComNumber);
    comNumber_->setValue(4);
    // Each control of the link row is placed right of the previous one's geometry, so the label's
    // adjusted width decides where the spin box and the button land.
    comNumber_->setGeometry(comLabel->geometry().right() + 8, panelTop + 135, 60, 25);
    linkButton_ = new QPushButton(QStringLiteral("Lier"), this);
    linkButton_->setObjectName(QStringLiteral("LinkDevice"));
    linkButton_->setGeometry(comNumber_->geometry().right() + 8, panelTop + 135, 80, 25);
    connect(linkButton_, &QPushButton::clicked, this, guarded(this, [this] { linkChosenDevice(); }));
    linkStatus_ = new QLabel(this);
    linkStatus_->setObjectName(QStringLiteral("LinkStatus"));
    linkStatus_->setGeometry(linkButton_->geometry().right() + 12, panelTop + 135, 280, 25);
}

void Form7::showEvent(QShowEvent* event)
{
    // The window opens with an empty list: a survey shown again later would
    // describe ports as they were then. A window restored from the task bar
    // keeps its list.
    if (!event->spontaneous()) list1_->clear();
    // Unlike the survey list, the device table is reread on every show, a restore from the task
    // bar included.
    attempt(this, [this] { refreshDevices(); });
    QWidget::showEvent(event);
}

void Form7::listPorts()
{
    list1_->clear();
    // Clearing first makes a second click replace the survey rather than append to it. The device
    // table is reread as well, so both describe the same moment.
    for (const std::string& line : ListComPorts()) list1_->addItem(QString::fromStdString(line));
    refreshDevices();
}

void Form7::refreshDevices()
{
    devices_ = deviceSource_();
    // setRowCount drops the rows beyond the new count, so an unplugged device's row disappears.
    // Each remaining row gets new items below.
    devicesTable_->setRowCount(static_cast<int>(devices_.size()));
    for (int row = 0; row < static_cast<int>(devices_.size()); ++row) {
        const SerialDevice& device = devices_[static_cast<std::size_t>(row)];
        QString path = QString::fromStdString(device.path.string());
        // A device with a stable name shows it on a second line of the same cell.
        // resizeRowsToContents below makes that line visible.
        if (!device.stableName.empty())
            path += QStringLiteral("\n") + QString::fromStdString(device.stableName.string());
        devicesTable_->setItem(row, 0, new QTableWidgetItem(path));
        devicesTable_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(device.description)));
        devicesTable_->setItem(row, 2, new QTableWidgetItem(comNumbersText(device.comNumbers)));
    }
    devicesTable_->resizeRowsToContents();
    // With no device the button is disabled and the status says so. Otherwise the status is left
    // alone, so the last link's result stays visible.
    linkButton_->setEnabled(!devices_.empty());
    if (devices_.empty()) linkStatus_->setText(QStringLiteral("Aucun appareil série branché."));
}

void Form7::linkChosenDevice()
{
    int row = devicesTable_->currentRow();
    // currentRow is -1 when nothing is chosen. The upper bound rejects a row index beyond the
    // devices last read.
    if (row < 0 || row >= static_cast<int>(devices_.size())) {
        showUserMessage(this, QStringLiteral("Choisissez d'abord un appareil dans la liste."));
        return;
    }
    int n = comNumber_->value();
    // attempt runs the lambda at once, so the reference capture of row and n holds. If linkComPort
    // throws, linkStatus_ keeps its old text.
    attempt(this, [&] {
        std::filesystem::path target = linkComPort(n, devices_[static_cast<std::size_t>(row)]);
        linkStatus_->setText(QStringLiteral("COM%1 → %2").arg(n).arg(QString::fromStdString(target.string())));
    });
    // The refresh shows the device's new COM numbers. The same row index is then selected again,
    // which is the same device only while the source lists devices in the same order.
    refreshDevices();
    devicesTable_->selectRow(row);
}

}  // namespace ferovia
