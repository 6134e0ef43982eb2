/*
 * Implements the manual command panel. The send methods read the controls into an order and hand
 * command() a function that encodes it for the station kind read from the settings. command()
 * reads the settings on each click, holds the manual-command line guard and builds a StationLink
 * over a port chosen by kind. SPROG and Lenz get a PortOpenedOnWrite that is local to the command.
 * The Arduino station gets HeldArduinoPort, which goes through arduinoPort_, opened and settled
 * once and then kept. releaseStationPort clears arduinoPort_ and arduinoComNumber_ together on
 * hide, on failure, on a lost line, before SPROG/Lenz commands and through the registered
 * releaser.
 */
#include "app/windows/HandsetCommandsWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/StationLineGuard.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "base/widgets/ErrorBoundary.h"
#include "base/widgets/Messages.h"
#include "base/widgets/WidgetCaptions.h"
#include "link/Lenz.h"
#include "link/Sprog.h"
#include "link/XpressNet.h"
#include "run/ItineraryRun.h"
#include "run/ManualCommands.h"
#include "run/Settings.h"

namespace ferovia {

namespace {

// The captions an operation sets go to the labels of the window it names:
// Label11 of the main window for the SPROG, Label38 and Label39 of the
// recording window for the Lenz interface, when that window exists.
QString captionWindowFor(StationKind stationKind)
{
    // Any other kind, the Arduino station included, gets an empty window name.
    if (stationKind == StationKind::SPROG) return QStringLiteral("Form1");
    if (isLenzStation(stationKind)) return QStringLiteral("Form2");
    return {};
}

QString stationName(StationKind stationKind)
{
    if (stationKind == StationKind::SPROG) return QStringLiteral("la SPROG");
    if (isLenzStation(stationKind)) return QStringLiteral("l'interface Lenz");
    // Every kind that is neither SPROG nor Lenz is named as the Arduino station.
    return QStringLiteral("la centrale Arduino");
}

QSpinBox* spinBox(const char* name, int low, int high, int value)
{
    // The box is created without a parent. addRow on a form layout that is installed on a group
    // box reparents it there.
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromUtf8(name));
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

}  // namespace

// The Arduino station's port as one command writes to it: the panel's held
// port, opened at the command's first byte.
class HandsetCommandsWindow::HeldArduinoPort : public StationPort {
public:
    // comNumber is called through port() on every write. A port number saved anew between two
    // commands therefore reaches the next write, and arduinoPort reopens the port when the number
    // differs.
    HeldArduinoPort(HandsetCommandsWindow& window, std::function<int()> comNumber)
        : window_(window), comNumber_(std::move(comNumber))
    {
    }
    void write(std::span<const uint8_t> bytes) override
    {
        // The port is opened at the first write, not at construction, so a command that never
        // writes never opens the port or restarts the station.
        StationPort& held = port();
        try {
            held.write(bytes);
        } catch (const UserError&) {
            window_.releaseStationPort();  // the line died: the next command opens the port anew
            throw;
        }
    }
    std::vector<uint8_t> readAll() override
    {
        // Reading or checking output before any write finds no port. It then reports nothing read
        // and nothing pending instead of opening the port.
        return window_.arduinoPort_ ? window_.arduinoPort_->readAll() : std::vector<uint8_t>{};
    }
    bool outputPending() override { return window_.arduinoPort_ && window_.arduinoPort_->outputPending(); }

private:
    StationPort& port()
    {
        try {
            // arduinoPort returns the held port when the number matches. Otherwise it closes that
            // port and opens and settles a new one. If the open fails, the failure is rethrown
            // after the release.
            return window_.arduinoPort(comNumber_());
        } catch (const UserError&) {
            window_.releaseStationPort();  // gone: the next command opens it anew
            throw;
        }
    }
    HandsetCommandsWindow& window_;
    std::function<int()> comNumber_;
};

HandsetCommandsWindow::HandsetCommandsWindow(HandsetCommandsServices services)
    : OutsideWindow(QStringLiteral("HandsetCommandsWindow"), QStringLiteral("Commandes manette"), Content::Own),
      services_(std::move(services))
{
    buildControls();
    // Whatever is about to take the station port can ask this panel, through this releaser, to
    // close its Arduino port. The destructor unregisters it, so no call reaches a destroyed
    // window.
    setStationPortReleaser(this, [this] { releaseStationPort(); });
}

HandsetCommandsWindow::~HandsetCommandsWindow()
{
    setStationPortReleaser(this, nullptr);
}

void HandsetCommandsWindow::releaseStationPort()
{
    // Pointer and number are cleared together because the reuse check in arduinoPort needs both.
    arduinoPort_.reset();
    arduinoComNumber_ = 0;
}

void HandsetCommandsWindow::hideEvent(QHideEvent* event)
{
    // Hiding closes the held port, so the first Arduino command after the panel is shown again
    // opens it and waits out the settle once more.
    releaseStationPort();
    OutsideWindow::hideEvent(event);
}

StationPort& HandsetCommandsWindow::arduinoPort(int comNumber)
{
    // The port is reused only for the same COM number. A different number closes the old port
    // first.
    if (arduinoPort_ && arduinoComNumber_ == comNumber) return *arduinoPort_;
    releaseStationPort();
    // If openPort throws, the release just above has already left arduinoPort_ empty and
    // arduinoComNumber_ at 0.
    arduinoPort_ = services_.openPort(comNumber);
    arduinoComNumber_ = comNumber;
    report(QStringLiteral("Centrale Arduino : port COM%1 ouvert, attente de %2 s pendant son démarrage…")
               .arg(comNumber)
               .arg(kStationSettleSeconds),
           false);
    services_.pump->yield();
    // The station restarts on the opening and ignores what comes meanwhile;
    // window events wait, as in a run.
    waitWatchingLine(*arduinoPort_, *services_.clock, *services_.pump, services_.clock->now() + kStationSettleSeconds,
                     false);
    // A line that dies between two commands is told at once, and the port let
    // go; during a command, the command's next byte tells it.
    arduinoPort_->whenLineLost([this](const std::string& message) {
        // The release and the report are queued onto this window and run from the event loop after
        // the callback returns. Qt drops the call if the window no longer exists.
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                // While a manual command holds the line, nothing happens here. That command's next
                // write fails instead, and HeldArduinoPort releases the port and rethrows.
                if (lineInUse(LineUse::manualCommand)) return;
                releaseStationPort();
                report(QString::fromStdString(message), true);
            },
            Qt::QueuedConnection);
    });
    return *arduinoPort_;
}

