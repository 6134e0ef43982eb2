// What the main window hands to the run: the port number of Command4, the
// captions by label name, ESC from any window; and the temp.txt operations.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/EscapeFilter.h"
#include "app/windows/Form1.h"
#include "app/windows/Form7.h"
#include "base/Errors.h"
#include "base/qt/ProgramFolder.h"
#include "base/widgets/WidgetCaptions.h"
#include "record/HandsetRecorder.h"

namespace ferovia::test {
namespace {

// Each case gets its own working folder and Form1, so nothing carries over between cases; a port
// of -1 means the handler must not be called and exactly one message must be shown.
TEST(RunButton, HandsTheStationPortNumberToTheRun)
{
    struct Case {
        const char* typed;
        int port;  // -1: refused before the run starts
    };
    // "05" is accepted as 5 despite its leading zero; a decimal, letters and an empty field are
    // refused, as is 99999, which does not fit the int16_t the run handler receives.
    const Case cases[] = {{"05", 5}, {"4", 4}, {"12.5", -1}, {"abc", -1}, {"", -1}, {"99999", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TempWorkingDir dir;
        Form1 form;
        std::vector<int> ports;
        form.setRunHandler([&ports](int16_t port) { ports.push_back(port); });
        control<QLineEdit>(form, "Text1")->setText(c.typed);
        control<QPushButton>(form, "Command4")->click();
        QStringList messages = takeMessages(form);
        if (c.port >= 0) {
            EXPECT_EQ(ports, std::vector<int>({c.port}));
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_TRUE(ports.empty());
            EXPECT_EQ(messages.size(), 1);
        }
    }
}

TEST(RunButton, ShowsWhyTheRunStopped)
{
    TempWorkingDir dir;
    Form1 form;
    // No run handler is set yet, and the click still shows one message rather than doing nothing.
    control<QPushButton>(form, "Command4")->click();
    EXPECT_EQ(takeMessages(form).size(), 1);  // no run attached

    // A UserError thrown by the run reaches the user as its own text, unchanged, as the only
    // message.
    form.setRunHandler([](int16_t) { throw UserError("Le port COM4 (/dev/ttyS3) ne peut pas être ouvert."); });
    control<QPushButton>(form, "Command4")->click();
    EXPECT_EQ(takeMessages(form), QStringList({"Le port COM4 (/dev/ttyS3) ne peut pas être ouvert."}));
}

// A later call for the same name replaces the earlier text, an unknown name is passed over without
// throwing, and a label never named keeps its empty caption.
TEST(WidgetCaptions, SetsTheLabelOfThatName)
{
    TempWorkingDir dir;
    Form1 form;
    WidgetCaptions captions(form);
    captions.setCaption("Label17", "212");
    captions.setCaption("Label4", "itinéraire N° 10");
    captions.setCaption("Label61_3", "1");
    captions.setCaption("Label17", "230");
    captions.setCaption("NoSuchLabel", "x");
    EXPECT_EQ(control<QLabel>(form, "Label17")->text(), "230");
    EXPECT_EQ(control<QLabel>(form, "Label4")->text(), QStringLiteral("itinéraire N° 10"));
    EXPECT_EQ(control<QLabel>(form, "Label61_3")->text(), "1");
    EXPECT_EQ(control<QLabel>(form, "Label5")->text(), "");
}

TEST(EscapeFilter, EscInAnyWindowPressesTheLatch)
{
    TempWorkingDir dir;
    EscapeLatch latch;
    EscapeFilter filter(latch);
    // Installed on the application, not one window, so it sees key presses for every window;
    // removed at the end because the filter is a local that dies with the test.
    qApp->installEventFilter(&filter);
    Form1 form;
    form.show();
    Form7 form7(nullptr, [] { return std::vector<SerialDevice>{}; });
    form7.show();

    QTest::keyClick(control<QLineEdit>(form, "Text1"), Qt::Key_A);
    EXPECT_FALSE(latch.pressedSinceLastQuery());
    QTest::keyClick(control<QLineEdit>(form, "Text1"), Qt::Key_Escape);
    EXPECT_TRUE(latch.pressedSinceLastQuery());
    // Reading the latch clears it: one Escape answers true once.
    EXPECT_FALSE(latch.pressedSinceLastQuery());  // one press, one answer
    QTest::keyClick(&form7, Qt::Key_Escape);
    EXPECT_TRUE(latch.pressedSinceLastQuery());
    // Text1 already held 4, the A was appended and Escape left the text alone, so the filter lets
    // keys through.
    EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), "4a");  // keys still reach their window
    qApp->removeEventFilter(&filter);
}

TEST(TempFileOperations, ReplaceTempTxtWithOneLine)
{
    TempWorkingDir dir;
    dir.write("temp.txt", "1,2,3\r\n4,5,6\r\n");
    // The whole file is replaced, not appended to: two CRLF lines become one.
    WriteTempOne();
    EXPECT_EQ(dir.read("temp.txt"), "1\r\n");
    WriteTempTwo();
    EXPECT_EQ(dir.read("temp.txt"), "2\r\n");
}

TEST(ProgramFiles, BesideTheProgramOrInItsShareFolder)
{
    TempWorkingDir dir;
    // programFolder follows the variable even before bin exists; findProgramFile gives an empty
    // path until the file is in share/ferovia, and a copy beside the program takes precedence.
    ScopedEnv program("FEROVIA_PROGRAM_DIR", (dir.path() / "bin").string());
    EXPECT_EQ(programFolder(), dir.path() / "bin");
    std::filesystem::create_directories(dir.path() / "bin");
    EXPECT_EQ(findProgramFile("aide.html"), std::filesystem::path());
    dir.write("share/ferovia/aide.html", "installed");  // the installed layout: bin/ and share/ferovia/
    EXPECT_EQ(findProgramFile("aide.html"), dir.path() / "share" / "ferovia" / "aide.html");
    dir.write("bin/aide.html", "beside");
    EXPECT_EQ(findProgramFile("aide.html"), dir.path() / "bin" / "aide.html");
}

}  // namespace
}  // namespace ferovia::test
