// "Exécuter le ou les itinéraires" in the main window, on a pseudo-terminal
// linked as the station's COM port: the window's labels show the run, a
// second press during the run is refused with a message, and ESC in any
// window ends the itinerary. The emergency stop from the button, from F12 in
// any window, and on closing the window during a run.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/EmergencyStopKey.h"
#include "app/windows/EscapeFilter.h"
#include "app/windows/Form1.h"
#include "app/windows/WindowRun.h"
#include "base/Errors.h"
#include "base/qt/QtSoundPlayer.h"
#include "tools/PseudoTerminal.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

// A pseudo-terminal linked as COM 5 in a private settings folder.
struct LinkedStation {
    explicit LinkedStation(const TempWorkingDir& dir) : config("XDG_CONFIG_HOME", (dir.path() / "config").string())
    {
        terminal.linkAs(dir.path() / "config/ferovia/ports/COM5");
        terminal.letGoOfPort();
    }

    // Every byte received so far, kept across calls.
    const std::vector<int>& received()
    {
        unsigned char buffer[256];
        ssize_t n;
        while ((n = ::read(terminal.device(), buffer, sizeof buffer)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        return bytes;
    }

    // Runs action once, from the window's events, when count bytes have come.
    void afterBytes(std::size_t count, QObject* context, std::function<void()> action)
    {
        auto* poll = new QTimer(context);
        QObject::connect(poll, &QTimer::timeout, context, [this, poll, count, action] {
            if (received().size() < count) return;
            poll->stop();
            poll->deleteLater();
            action();
        });
        poll->start(20);
    }

    ScopedEnv config;
    PseudoTerminal terminal;
    std::vector<int> bytes;
};

struct MainWindow {
    // The station port is COM n, or what openPort gives.
    explicit MainWindow(StationPortOpener openPort = {}) : run{form1, pump, sound, escape, std::move(openPort)}
    {
        qApp->installEventFilter(&filter);
        qApp->installEventFilter(&stopKey);
    }
    ~MainWindow()
    {
        qApp->removeEventFilter(&stopKey);
        qApp->removeEventFilter(&filter);
    }

    // A run that the stop failed to end ends by ESC after a while, so that
    // the test fails instead of waiting for ever.
    void escapeAfter(int ms)
    {
        QTimer::singleShot(ms, &form1, [this] { escape.press(); });
    }
    void runOnCom5()
    {
        control<QLineEdit>(form1, "Text1")->setText("5");
        control<QPushButton>(form1, "Command4")->click();
    }
    QString label(const char* name) { return control<QLabel>(form1, name)->text(); }

    EscapeLatch escape;
    EscapeFilter filter{escape};
    QtEventPump pump;
    QtSoundPlayer sound;
    Form1 form1;
    WindowRun run{form1, pump, sound, escape};
    EmergencyStopKey stopKey{[this] { form1.emergencyStop(); }};
};

// Train 5 forward at speed 12, waiting for ever on detector 1.
void waitingTrain(const TempWorkingDir& dir)
{
    dir.write("temp/attente.txt", "5,1,12,0,0,0,0,0,0,0,0,0,101,0,0,0\r\n5,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    dir.write("trajet01.txt", "attente\r\n");
    dir.write("f1.txt", "1\r\n");
}

const std::vector<int> kTrainThenStop = {5, 1, 112, 5, 150, 5, 190, 5, 1, 100};

}  // namespace

TEST(WindowRun, Command4RunsTheSelectionAndShowsItInTheLabels)
{
    TempWorkingDir dir;
    LinkedStation station(dir);
    dir.write("temp/seul.txt", "5,1,12,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    dir.write("trajet01.txt", "seul\r\n");
    dir.write("f1.txt", "1\r\n");
    MainWindow w;

    // A second press while the run goes on, from the window's own events.
    QTimer::singleShot(1000, &w.form1, [&] { control<QPushButton>(w.form1, "Command4")->click(); });
    w.runOnCom5();

    EXPECT_EQ(station.received(), (std::vector<int>{5, 1, 112, 5, 150, 5, 190}));
    EXPECT_EQ(w.label("Label4"), "fin de l'itinéraire");
    EXPECT_EQ(w.label("Label10"), "5");
    EXPECT_EQ(w.label("Label13"), "12");
    EXPECT_EQ(w.label("Label17"), "0");
    EXPECT_EQ(dir.read("portcomarduino.txt"), "5\r\n");
    EXPECT_EQ(takeMessages(w.form1),
              QStringList{"Un itinéraire est déjà en cours d'exécution\u00A0: attendez sa fin ou appuyez sur ESC."});
}

TEST(WindowRun, EscapeInAnotherWindowEndsTheItinerary)
{
    TempWorkingDir dir;
    LinkedStation station(dir);
    // Waits for ever on detector 1.
    dir.write("temp/attente.txt", "3,1,4,0,0,0,0,0,0,0,0,0,101,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    dir.write("trajet01.txt", "attente\r\n");
    dir.write("f1.txt", "1\r\n");
    MainWindow w;
    QWidget other;
    other.setObjectName("Form6");
    other.show();
    QTimer::singleShot(5500, &other, [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&other, &press);
    });
    w.runOnCom5();
    EXPECT_EQ(w.label("Label4"), "fin de l'itinéraire");
    EXPECT_EQ(w.label("Label5"), "1");
    EXPECT_TRUE(takeMessages(w.form1).isEmpty());
}

TEST(WindowRun, PortThatCannotBeOpenedIsNamedInAMessage)
{
    TempWorkingDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    std::filesystem::create_directories(dir.path() / "config/ferovia/ports");
    std::filesystem::create_symlink("/dev/serial/by-id/absent", dir.path() / "config/ferovia/ports/COM5");
    dir.write("temp/seul.txt", "5,1,12,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    dir.write("trajet01.txt", "seul\r\n");
    dir.write("f1.txt", "1\r\n");
    MainWindow w;
    w.runOnCom5();
    QStringList messages = takeMessages(w.form1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Le port COM5 (")) << messages[0].toStdString();
}

// Opening the port restarts an Arduino station: "Exécuter" and the stop with
// no run read the selection and every file it names first, and what cannot
// go is said with no port opened.
TEST(WindowRun, NothingOpensTheStationPortBeforeTheSelectionAndItsFilesAreRead)
{
    TempWorkingDir dir;
    std::vector<int> opened;
    MainWindow w([&opened](int n) -> std::unique_ptr<StationPort> {
        opened.push_back(n);
        throw UserError("Le port COM" + std::to_string(n) + " est ouvert.");
    });
    const QString chooseOne = QStringLiteral(
        "Choisissez au moins un itinéraire avant d'exécuter\u00A0: la sélection «\u00A0f1.txt\u00A0» n'en nomme "
        "aucun.");

    // No choice made yet; then a new selection, still empty.
    w.runOnCom5();
    EXPECT_EQ(takeMessages(w.form1), QStringList{chooseOne});
    dir.write("liste.txt", "\"Vite\"\r\n");
    control<QPushButton>(w.form1, "Command1")->click();
    w.runOnCom5();
    EXPECT_EQ(takeMessages(w.form1), QStringList{chooseOne});

    // Speed 30 would reach the station as byte 130, an accessory code.
    dir.write("temp/vite.txt", "5,1,30,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    dir.write("trajet01.txt", "vite\r\n");
    dir.write("f1.txt", "1\r\n");
    const QString speedRefused = QStringLiteral(
        "Trajet «\u00A0temp/vite.txt\u00A0», séquence 1, champ «\u00A0vitesse\u00A0»\u00A0: 30 est hors des "
        "limites (0 à 19).");
    w.runOnCom5();
    EXPECT_EQ(takeMessages(w.form1), QStringList{speedRefused});
    control<QPushButton>(w.form1, "ArretUrgence")->click();
    EXPECT_EQ(takeMessages(w.form1),
              QStringList{"Arrêt d'urgence impossible\u00A0: aucune locomotive connue. " + speedRefused});

    EXPECT_TRUE(opened.empty());
}

TEST(WindowRun, ButtonAndF12DuringARunStopTheTrainAndEndTheRun)
{
    for (bool fromKey : {false, true}) {
        SCOPED_TRACE(fromKey ? "F12 in another window" : "the button");
        TempWorkingDir dir;
        LinkedStation station(dir);
        waitingTrain(dir);
        MainWindow w;
        QWidget other;
        other.setObjectName("Form6");
        other.show();
        // Once the train's commands are out, the run waits on the detector.
        station.afterBytes(7, &other, [&] {
            if (fromKey) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
                QApplication::sendEvent(&other, &press);
            } else {
                control<QPushButton>(w.form1, "ArretUrgence")->click();
            }
        });
        w.escapeAfter(30000);
        w.runOnCom5();  // returns when the run has ended

        EXPECT_EQ(station.received(), kTrainThenStop);
        EXPECT_EQ(w.label("Label4"), "Arrêt d'urgence : 1 locomotive(s) arrêtée(s)");
        EXPECT_TRUE(takeMessages(w.form1).isEmpty());
    }
}

TEST(WindowRun, ButtonWithNoRunStopsTheSelectedTrainsOnThePortOfText1)
{
    TempWorkingDir dir;
    LinkedStation station(dir);
    waitingTrain(dir);
    MainWindow w;
    control<QLineEdit>(w.form1, "Text1")->setText("5");
    control<QPushButton>(w.form1, "ArretUrgence")->click();
    EXPECT_EQ(station.received(), (std::vector<int>{5, 1, 100}));
    EXPECT_EQ(w.label("Label4"), "Arrêt d'urgence : 1 locomotive(s) arrêtée(s)");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "portcomarduino.txt"));
    EXPECT_TRUE(takeMessages(w.form1).isEmpty());
}

TEST(WindowRun, ClosingTheWindowDuringARunStopsTheTrainThenCloses)
{
    TempWorkingDir dir;
    LinkedStation station(dir);
    waitingTrain(dir);
    MainWindow w;
    w.form1.show();
    station.afterBytes(7, &w.form1, [&] { w.form1.close(); });
    w.escapeAfter(30000);
    w.runOnCom5();
    // The run ended with the stop; the window stayed open for it.
    EXPECT_EQ(station.received(), kTrainThenStop);
    EXPECT_TRUE(w.form1.isVisible());
    // Back in the event loop, the window closes.
    QElapsedTimer waited;
    waited.start();
    while (w.form1.isVisible() && waited.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(w.form1.isVisible());
}
