// The manual command panel: what each station kind of config.txt sends (the
// Arduino station's port held and settled, the others' opened per command),
// and the refusals.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "HardwareTrace.h"
#include "PortLender.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/HandsetCommandsWindow.h"
#include "base/FrenchText.h"
#include "base/StationLineGuard.h"
#include "base/StationPort.h"
#include "link/ArduinoStation.h"
#include "link/Lenz.h"
#include "link/XpressNet.h"
#include "record/HandsetRecorder.h"
#include "run/ItineraryRun.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

// The lines are joined with no separator added, so the "\r\n" in each literal is part of the
// expected bytes.
std::vector<uint8_t> bytesOf(std::initializer_list<std::string> lines)
{
    std::vector<uint8_t> bytes;
    for (const std::string& line : lines) bytes.insert(bytes.end(), line.begin(), line.end());
    return bytes;
}

// Members are built in declaration order: the clock first, since the trace, the ports, the board
// and the station all take it. The window is declared last, so it is destroyed first, before the
// ports it may still hold.
class Panel : public ::testing::Test {
public:
    Panel()
    {
        // The port number 4 is written before the window exists, and the tests then expect
        // openings of port 4.
        dir.write("portcomarduino.txt", "4\r\n");
        // Wraps the lender so that, when failOnOpening is set, it runs before any port is lent. A
        // throwing hook therefore leaves ports.opened unchanged.
        auto opener = [this, lend = ports.opener()](int n) {
            if (failOnOpening) failOnOpening();
            return lend(n);
        };
        // The same virtual clock fills both of the first two slots, and openings go through the
        // wrapper above.
        window = std::make_unique<HandsetCommandsWindow>(HandsetCommandsServices{&clock, &clock, opener, &board});
    }

    // Looks a control up by object name and records a failure naming it when absent.
    template <typename T>
    T* control(const char* name)
    {
        T* c = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Only the listed function boxes are ticked. A box ticked by an earlier call on the same
    // window stays ticked.
    void loco(int address, bool forward, int speed, std::initializer_list<int> functionsOn = {})
    {
        control<QSpinBox>("LocoAddress")->setValue(address);
        control<QRadioButton>(forward ? "LocoForward" : "LocoBackward")->setChecked(true);
        control<QSpinBox>("LocoSpeed")->setValue(speed);
        for (int n : functionsOn) control<QCheckBox>(("F" + std::to_string(n)).c_str())->setChecked(true);
        control<QPushButton>("SendLoco")->click();
    }
    void accessory(int number, int position)
    {
        control<QSpinBox>("AccessoryNumber")->setValue(number);
        control<QSpinBox>("AccessoryPosition")->setValue(position);
        control<QPushButton>("SendAccessory")->click();
    }
    std::string status() { return control<QLabel>("Etat")->text().toStdString(); }
    // Joins every write recorded on the trace port, losing the boundaries between writes. Tests
    // that care about frames compare tracePort.writes instead.
    std::vector<uint8_t> written() const
    {
        std::vector<uint8_t> bytes;
        for (const auto& w : tracePort.writes) bytes.insert(bytes.end(), w.begin(), w.end());
        return bytes;
    }
    // The panel's port is the Arduino station, in-process: it boots when
    // opened and ignores the bytes of its boot.
    void onTheArduinoStation()
    {
        // Replacing the window destroys the previous one. The new one opens the in-process
        // station, which bypasses failOnOpening.
        window = std::make_unique<HandsetCommandsWindow>(
            HandsetCommandsServices{&clock, &clock, stationPorts.opener(), &board});
    }
    // The station's log lines that hold the text, once the last bytes written
    // have crossed the line.
    std::vector<std::string> stationLog(const std::string& containing)
    {
        // Advancing 0.1 s lets the bytes still in flight reach the station before its log is read.
        clock.advanceTo(clock.now() + 0.1);
        std::vector<std::string> lines;
        for (const std::string& line : station.logLines()) {
            if (line.find(containing) != std::string::npos) lines.push_back(line);
        }
        return lines;
    }

    TempWorkingDir dir;
    // Starting at 50.0 gives the trace entries their "50.000" stamp and puts the first station
    // byte at 53.0, which is 50 plus the 3 s wait.
    VirtualClock clock{50.0};
    HardwareTrace trace{clock};
    TracePort tracePort{trace};
    FakeBoard board{trace};
    // Each opening lends the one trace port.
    PortLender ports{clock, tracePort};
    std::function<void()> failOnOpening;  // throws what opening the port throws
    InProcessStation station{clock, {}};
    PortLender stationPorts{clock, station};
    std::unique_ptr<HandsetCommandsWindow> window;
};

}  // namespace

