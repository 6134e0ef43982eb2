// "Exécuter le ou les itinéraires" in the main window, on a pseudo-terminal
// linked as the station's COM port: the window's labels show the run, a
// second press during the run is refused with a message, and ESC in any
// window ends the itinerary.
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/EscapeFilter.h"
#include "app/Form1.h"
#include "app/WindowRun.h"
#include "base/qt/QtSoundPlayer.h"
#include "tools/PseudoTerminal.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

// A pseudo-terminal linked as COM 5 in a private settings folder.
struct LinkedStation {
    // The settings variable points into the test's folder first, and only then is the terminal
    // linked there as COM5, so the window finds this terminal under that port number and under no
    // other settings folder.
    explicit LinkedStation(const TempWorkingDir& dir) : config("XDG_CONFIG_HOME", (dir.path() / "config").string())
    {
        terminal.linkAs(dir.path() / "config/ferovia/ports/COM5");
        terminal.letGoOfPort();
    }

    // Drains every byte that can be read from the terminal's device, stopping at the first read
    // that returns nothing or fails, and gives them as ints so that an expectation can be written
    // as a plain list of numbers.
    std::vector<int> received() const
    {
        std::vector<int> bytes;
        unsigned char buffer[256];
        ssize_t n;
        while ((n = ::read(terminal.device(), buffer, sizeof buffer)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        return bytes;
    }

    // Declared before the terminal: members are built in declaration order and destroyed in
    // reverse, so the variable is set before the terminal exists and stays set until after it is
    // gone.
    ScopedEnv config;
    PseudoTerminal terminal;
};

struct MainWindow {
    // The filter is installed on the application, not on the form, so a key pressed in any window
    // reaches the latch; it is removed before the filter member is destroyed.
    MainWindow() { qApp->installEventFilter(&filter); }
    ~MainWindow() { qApp->removeEventFilter(&filter); }

    // The tests read the station's bytes and the labels right after this returns, so they rely on
    // the click coming back only once the run has ended.
    void runOnCom5()
    {
        control<QLineEdit>(form1, "Text1")->setText("5");
        control<QPushButton>(form1, "Command4")->click();
    }
    QString label(const char* name) { return control<QLabel>(form1, name)->text(); }

    // Member order matters: the latch, pump, player and form are built before the run that is
    // given them.
    EscapeLatch escape;
    EscapeFilter filter{escape};
    QtEventPump pump;
    QtSoundPlayer sound;
    Form1 form1;
    WindowRun run{form1, pump, sound, escape};
};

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
    // The port typed in Text1 is saved, as one line, in portcomarduino.txt.
    EXPECT_EQ(dir.read("portcomarduino.txt"), "5\r\n");
    EXPECT_EQ(takeMessages(w.form1),
              QStringList{"Un itinéraire est déjà en cours d'exécution : attendez sa fin ou appuyez sur ESC."});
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
    // Sent to a plain widget named Form6 after five and a half seconds, not to the main window;
    // only the application-wide filter can see it.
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
    // A link to a device path the test takes to be absent, so opening COM5 fails and the window
    // must name the port in its message.
    std::filesystem::create_symlink("/dev/serial/by-id/absent", dir.path() / "config/ferovia/ports/COM5");
    dir.write("f1.txt", "1\r\n");
    MainWindow w;
    w.runOnCom5();
    QStringList messages = takeMessages(w.form1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Le port COM5 (")) << messages[0].toStdString();
}
