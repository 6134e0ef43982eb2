// An exception that is no UserError, thrown from what a window's button or
// menu entry calls, is shown as a French message and the program goes on: the
// same window answers its next command.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <new>
#include <stdexcept>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form1.h"
#include "app/windows/Form7.h"

namespace ferovia::test {
namespace {

// A std::exception's what() text follows the colon after a no-break space; anything else thrown
// gives a fixed message without description.
TEST(UnexpectedErrors, MainWindowRunButtonNamesTheRun)
{
    struct Case {
        const char* label;
        std::function<void()> failure;
        QString message;
    };
    const Case cases[] = {
        {"std::exception", [] { throw std::out_of_range("index 5"); },
         QStringLiteral("L'exécution s'est arrêtée sur une erreur inattendue\u00A0: index 5")},
        {"no std::exception", [] { throw 7; },
         QStringLiteral("L'exécution s'est arrêtée sur une erreur inattendue, sans description.")},
    };
    // Each case builds a fresh form, so the second click checks recovery within that one window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempWorkingDir dir;
        Form1 form;
        std::vector<int> runs;
        bool fail = true;
        // The failure is thrown before push_back, so only the second click records a run; its port
        // 4 comes from Text1's initial contents.
        form.setRunHandler([&](int16_t port) {
            if (fail) c.failure();
            runs.push_back(port);
        });
        control<QPushButton>(form, "Command4")->click();
        EXPECT_EQ(takeMessages(form), QStringList({c.message}));

        fail = false;
        control<QPushButton>(form, "Command4")->click();
        EXPECT_EQ(runs, std::vector<int>({4}));
        EXPECT_TRUE(takeMessages(form).isEmpty());
    }
}

TEST(UnexpectedErrors, MainWindowButtonsAndMenuEntries)
{
    TempWorkingDir dir;
    dir.write("config.txt", "1,0\r\n");  // SPROG: "Enregistrement_manette" opens the recording window
    Form1 form;
    form.show();
    QWidget recording;
    recording.setObjectName(QStringLiteral("Form2"));
    bool fail = true;
    // While fail is true the opener throws std::bad_alloc; the button and the menu entry both
    // reach it, and each reports the same message once.
    form.setRecordingWindowOpener([&]() -> QWidget* {
        if (fail) throw std::bad_alloc();
        return &recording;
    });

    control<QPushButton>(form, "Command5")->click();
    control<QAction>(form, "Enregistrement_manette")->trigger();
    EXPECT_EQ(takeMessages(form),
              QStringList(2, QStringLiteral("L'action s'est arrêtée sur une erreur inattendue\u00A0: std::bad_alloc")));
    // After the error the main window stays shown and the recording window was never opened.
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(recording.isVisible());

    fail = false;
    // With the opener working again, the same button now opens the recording window.
    control<QPushButton>(form, "Command5")->click();
    EXPECT_TRUE(recording.isVisible());
    control<QPushButton>(form, "Command1")->click();  // the catalog is missing: told as before
    EXPECT_EQ(takeMessages(form).size(), 1);
    recording.close();
}

TEST(UnexpectedErrors, PortListWindowShowsWhyTheDeviceListFailed)
{
    TempWorkingDir dir;
    bool fail = true;
    // The device list is asked for when the window is built or shown, so its failure is reported
    // before any click.
    Form7 form7(nullptr, [&fail]() -> std::vector<SerialDevice> {
        if (fail) throw std::runtime_error("udev ne répond pas");
        return {};
    });
    form7.show();
    const QString why = QStringLiteral("L'action s'est arrêtée sur une erreur inattendue\u00A0: udev ne répond pas");
    EXPECT_EQ(takeMessages(form7), QStringList({why}));

    control<QPushButton>(form7, "Command1")->click();  // the survey fills the list, then the devices fail again
    EXPECT_EQ(control<QListWidget>(form7, "List1")->count(), 16);
    // Each failure is reported on its own: the earlier message was already taken, so only the new
    // one is present.
    EXPECT_EQ(takeMessages(form7), QStringList({why}));

    fail = false;
    // With the lister working, the same button shows no message.
    control<QPushButton>(form7, "Command1")->click();
    EXPECT_TRUE(takeMessages(form7).isEmpty());
    form7.close();
}

}  // namespace
}  // namespace ferovia::test