// The panel carries the object name and title of the window it replaces and has no Explication
// label.
TEST_F(Panel, TakesThePlaceOfTheHandsetCommandsWindow)
{
    EXPECT_EQ(window->objectName(), "HandsetCommandsWindow");
    EXPECT_EQ(window->windowTitle(), "Commandes manette");
    EXPECT_EQ(window->findChild<QLabel*>("Explication"), nullptr);
}

// With config.txt's first field at 1, each text line goes out twice in a row, and port 4 is opened
// and closed around this single command.
TEST_F(Panel, SprogLocoOnThePortOfPortcomarduinoOpenedForTheCommandOnly)
{
    dir.write("config.txt", "1,0\r\n");
    loco(3, true, 50, {0});
    EXPECT_EQ(written(), bytesOf({"A 3\r\n", "A 3\r\n", "> 50\r\n", "> 50\r\n", "O 3 90 93\r\n", "O 3 90 93\r\n",
                                  "O 3 B0 B3\r\n", "O 3 B0 B3\r\n"}));
    EXPECT_EQ(ports.opened, std::vector<int>{4});
    EXPECT_EQ(ports.closed, 1);
    EXPECT_NE(status().find("envoyé à la SPROG"), std::string::npos) << status();

    tracePort.writes.clear();
    loco(3, false, 0);
    // The third write of the second command is its speed line. Port 4 is opened again, so each
    // command takes its own opening and closing.
    EXPECT_EQ(tracePort.writes[2], bytesOf({"< 0\r\n"}));
    EXPECT_EQ(ports.opened, (std::vector<int>{4, 4}));
    EXPECT_EQ(ports.closed, 2);
}

// A bare widget named Form1 with a child Label11 is enough: the panel finds the label by these
// names and shows the line sent in it.
TEST_F(Panel, SprogAccessoryShowsItsLineInTheMainWindow)
{
    QWidget form1;
    form1.setObjectName("Form1");
    auto* label11 = new QLabel("Label11", &form1);
    label11->setObjectName("Label11");
    dir.write("config.txt", "1,1\r\n");
    accessory(3, 0);
    // With the second field at 1, the board is cleared first, at 50.000, before the line goes out
    // three times.
    EXPECT_EQ(trace.entries.front(), "50.000 board clear 3");
    EXPECT_EQ(written(), bytesOf({"O 81 FC 7D\r\n", "O 81 FC 7D\r\n", "O 81 FC 7D\r\n"}));
    EXPECT_EQ(label11->text(), "O 81 FC 7D");
}

TEST_F(Panel, LenzSendsItsMessagesAndShowsTheAccessoryInTheRecordingWindow)
{
    QWidget form2;
    form2.setObjectName("Form2");
    auto* label38 = new QLabel("Label38", &form2);
    label38->setObjectName("Label38");
    auto* label39 = new QLabel("Label39", &form2);
    label39->setObjectName("Label39");
    dir.write("config.txt", "3,1\r\n");  // the VM110 is not this command's
    accessory(6, 1);
    // An accessory request goes out as two frames, first with the flag true and then false.
    EXPECT_EQ(tracePort.writes, (std::vector<std::vector<uint8_t>>{accessoryRequestFrame(6, 1, true),
                                                                   accessoryRequestFrame(6, 1, false)}));
    EXPECT_EQ(label38->text(), "6");
    EXPECT_EQ(label39->text(), "1");
    EXPECT_EQ(board.calls, 0);

    tracePort.writes.clear();
    // Only F2 is ticked in this test, so the function states hold just that bit for both function
    // group frames.
    FunctionStates f{};
    f[2] = 1;
    loco(3, false, 20, {2});
    EXPECT_EQ(tracePort.writes,
              (std::vector<std::vector<uint8_t>>{lenzSpeedFrame(3, 0, 20), lenzFunctionGroup1Frame(3, f),
                                                 lenzFunctionGroup2Frame(3, f)}));
    // One opening and closing for the accessory and one for the locomotive.
    EXPECT_EQ(ports.closed, 2);
}