HandsetCommandsWindow* HandsetCommandsWindow::forThisComputer()
{
    QtEventPump& pump = programEventPump();
    // The one event pump is passed both as the clock and as the event pump.
    HandsetCommandsServices services{&pump, &pump,
                                     [](int n) -> std::unique_ptr<StationPort> { return QtSerialStationPort::open(n); },
                                     &boardLibrary()};
    return new HandsetCommandsWindow(std::move(services));
}

void HandsetCommandsWindow::buildControls()
{
    auto* loco = new QGroupBox(QStringLiteral("Locomotive"), this);
    auto* locoForm = new QFormLayout;
    locoForm->addRow(QStringLiteral("Adresse"), spinBox("LocoAddress", 0, kDccLastAddress, 3));
    auto* forward = new QRadioButton(QStringLiteral("Marche avant"));
    forward->setObjectName(QStringLiteral("LocoForward"));
    forward->setChecked(true);
    auto* backward = new QRadioButton(QStringLiteral("Marche arrière"));
    backward->setObjectName(QStringLiteral("LocoBackward"));
    auto* direction = new QHBoxLayout;
    direction->addWidget(forward);
    direction->addWidget(backward);
    locoForm->addRow(QStringLiteral("Sens"), direction);
    locoForm->addRow(QStringLiteral("Vitesse"), spinBox("LocoSpeed", 0, kLenzLastSpeed, 0));
    auto* functions = new QHBoxLayout;
    // Nine boxes, F0 to F8. sendLoco finds them again by these object names, so the names and the
    // 0..8 bounds must match there.
    for (int n = 0; n <= 8; ++n) {
        auto* f = new QCheckBox(QStringLiteral("F%1").arg(n));
        f->setObjectName(QStringLiteral("F%1").arg(n));
        functions->addWidget(f);
    }
    locoForm->addRow(QStringLiteral("Fonctions"), functions);
    auto* locoButton = new QPushButton(QStringLiteral("Envoyer à la locomotive"));
    locoButton->setObjectName(QStringLiteral("SendLoco"));
    locoForm->addRow(locoButton);
    loco->setLayout(locoForm);

    auto* accessory = new QGroupBox(QStringLiteral("Accessoire"), this);
    auto* accessoryForm = new QFormLayout;
    accessoryForm->addRow(QStringLiteral("Numéro"), spinBox("AccessoryNumber", 0, kMaxAccessoryNumber, 1));
    // The position is only 0 or 1.
    accessoryForm->addRow(QStringLiteral("Position"), spinBox("AccessoryPosition", 0, 1, 1));
    auto* accessoryButton = new QPushButton(QStringLiteral("Commuter l'accessoire"));
    accessoryButton->setObjectName(QStringLiteral("SendAccessory"));
    accessoryForm->addRow(accessoryButton);
    accessory->setLayout(accessoryForm);

    status_ = new QLabel(QStringLiteral("Les commandes partent vers la centrale choisie dans le menu « Système », "
                                        "sur le port enregistré dans la fenêtre principale."),
                         this);
    status_->setObjectName(QStringLiteral("Etat"));
    status_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(loco);
    layout->addWidget(accessory);
    layout->addWidget(status_);
    resize(520, 360);

    connect(locoButton, &QPushButton::clicked, this, guarded(this, [this] { sendLoco(); }));
    connect(accessoryButton, &QPushButton::clicked, this, guarded(this, [this] { sendAccessory(); }));
}

