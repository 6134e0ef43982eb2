// The windowed program ended from outside (ProgramEnd): SIGTERM, SIGHUP,
// SIGINT and SIGQUIT raised in this process with the program's handlers
// installed, during a run of the main window and during a recording, on the
// virtual clock against the in-process station. The window's events run at
// every yield of the operation, as on the program's own pump; the test runs
// the application's event loop, which the end must leave.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <csignal>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form1.h"
#include "app/windows/ProgramEnd.h"
#include "app/windows/WindowRun.h"
#include "base/VirtualClock.h"
#include "record/window/Form2.h"
#include "run/EmergencyStop.h"
#include "tools/InProcessStation.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

struct ProgramOnVirtualClock {
    ProgramOnVirtualClock()
    {
        clock.onYield([] { QCoreApplication::processEvents(); });
        // Should the end do nothing, ESC ends the operation after a while,
        // so that the test fails instead of waiting for ever.
        clock.at(300.0, [this] { escape.press(); });
    }

    // Clicks the button of window from the event loop, then runs the loop:
    // its exit code, 2 when nothing asked it to end once the click returned.
    int clickAndRunEventLoop(QWidget& window, const char* button)
    {
        QObject watchdog;
        QTimer::singleShot(0, &window, [&] {
            control<QPushButton>(window, button)->click();
            QTimer::singleShot(1000, &watchdog, [] { QCoreApplication::exit(2); });
        });
        return QApplication::exec();
    }

    TempWorkingDir dir;
    VirtualClock clock{0.0};
    InProcessStation station{clock, {}};
    RecordingSound sound{clock};
    EscapeLatch escape;
    Form1 form1;
    WindowRun run{form1, clock, clock, sound, escape, [this](int) { return station.open(); }};

    // A recording window on the same clock, station and ESC.
    RecordingWindowServices recordingServices()
    {
        return {.clock = clock,
                .pump = clock,
                .escape = escape,
                .sound = sound,
                .openPort = [this](int) { return station.open(); },
                .readPortNumber = [] { return std::optional<int16_t>(); }};
    }
};

QString label(QWidget& window, const char* name)
{
    return control<QLabel>(window, name)->text();
}

bool sameAction(int signal, const struct sigaction& before)
{
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler == before.sa_handler;
}

}  // namespace

TEST(ProgramEnd, SignalsDuringARunStopEachTrainWithNoCommandCutThenEndTheEventLoop)
{
    // Train 5 forward at speed 8, train 3 at speed 6, each waiting on a
    // detector that never reports. After the 3 s settle, train 5's speed goes
    // out from 3.0 to 4.0, its function groups to 5.0, then train 3's
    // commands from 5.0 to 7.0.
    const std::vector<uint8_t> train5 = {5, 1, 108, 5, 150, 5, 190};
    const std::vector<uint8_t> train3 = {3, 1, 106, 3, 150, 3, 190};
    const std::vector<uint8_t> stops = {5, 1, 100, 3, 1, 100};
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* name;
        int signal;
        double raised;
        std::vector<uint8_t> bytes;  // everything the run sent
        int stopped;
        const char* train3Speed;  // in the panel; train 3 is shown once its train pass began
    };
    const Case cases[] = {
        // Train 3's speed command ends with speed 0; its groups never go out.
        {"SIGTERM inside train 3's speed command", SIGTERM, 5.25, join({train5, {3, 1, 100}, stops}), 2, "0"},
        {"SIGHUP while both trains wait", SIGHUP, 20.0, join({train5, train3, stops}), 2, "0"},
        // Train 5's first group is sent whole, nothing after it but the stop.
        {"SIGINT inside train 5's first function group", SIGINT, 4.25, {5, 1, 108, 5, 150, 5, 1, 100}, 1, ""},
        // Before the run moved a train: the selection's trains, after the settle.
        {"SIGQUIT during the settle", SIGQUIT, 1.0, stops, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct sigaction before {};
        sigaction(c.signal, nullptr, &before);
        {
            ProgramOnVirtualClock program;
            program.dir.write("temp/nord.txt",
                              "5,1,8,0,0,0,0,0,0,0,0,0,101,0,0,0\r\n5,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
            program.dir.write("temp/sud.txt",
                              "3,1,6,0,0,0,0,0,0,0,0,0,102,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
            program.dir.write("trajet01.txt", "nord\r\nsud\r\n");
            program.dir.write("f1.txt", "1\r\n");
            ProgramEnd end(program.form1, program.escape);
            program.clock.at(c.raised, [&c] { std::raise(c.signal); });

            EXPECT_EQ(program.clickAndRunEventLoop(program.form1, "Command4"), 0);
            EXPECT_EQ(program.station.writtenValues(), c.bytes);
            EXPECT_LT(program.clock.now(), 300.0) << "ended by ESC, not by the signal";
            EXPECT_EQ(label(program.form1, "Label4").toStdString(), emergencyStopEndCaption(c.stopped));
            EXPECT_EQ(label(program.form1, "Label27"), c.train3Speed);
            EXPECT_TRUE(takeMessages(program.form1).isEmpty());
        }
        EXPECT_TRUE(sameAction(c.signal, before)) << "the signal's action is given back";
    }
}

TEST(ProgramEnd, SignalDuringARecordingEndsItAsEscapeThenEndsTheEventLoop)
{
    ProgramOnVirtualClock program;
    Form2 form2(program.recordingServices());
    ProgramEnd end(program.form1, program.escape);
    program.station.sendAt(4.0, {5});  // address 5 from the handset
    program.clock.at(10.0, [] { std::raise(SIGTERM); });

    EXPECT_EQ(program.clickAndRunEventLoop(form2, "Command7"), 0);
    EXPECT_LT(program.clock.now(), 300.0) << "ended by ESC, not by the signal";
    EXPECT_EQ(label(form2, "Label28"), "fin de l'enregistrement");
    EXPECT_TRUE(program.dir.read("temp.txt").starts_with("5,")) << program.dir.read("temp.txt");
    EXPECT_TRUE(program.station.writtenValues().empty());
}

TEST(ProgramEnd, ClosingTheMainWindowDuringARecordingEndsItAsEscape)
{
    ProgramOnVirtualClock program;
    Form2 form2(program.recordingServices());
    form2.show();
    program.form1.show();
    program.station.sendAt(4.0, {5});  // address 5 from the handset
    program.clock.at(10.0, [&program] { program.form1.close(); });

    program.clickAndRunEventLoop(form2, "Command7");
    EXPECT_LT(program.clock.now(), 300.0) << "ended by ESC, not by the window's close";
    EXPECT_EQ(label(form2, "Label28"), "fin de l'enregistrement");
    EXPECT_FALSE(form2.isVisible());
    EXPECT_FALSE(program.form1.isVisible());
    EXPECT_TRUE(program.dir.read("temp.txt").starts_with("5,")) << program.dir.read("temp.txt");
}