TEST_F(Panel, ArduinoStationGetsItsCodes)
{
    onTheArduinoStation();
    dir.write("config.txt", "0,0\r\n");
    loco(5, true, 12, {0, 1});
    // The seven values the station received for this command. Its log confirms one speed line and
    // two function group lines.
    EXPECT_EQ(station.writtenValues(), (std::vector<uint8_t>{5, 1, 112, 5, 167, 5, 190}));
    EXPECT_EQ(stationLog("commande vitesse").size(), 1u);
    EXPECT_EQ(stationLog("groupe de fonctions").size(), 2u);

    loco(5, true, 20);  // the Arduino station's speeds are 0 to 19
    // A refused command sends nothing, so the count stays at the first command's seven bytes.
    EXPECT_EQ(station.written().size(), 7u);
    EXPECT_NE(status().find("vitesses 0 à 19"), std::string::npos) << status();
}

TEST_F(Panel, ArduinoStationPortOpenedOnceSettledAndHeldWhileThePanelIsShown)
{
    // Opening the port restarts the station, which ignores what comes during
    // its boot: the panel opens it at the first command only, and waits the
    // run's 3 s before the first byte.
    onTheArduinoStation();
    dir.write("config.txt", "0,0\r\n");
    window->show();
    std::string duringSettle;
    // This runs while the first command waits, so the status captured at 51.0 shows the wait
    // itself. The first byte then lands at 53.0.
    clock.at(51.0, [&] { duringSettle = status(); });
    loco(5, true, 12);
    EXPECT_EQ(stationPorts.opened, std::vector<int>{4});
    EXPECT_NE(duringSettle.find("attente de 3 s"), std::string::npos) << duringSettle;
    ASSERT_FALSE(station.written().empty());
    EXPECT_DOUBLE_EQ(station.written().front().time, 53.0);

    // The next commands find it open and settled: they go out at once.
    accessory(6, 1);
    loco(5, true, 0);
    EXPECT_EQ(stationPorts.opened, std::vector<int>{4});
    EXPECT_EQ(stationPorts.closed, 0);
    // Index 7 holds the accessory's first byte, 0xFF as in
    // ArduinoStationGetsTheAccessoryRequestOfARun, so the first command took indices 0 to 6.
    const WrittenByte& request = station.written()[7];
    EXPECT_EQ(request.value, 0xFF);
    EXPECT_DOUBLE_EQ(request.time, 55.0);  // right after the locomotive's last byte

    // Closing the panel closes the port; the next command opens it anew.
    window->close();
    // Closing the window lets the port go at once; showing it again does not reopen the port until
    // a command needs it.
    EXPECT_EQ(stationPorts.closed, 1);
    window->show();
    accessory(6, 0);
    EXPECT_EQ(stationPorts.opened, (std::vector<int>{4, 4}));
    EXPECT_EQ(stationPorts.closed, 1);
    window->hide();
    // Hiding the window releases the port just as closing it does.
    EXPECT_EQ(stationPorts.closed, 2);

    // No log line may mention an ignored byte, which proves the wait kept every byte out of the
    // station's boot.
    EXPECT_EQ(stationLog("ignoré"), std::vector<std::string>{}) << "bytes lost in the station's boot";
    EXPECT_EQ(stationLog("commande vitesse").size(), 2u);
    EXPECT_EQ(stationLog("accessoire").size(), 2u);
}

TEST_F(Panel, ALineThatDiesIsToldAndThePortLetGoWhetherACommandGoesOnOrNot)
{
    // The expected status is the line-lost message for the simulated port's label, with French
    // spacing applied.
    const std::string lost = frenchSpacing(lineLostMessage("COM4 (station simulée)", kLineHungUp));
    onTheArduinoStation();
    dir.write("config.txt", "0,0\r\n");
    window->show();

    // During a command (its bytes at 53, 53.5, 54 …): the next byte tells it.
    station.hangUpAt(53.7);
    // Hung up at 53.7, between the bytes at 53.5 and 54: two bytes get through, and the next write
    // reveals the loss. The clock bound checks that the panel does not keep waiting long after the
    // loss.
    loco(5, true, 12);
    EXPECT_EQ(status(), lost);
    EXPECT_LE(clock.now(), 54.7);
    EXPECT_EQ(station.written().size(), 2u);
    EXPECT_FALSE(window->holdsStationPort());
    EXPECT_EQ(stationPorts.closed, 1);
}