void HandsetCommandsWindow::sendLoco()
{
    LocoOrder order;
    // Controls are found by object name on each click. The names given in buildControls are the
    // only tie between the two, and a renamed control makes findChild return null here.
    order.address = findChild<QSpinBox*>(QStringLiteral("LocoAddress"))->value();
    order.forward = findChild<QRadioButton*>(QStringLiteral("LocoForward"))->isChecked();
    order.speed = findChild<QSpinBox*>(QStringLiteral("LocoSpeed"))->value();
    for (int n = 0; n <= 8; ++n) order.functions[n] = findChild<QCheckBox*>(QStringLiteral("F%1").arg(n))->isChecked();
    command([order](StationKind stationKind, StationLink& link) {
        sendLocoOrder(stationKind, link, order);
        return QStringLiteral("Locomotive %1 : envoyé à %2.").arg(order.address).arg(stationName(stationKind));
    });
}

void HandsetCommandsWindow::sendAccessory()
{
    int number = findChild<QSpinBox*>(QStringLiteral("AccessoryNumber"))->value();
    int position = findChild<QSpinBox*>(QStringLiteral("AccessoryPosition"))->value();
    // The board pointer is copied out so the lambda can capture it by value with the number and
    // the position. sendAccessoryOrder decides by kind whether the board is used.
    k8055d* board = services_.board;
    command([=](StationKind stationKind, StationLink& link) {
        sendAccessoryOrder(stationKind, link, *board, number, position);
        return QStringLiteral("Accessoire %1 : position %2 envoyée.").arg(number).arg(position);
    });
}

void HandsetCommandsWindow::command(const std::function<QString(StationKind stationKind, StationLink& link)>& send)
{
    // attemptTelling runs this lambda before command returns, so capturing by reference holds.
    auto sendOnItsPort = [&] {
        // Let go after a port opened for this command only is closed.
        StationLineGuard guard(LineUse::manualCommand);
        // The station kind and the port number are read for each command. A change made in the
        // main window applies to the next click without reopening the panel.
        StationKind stationKind = ReadInterfaceSettings().StationKind;
        // Deferred: the port number is read, and a missing number refused, only when a byte is
        // about to be written.
        auto comNumber = [] {
            std::optional<int16_t> com = readStationPortNumber();
            if (!com) {
                throw UserError(std::string("Le port de la centrale n'est pas enregistré (") + kStationPortFile +
                                ") : entrez son numéro dans la fenêtre principale et cliquez « valider ».");
            }
            return static_cast<int>(*com);
        };
        NamedWindowCaptions captions(captionWindowFor(stationKind));
        if (stationKind == StationKind::SPROG || isLenzStation(stationKind)) {
            // A SPROG or Lenz command first closes any Arduino port still held on the station's
            // COM port, for instance one held from before the station kind was changed.
            releaseStationPort();
            StationPortOpener open = services_.openPort;
            // The int the opener receives is ignored; the saved number is read through comNumber
            // at the first write. port is local, so its port closes when this lambda ends.
            PortOpenedOnWrite port([open, comNumber](int) { return open(comNumber()); }, 0);
            StationLink link{port, *services_.clock, *services_.pump, captions};
            report(send(stationKind, link), false);
        } else {
            // HeldArduinoPort does not own the port, so the Arduino port stays open after the
            // command.
            HeldArduinoPort port(*this, comNumber);
            StationLink link{port, *services_.clock, *services_.pump, captions};
            report(send(stationKind, link), false);
        }
    };
    // Any failure inside, the guard's refusal and the missing port number included, has its text
    // passed to report as a problem, so it shows in the status line and in a message.
    attemptTelling([this](const QString& text) { report(text, true); }, QStringLiteral("La commande"), sendOnItsPort);
}

void HandsetCommandsWindow::report(const QString& text, bool problem)
{
    // frenchSpacing applies to the status line only; the message gets the text unchanged.
    status_->setText(QString::fromStdString(frenchSpacing(text.toStdString())));
    if (problem) showUserMessage(this, text);
}

}  // namespace ferovia

namespace ferovia {

OutsideWindow* makeHandsetCommandsWindow()
{
    return HandsetCommandsWindow::forThisComputer();
}

}  // namespace ferovia
