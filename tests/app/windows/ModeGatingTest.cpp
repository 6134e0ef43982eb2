// The "Mode" entries gated by the station kind, the windows outside the
// system (closing one brings the main window back), the entries that do
// nothing, the recording window, the manual.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form1.h"
#include "app/windows/Form3.h"
#include "app/windows/OutsideWindows.h"

namespace ferovia::test {
namespace {

// Finds the menu entry by object name and triggers it as a user would.
void choose(Form1& form, const char* entry)
{
    control<QAction>(form, entry)->trigger();
}

// Stands for the recording window, which Form1 only shows and hides.
struct FakeForm2 {
    QWidget window;
    int opened = 0;
    FakeForm2() { window.setObjectName("Form2"); }
    void attach(Form1& form)
    {
        // Registers the opener on Form1; a Form1 with no opener shows a message instead, as the
        // last test checks.
        form.setRecordingWindowOpener([this] {
            ++opened;
            return &window;
        });
    }
};

TEST(ModeGating, EachEntryActsOnlyForItsStationKinds)
{
    struct Case {
        // Written as the first value of config.txt; -1 writes no config.txt at all.
        int stationKind;
        const char* entry;
        const char* window;  // shown instead of Form1; nullptr: nothing happens
    };
    // Only kind 1 opens TcoWindow and Form2; kinds 2 and 3 open the smartphone and handset
    // recording windows; kinds 0 and 7 open nothing.
    const Case cases[] = {
        {0, "TCO", nullptr},
        {0, "Enregistrement_smartphone", nullptr},
        {0, "Enregistrement_manette", nullptr},
        {1, "TCO", "TcoWindow"},
        {1, "Enregistrement_smartphone", nullptr},
        {1, "Enregistrement_manette", "Form2"},
        {2, "TCO", nullptr},
        {2, "Enregistrement_smartphone", "SmartphoneRecordingWindow"},
        {2, "Enregistrement_manette", "HandsetRecordingWindow"},
        {3, "TCO", nullptr},
        {3, "Enregistrement_smartphone", "SmartphoneRecordingWindow"},
        {3, "Enregistrement_manette", "HandsetRecordingWindow"},
        {7, "TCO", nullptr},
        {7, "Enregistrement_smartphone", nullptr},
        {7, "Enregistrement_manette", nullptr},
        {-1, "TCO", nullptr},  // no config.txt reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stationKind) + " " + c.entry);
        TempWorkingDir dir;
        if (c.stationKind >= 0) dir.write("config.txt", std::to_string(c.stationKind) + ",1\r\n");
        Form1 form;
        FakeForm2 form2;
        form2.attach(form);
        form.show();
        // The plan and the recording window are up, as the recording window
        // leaves them; the entries hide them as they go.
        form.layoutPlanWindow().show();
        if (c.stationKind == 1 && std::string_view(c.entry) == "TCO") form2.window.show();
        // The visible windows before the choice; an entry that does nothing must leave this list
        // unchanged.
        QStringList before = visibleWindows();

        choose(form, c.entry);
        if (!c.window) {
            EXPECT_EQ(visibleWindows(), before);
        } else {
            EXPECT_FALSE(form.isVisible());
            EXPECT_TRUE(visibleWindows().contains(c.window)) << visibleWindows().join(",").toStdString();
            // Form2 may stay visible only when it is the window the entry opens.
            EXPECT_FALSE(visibleWindows().contains("Form2") && std::string_view(c.window) != "Form2");
            if (std::string_view(c.entry) != "TCO") {
                EXPECT_FALSE(form.layoutPlanWindow().isVisible());
            }
        }
        EXPECT_TRUE(takeMessages(form).isEmpty());
        form.layoutPlanWindow().hide();
        form2.window.hide();
    }
}

TEST(ModeGating, ClosingTheWindowOfAModeBringsTheMainWindowBack)
{
    for (int kind : {1, 2}) {
        for (const char* entry : {"TCO", "Enregistrement_smartphone", "Enregistrement_manette"}) {
            TempWorkingDir dir;
            dir.write("config.txt", std::to_string(kind) + ",0\r\n");
            Form1 form;
            FakeForm2 form2;
            form2.attach(form);
            form.show();
            choose(form, entry);
            // Entries that leave Form1 visible opened nothing for this kind and are skipped.
            if (form.isVisible()) continue;  // not an entry of this kind
            SCOPED_TRACE(std::to_string(kind) + " " + entry);
            // Counts lastWindowClosed; zero after the close shows that the program did not treat
            // it as its last window.
            QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
            QStringList shown = visibleWindows();
            ASSERT_EQ(shown.size(), 1);
            QWidget* window = nullptr;
            // With exactly one window visible, this loop finds the mode's window to close.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible()) window = w;
            }
            window->close();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(lastClosed.count(), 0);  // the program goes on
        }
    }
}

TEST(ModeGating, ItinerariesEntryDoesNothingAndLayoutPlanLooksForTheLayoutWorkbookInTheLayoutFolder)
{
    TempWorkingDir dir;
    dir.write("config.txt", "1,2\r\n");
    ::unsetenv("FEROVIA_PROGRAM_DIR");
    Form1 form;
    form.show();
    QStringList before = visibleWindows();
    choose(form, "Itinéraires");
    EXPECT_TRUE(takeMessages(form).isEmpty());
    // No dessin_réseau.xls in the layout: said, with the folder looked in.
    choose(form, "Plan_réseau");
    const QStringList messages = takeMessages(form);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("dessin_réseau.xls")));
    EXPECT_TRUE(messages[0].contains(QString::fromStdString(dir.path().string()))) << messages[0].toStdString();
    EXPECT_EQ(visibleWindows(), before);
    // config.txt is left unchanged and stays the only entry in the folder.
    EXPECT_EQ(dir.read("config.txt"), "1,2\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ModeGating, MenusShowTheirWindowsBesideTheMainWindow)
{
    TempWorkingDir dir;
    Form1 form;
    form.show();
    choose(form, "Liste_des_ports_COM");
    choose(form, "A_propos");
    choose(form, "Commandes_manette");
    EXPECT_EQ(visibleWindows(), QStringList({"Form1", "Form6", "Form7", "HandsetCommandsWindow"}));
    // Closing one while the main window is up changes nothing else.
    form.handsetCommandsWindow().close();
    EXPECT_TRUE(form.isVisible());
    // Opening and closing these windows writes no config.txt.
    EXPECT_FALSE(std::filesystem::exists("config.txt"));
}

TEST(ModeGating, RecordButtonOpensTheRecordingWindowWhateverTheSettings)
{
    // Kinds 0 and 7 disable the mode entries, yet Command5 opens the recording window once per
    // click, beside the main window.
    for (const char* config : {"0,0\r\n", "7,9\r\n", "1,1\r\n"}) {
        SCOPED_TRACE(config);
        TempWorkingDir dir;
        dir.write("config.txt", config);
        Form1 form;
        FakeForm2 form2;
        form2.attach(form);
        form.show();
        control<QPushButton>(form, "Command5")->click();
        EXPECT_EQ(form2.opened, 1);
        EXPECT_TRUE(form2.window.isVisible());
        EXPECT_TRUE(form.isVisible());
        form2.window.close();
        EXPECT_TRUE(form.isVisible());
    }
    // This Form1 has no recording-window opener, so clicking Command5 gives exactly one message.
    TempWorkingDir dir;
    Form1 withoutRecording;
    control<QPushButton>(withoutRecording, "Command5")->click();
    EXPECT_EQ(takeMessages(withoutRecording).size(), 1);
}

// Receives the file URLs the program opens instead of letting them reach a browser; the slot is
// named by string, which needs Q_OBJECT and the moc include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST(ModeGating, ManualOpensTheShippedPage)
{
    TempWorkingDir dir;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    Form1 form;
    {
        // The page shipped with the sources, when no program folder is named.
        ::unsetenv("FEROVIA_PROGRAM_DIR");
        choose(form, "Manuel");
        ASSERT_EQ(catcher.opened.size(), 1);
        QString page = catcher.opened[0].toLocalFile();
        EXPECT_TRUE(page.endsWith("/aide.html"));
        EXPECT_TRUE(QFile::exists(page));
    }
    {
        dir.write("program/aide.html", "<html></html>");
        ScopedEnv program("FEROVIA_PROGRAM_DIR", (dir.path() / "program").string());
        choose(form, "Manuel");
        ASSERT_EQ(catcher.opened.size(), 2);
        EXPECT_EQ(catcher.opened[1].toLocalFile().toStdString(), (dir.path() / "program" / "aide.html").string());
    }
    {
        // A program folder without aide.html opens no page, leaving the count at 2, and shows one
        // message naming the file.
        ScopedEnv program("FEROVIA_PROGRAM_DIR", (dir.path() / "empty").string());
        choose(form, "Manuel");
        EXPECT_EQ(catcher.opened.size(), 2);
        QStringList messages = takeMessages(form);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains("aide.html"));
    }
    // Removes the handler before catcher is destroyed, so later file URLs do not reach a deleted
    // object.
    QDesktopServices::unsetUrlHandler("file");
}

}  // namespace
}  // namespace ferovia::test

#include "ModeGatingTest.moc"