TEST_F(Panel, ALineThatDiesBetweenTwoCommandsIsToldAtOnceAndThePortLetGo)
{
    onTheArduinoStation();
    dir.write("config.txt", "0,0\r\n");
    window->show();
    loco(5, true, 12);
    ASSERT_TRUE(window->holdsStationPort());

    station.hangUpAt(clock.now() + 10.0);
    clock.advanceTo(clock.now() + 10.0);
    // The hang-up happens with no command running. Processing events lets the panel notice it,
    // report it and drop the port without a further command.
    QCoreApplication::processEvents();
    EXPECT_EQ(status(), frenchSpacing(lineLostMessage("COM4 (station simulée)", kLineHungUp)));
    EXPECT_FALSE(window->holdsStationPort());
    EXPECT_EQ(stationPorts.closed, 1);
}

TEST_F(Panel, ARunOrARecordingTakesTheArduinoPortFromThePanel)
{
    onTheArduinoStation();
    dir.write("config.txt", "0,0\r\n");
    window->show();
    CaptionLog captions;
    RecordingSound sound{clock};
    EscapeLatch escape;
    int closesAtOpening = -1;
    // Records how many closings the station's ports had seen when the run or recording opens its
    // own port, then throws so neither goes further.
    StationPortOpener open = [&](int) -> std::unique_ptr<StationPort> {
        closesAtOpening = stationPorts.closed;
        throw UserError("Le port COM4 est introuvable.");
    };

    // A selection that loads: the run reads it before it opens its port.
    dir.write("temp/seul.txt", "5,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    dir.write("trajet01.txt", "seul\r\n");
    dir.write("f1.txt", "1\r\n");
    // This command makes the panel hold the station port again before the run starts.
    loco(5, true, 12);
    RunEnvironment run{clock, clock, captions, sound, escape, open};
    // The run is built as a temporary and is expected to fail with the error thrown by open.
    EXPECT_THROW(ItineraryRun(4, run), UserError);
    // The value 1 means the panel had already closed its port when the run tried to open one.
    EXPECT_EQ(closesAtOpening, 1) << "the panel still held the port when the run opened it";

    loco(5, true, 0);
    RecordingEnvironment recording{clock, clock, captions, escape, open};
    // The recording must likewise take the port from the panel, which makes a second closing.
    EXPECT_THROW(HandsetRecord(4, recording), UserError);
    EXPECT_EQ(closesAtOpening, 2) << "the panel still held the port when the recording opened it";
    EXPECT_EQ(stationPorts.opened, (std::vector<int>{4, 4}));
}

TEST_F(Panel, ArduinoStationGetsTheAccessoryRequestOfARun)
{
    onTheArduinoStation();
    dir.write("config.txt", "0,0\r\n");
    accessory(6, 1);
    EXPECT_EQ(station.writtenValues(), (std::vector<uint8_t>{0xFF, 0xFE, 0x52, 0x01, 0x8B, 0xD8}));
    // With the second field at 0, the board is never called, even for an accessory.
    EXPECT_EQ(board.calls, 0);

    // With the VM110 chosen, the board serves accessories 1 to 8 and the
    // station the others.
    dir.write("config.txt", "0,1\r\n");
    accessory(6, 0);
    EXPECT_EQ(board.calls, 1);
    // Accessory 6 went to the board, so the station still holds only the six bytes of the first
    // request.
    EXPECT_EQ(station.written().size(), 6u);
    accessory(9, 0);
    EXPECT_EQ(board.calls, 1);
    const std::vector<uint8_t> all = station.writtenValues();
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 6, all.end()),
              (std::vector<uint8_t>{0xFF, 0xFE, 0x52, 0x02, 0x88, 0xD8}));
    EXPECT_EQ(stationLog("accessoire").size(), 2u) << "the station took both requests";
}

TEST_F(Panel, BoardOnlyNeedsNoPort)
{
    dir.write("config.txt", "0,1\r\n");
    dir.write("portcomarduino.txt", "");
    accessory(8, 1);
    // A blank port file is enough here: the board needs no port, and its single trace entry is the
    // whole effect.
    EXPECT_EQ(trace.entries, std::vector<std::string>{"50.000 board set 8"});
    EXPECT_TRUE(ports.opened.empty());
}

TEST_F(Panel, RefusalsSendNothingAndSayWhy)
{
    struct Case {
        const char* config;
        const char* portFile;  // nullptr: none
        bool run;
        std::function<void(Panel&)> act;
        const char* message;
    };
    // Each case sets config.txt and the port file, optionally marks the line as used by an
    // itinerary run, then checks that the status contains the case's fragment.
    const Case cases[] = {
        {"1,1\r\n", "4\r\n", true, [](Panel& p) { p.loco(3, true, 5); }, "itinéraire est en cours"},
        {"1,1\r\n", "4\r\n", true, [](Panel& p) { p.accessory(2, 1); }, "itinéraire est en cours"},
        {"1,0\r\n", nullptr, false, [](Panel& p) { p.loco(3, true, 5); }, "portcomarduino.txt"},
        {"2,0\r\n", "4\r\n", false, [](Panel& p) { p.loco(300, true, 5); }, "adresses de locomotive 0 à 255"},
        {"2,0\r\n", "4\r\n", false, [](Panel& p) { p.accessory(0, 1); }, "accessoires 1 à 1024"},
        {"1,0\r\n", "4\r\n", false, [](Panel& p) { p.accessory(17, 1); }, "accessoires 1 à 16"},
        {"x\r\n", "4\r\n", false, [](Panel& p) { p.accessory(2, 1); }, "config.txt"},
    };
    for (const Case& c : cases) {
        dir.write("config.txt", c.config);
        // The port file is removed first so that a case with nullptr really has none. Removing a
        // missing file is not an error.
        std::filesystem::remove("portcomarduino.txt");
        if (c.portFile) dir.write("portcomarduino.txt", c.portFile);
        // The guard lives only for one iteration of the loop, so the later cases find the line
        // free.
        std::optional<StationLineGuard> run;
        if (c.run) run.emplace(LineUse::itineraryRun);
        c.act(*this);
        EXPECT_NE(status().find(c.message), std::string::npos) << c.config << ": " << status();
    }
    // Across every case, no port was opened, no byte written and no board call made.
    EXPECT_TRUE(ports.opened.empty());
    EXPECT_TRUE(tracePort.writes.empty());
    EXPECT_EQ(board.calls, 0);
}

TEST_F(Panel, ASecondCommandDuringTheWaitsOfTheFirstIsRefused)
{
    dir.write("config.txt", "2,0\r\n");
    std::string nested;
    // Fires at 50.2, while the first command is still waiting, and sends an accessory from inside
    // that wait.
    clock.at(50.2, [&] {
        accessory(1, 1);
        nested = status();
    });
    loco(3, true, 5);
    EXPECT_NE(nested.find("déjà en cours"), std::string::npos) << nested;
    // The nested accessory added no frame, and the port was opened only once.
    EXPECT_EQ(tracePort.writes.size(), 3u);  // the locomotive's three frames only
    EXPECT_EQ(ports.opened.size(), 1u);
}

TEST_F(Panel, AnUnexpectedErrorIsToldAndTheNextCommandGoesThrough)
{
    dir.write("config.txt", "0,0\r\n");
    // A std::exception gives its what() after a colon with a no-break space. Anything else thrown
    // gives a message without a description.
    const std::pair<std::function<void()>, std::string> failures[] = {
        {[] { throw std::runtime_error("périphérique arraché"); },
         "La commande s'est arrêtée sur une erreur inattendue\u00A0: périphérique arraché"},
        {[] { throw 42; }, "La commande s'est arrêtée sur une erreur inattendue, sans description."},
    };
    for (const auto& [failure, told] : failures) {
        failOnOpening = failure;
        loco(3, true, 5);
        EXPECT_EQ(status(), told);
        // Each failure is shown to the user exactly once, as the same text as the status.
        EXPECT_EQ(takeMessages(*window), QStringList({QString::fromStdString(told)}));
    }
    failOnOpening = nullptr;
    loco(3, true, 5);
    EXPECT_NE(status().find("envoyé à la centrale Arduino"), std::string::npos) << status();
    // The failing openings threw before the lender was reached, so only this last one is counted.
    EXPECT_EQ(ports.opened, std::vector<int>{4});
    EXPECT_TRUE(takeMessages(*window).isEmpty());
}
