// The recording window: its layout, its loading and its small handlers, and
// the three buttons of the chain reaching the recorder, the builder and the
// export; a screenshot for review.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <new>
#include <optional>
#include <stdexcept>

#include "OfficeTestSupport.h"
#include "PortLender.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form1.h"
#include "app/windows/Form3.h"
#include "base/Errors.h"
#include "base/EscapeKey.h"
#include "base/VirtualClock.h"
#include "record/HandsetRecorder.h"
#include "record/RouteBuilder.h"
#include "record/window/Form2.h"
#include "record/window/RouteSaving.h"
#include "run/Settings.h"
#include "tools/StationScript.h"

namespace ferovia::test {
namespace {

// The window's services on the virtual clock; a recording's port is the
// in-process station, whose script plays the handset.
struct WindowFixture {
    // The station plays the given script under the name manette. The service lambdas capture this,
    // so a copy of services still reads and writes this fixture's fields.
    explicit WindowFixture(std::string_view stationScript = "")
        : station(clock, {parseStationScript(stationScript, "manette")}),
          services{clock,
                   clock,
                   escape,
                   sound,
                   ports.opener(),
                   [this]() -> std::optional<int16_t> {
                       // A set readError makes reading the saved port fail with that text as a
                       // UserError. Otherwise savedPort is returned, and its empty default stands
                       // for no saved number.
                       if (readError) throw UserError(readError);
                       return savedPort;
                   },
                   [this](int16_t n) { written.push_back(n); },
                   [this] { ++plansShown; }}
    {
    }

    TempWorkingDir dir;
    VirtualClock clock{0.0, 36000.0};
    EscapeLatch escape;
    RecordingSound sound{clock};
    InProcessStation station;
    // Opening a port through ports lends the in-process station and records each port number
    // opened.
    PortLender ports{clock, station};
    std::optional<int16_t> savedPort;
    const char* readError = nullptr;
    // Each number the window asks to save, in order; empty means nothing was saved.
    std::vector<int> written;
    // Counts calls to showLayoutPlan.
    int plansShown = 0;
    // The services refer to the clock, latch, sound and ports above, which are built before them.
    RecordingWindowServices services;
};

struct Expected {
    const char* name;
    const char* caption;
    // A negative x skips the position check, as for the option buttons.
    int x, y;
    int width, height;  // 0: the size of its caption
};

// Every kind of control and every area, in pixels of 15 twips.
const Expected kControls[] = {
    {"Command5", "Plan du réseau", 8, 8, 113, 25},
    {"Command7", "Enregistrement avec smartphone Bluetooth", 8, 72, 113, 57},
    {"Label2", "port COM ARDUINO", 280, 8, 0, 0},
    {"Text1", "9", 424, 8, 57, 25},
    {"Command4", "Valider", 504, 8, 73, 25},
    {"Command1", "Test sono", 344, 56, 105, 41},
    {"Command2", "Création du trajet", 464, 144, 113, 41},
    {"Label8", "Transfert du trajet dans FEROVIA", 608, 8, 201, 25},
    {"Label9", "numéro de l'itinéraire", 632, 56, 0, 0},
    {"Text7", "20", 776, 48, 41, 25},
    {"Label10", "numéro  du trajet", 632, 104, 0, 0},
    {"Text8", "1", 776, 96, 41, 25},
    {"Frame11", "Frame11", 688, 144, 137, 73},
    {"Option21", "trajet unique", -1, -1, 0, 0},
    {"Option22", "trajet en boucle", -1, -1, 0, 0},
    {"Frame12", "Frame12", 688, 224, 137, 65},
    {"Option23", "nouveau trajet", -1, -1, 0, 0},
    {"Option24", "ajouter au trajet", -1, -1, 0, 0},
    {"Command3", "Transférer dans FEROVIA", 712, 296, 113, 41},
    {"Command8", "Enregistrer comme trajet…", 584, 296, 113, 41},
    {"Label11", "Label11", 720, 384, 0, 0},
    {"Label4", "Label4", 720, 408, 145, 49},
    {"Label28", "Label28", 344, 464, 465, 17},
    {"Label3", "", 16, 488, 0, 0},
    {"Label42", "adresse", 144, 8, 0, 0},
    {"Label43", "Label43", 216, 8, 49, 17},
    {"Label12", "ma", 144, 32, 0, 0},
    {"Label16", "Label16", 216, 32, 49, 17},
    {"Label14", "fonctions1", 144, 72, 0, 0},
    {"Label18", "Label18", 216, 72, 49, 17},
    {"Label5", "détecteur 2", 144, 144, 0, 0},
    {"Label23", "Label23", 216, 144, 49, 17},
    {"Label33", "détecteur 8", 144, 288, 0, 0},
    {"Label36", "Label36", 216, 288, 49, 17},
    {"Label40", "numag", 304, 224, 0, 0},
    {"Label38", "Label38", 368, 224, 49, 17},
    {"Label41", "posag", 304, 256, 0, 0},
    {"Label39", "Label39", 368, 256, 49, 17},
    {"Label29", "0", 16, 464, 0, 0},
    {"Label30", "Label30", 96, 464, 0, 0},
    {"Label31", "Label31", 192, 464, 0, 0},
    {"Label1", "Label1", 728, 360, 0, 0},
};

// Each row is checked for caption, then place when x is not negative, then size when width is not
// zero. A control that is not found skips the other checks of its row.
TEST(Form2Layout, ControlsHaveTheirNamesCaptionsAndPlaces)
{
    WindowFixture f;
    Form2 form(f.services);
    EXPECT_EQ(form.objectName(), "Form2");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Enregistrement d'un trajet"));
    EXPECT_EQ(form.size(), QSize(897, 518));
    for (const Expected& e : kControls) {
        SCOPED_TRACE(e.name);
        QWidget* w = control<QWidget>(form, e.name);
        if (!w) continue;
        EXPECT_EQ(captionOf(w), QString::fromUtf8(e.caption));
        if (e.x >= 0) {
            EXPECT_EQ(w->pos(), QPoint(e.x, e.y));
        }
        if (e.width) {
            EXPECT_EQ(w->size(), QSize(e.width, e.height));
        }
    }
    EXPECT_TRUE(control<QRadioButton>(form, "Option21")->isChecked());
    EXPECT_FALSE(control<QRadioButton>(form, "Option22")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(form, "Option23")->isChecked());
    EXPECT_FALSE(control<QRadioButton>(form, "Option24")->isChecked());
    // The four options sit in pairs inside Frame11 and Frame12, so in Qt each pair is exclusive on
    // its own.
    EXPECT_EQ(control<QWidget>(form, "Option21")->parentWidget()->objectName(), "Frame11");
    EXPECT_EQ(control<QWidget>(form, "Option24")->parentWidget()->objectName(), "Frame12");
}

TEST(Form2Layout, SevenCantonFramesWithOnSelected)
{
    WindowFixture f;
    Form2 form(f.services);
    // Lefts step by 96 pixels from 24: the fourth, Frame7, is at 24 + 3 × 96 = 312.
    const int lefts[7] = {24, 120, 216, 312, 408, 504, 600};
    for (int k = 0; k < 7; ++k) {
        const std::string name = "Frame" + std::to_string(k + 4);
        SCOPED_TRACE(name);
        auto* frame = control<QGroupBox>(form, name.c_str());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->title(), QStringLiteral("Canton %1").arg(k + 1));
        EXPECT_EQ(frame->geometry(), QRect(lefts[k], 384, 89, 65));
        auto* off = control<QRadioButton>(*frame, (name + "OFF").c_str());
        auto* on = control<QRadioButton>(*frame, (name + "ON").c_str());
        ASSERT_TRUE(off && on);
        EXPECT_EQ(off->text(), "OFF");
        EXPECT_EQ(on->text(), "ON");
        EXPECT_LT(off->y(), on->y());
        EXPECT_TRUE(on->isChecked());
        EXPECT_FALSE(off->isChecked());
        // Only Canton 1's OFF button is disabled.
        EXPECT_EQ(off->isEnabled(), k != 0);
    }
}

// The port number is read when the window is shown after being made or closed, not when it comes
// back from being hidden, so a typed number survives a hide.
TEST(Form2Loading, ReadsThePortNumberAtEachLoadingOnly)
{
    WindowFixture f;
    Form2 form(f.services);
    f.savedPort = 12;
    form.show();
    EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), "12");

    // Hidden and shown again: still loaded, the typed number stays.
    control<QLineEdit>(form, "Text1")->setText("7");
    form.hide();
    form.show();
    EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), "7");

    // Closed, then opened again: loaded again.
    form.close();
    f.savedPort = 3;
    form.show();
    EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), "3");
    EXPECT_TRUE(takeMessages(form).isEmpty());
}

// With nothing saved, or with a read that fails as a UserError, the field keeps the design's 9.
// Only the failure is told, with the error's own text first.
TEST(Form2Loading, WithoutASavedNumberTheDesignTextStays)
{
    WindowFixture f;
    Form2 form(f.services);
    form.show();
    EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), "9");
    EXPECT_TRUE(takeMessages(form).isEmpty());

    WindowFixture bad;
    bad.readError = "Fichier «\u00A0portcomb.txt\u00A0»\u00A0: «\u00A0x\u00A0» n'est pas un nombre entier.";
    Form2 other(bad.services);
    other.show();
    EXPECT_EQ(control<QLineEdit>(other, "Text1")->text(), "9");
    QStringList messages = takeMessages(other);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Fichier «\u00A0portcomb.txt\u00A0»")))
        << messages[0].toStdString();
}

// Only whole numbers that fit the int16_t the writer takes are saved: 40000 is above 32767, and 05
// gives 5.
TEST(Form2Handlers, ValiderSavesTheTypedNumber)
{
    struct Case {
        const char* typed;
        int saved;  // -1: refused with a message
    };
    const Case cases[] = {{"5", 5}, {"05", 5}, {"12.5", -1}, {"abc", -1}, {"", -1}, {"40000", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new fixture for each case, so written starts empty.
        WindowFixture f;
        Form2 form(f.services);
        control<QLineEdit>(form, "Text1")->setText(c.typed);
        control<QPushButton>(form, "Command4")->click();
        const QStringList messages = takeMessages(form);
        if (c.saved >= 0) {
            EXPECT_EQ(f.written, std::vector<int>({c.saved}));
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_TRUE(f.written.empty());
            EXPECT_EQ(messages.size(), 1);
        }
    }
}

TEST(Form2Handlers, TestSonoPlaysAtEveryClickAndPlanShowsTheLayoutPlan)
{
    WindowFixture f;
    Form2 form(f.services);
    // Each click plays sound/1.wav again: three clicks, three plays.
    for (int i = 0; i < 3; ++i) control<QPushButton>(form, "Command1")->click();
    ASSERT_EQ(f.sound.played.size(), 3u);
    for (const auto& [file, time] : f.sound.played) EXPECT_EQ(file, "sound/1.wav");
    control<QPushButton>(form, "Command5")->click();
    EXPECT_EQ(f.plansShown, 1);
    // The plan button stays enabled after the plan is shown.
    EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("Command5"))->isEnabled());
}

TEST(Form2Chain, RecordingUsesTheTypedPortWithoutSavingItAndShowsLiveValues)
{
    // The handset's two messages end up on Label43 and Label4. The escape pressed at 5.0 on the
    // virtual clock ends the recording, and the click returns only then.
    WindowFixture f("after open wait 3 send 8\nafter open wait 4 send 213");
    Form2 form(f.services);
    control<QLineEdit>(form, "Text1")->setText("5");
    f.clock.at(5.0, [&] { f.escape.press(); });
    control<QPushButton>(form, "Command7")->click();

    // The typed port 5 is opened but not saved: written stays empty.
    EXPECT_EQ(f.ports.opened, std::vector<int>({5}));
    EXPECT_TRUE(f.written.empty());
    EXPECT_EQ(control<QLabel>(form, "Label28")->text(), QStringLiteral("fin de l'enregistrement"));
    EXPECT_EQ(control<QLabel>(form, "Label43")->text(), "8");
    EXPECT_EQ(control<QLabel>(form, "Label4")->text(), "213");
    EXPECT_EQ(control<QLabel>(form, "Label22")->text(), "1");
    EXPECT_EQ(control<QLabel>(form, "Label23")->text(), "1");
    EXPECT_EQ(control<QLabel>(form, "Label3")->text(), "0");
    const std::string log = f.dir.read(kRecordingLogFile);
    // The recording log holds four lines, counted by their line feeds.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
    EXPECT_TRUE(takeMessages(form).isEmpty());
}

// Closing the window at 4.0 ends a recording with no script. The clock must not pass 4.1, so the
// close is seen at once.
TEST(Form2Chain, ClosingTheWindowEndsTheRecording)
{
    WindowFixture f;
    Form2 form(f.services);
    form.show();
    f.clock.at(4.0, [&] { form.close(); });
    control<QPushButton>(form, "Command7")->click();
    EXPECT_EQ(control<QLabel>(form, "Label28")->text(), QStringLiteral("fin de l'enregistrement"));
    EXPECT_LE(f.clock.now(), 4.1);
}

// Without the log, the button says why and writes nothing. With a two-line log, it writes a
// three-line draft whose last line repeats the second, and sets the status caption.
TEST(Form2Chain, CreationBuildsTheDraftRouteOrSaysWhyNot)
{
    WindowFixture f;
    Form2 form(f.services);
    control<QPushButton>(form, "Command2")->click();
    QStringList messages = takeMessages(form);
    ASSERT_EQ(messages.size(), 1);
    // The message names temp.txt and the current folder, and asks to record first.
    EXPECT_EQ(messages[0].toStdString(), "Le journal «\u00A0temp.txt\u00A0» est introuvable" + inCurrentFolder() +
                                             "\u00A0: enregistrez d'abord un trajet.");

    f.dir.write(kRecordingLogFile, "3,1,4,0,0,0,0,0,0,0,0,0,100,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,104,0,0,0\r\n");
    control<QPushButton>(form, "Command2")->click();
    EXPECT_TRUE(takeMessages(form).isEmpty());
    EXPECT_EQ(
        f.dir.read(kDraftRouteFile),
        "3,1,4,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    EXPECT_EQ(control<QLabel>(form, "Label28")->text(), QStringLiteral("fin de la création du trajet"));
}

// A number that is not one is quoted back in the message. A valid one starts the export, whose
// workbook name shows on Label4 before the missing files stop it.
TEST(Form2Chain, TransferTakesTheWorkbookNumberAndSaysWhyItFailed)
{
    WindowFixture f;
    Form2 form(f.services);
    control<QLineEdit>(form, "Text7")->setText("abc");
    control<QPushButton>(form, "Command3")->click();
    QStringList messages = takeMessages(form);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("«\u00A0abc\u00A0»"))) << messages[0].toStdString();

    // No DraftRoute and no workbook here: the export starts, names the
    // workbook, and stops with a message.
    control<QLineEdit>(form, "Text7")->setText("20");
    control<QPushButton>(form, "Command3")->click();
    EXPECT_EQ(takeMessages(form).size(), 1);
    EXPECT_EQ(control<QLabel>(form, "Label4")->text(), "trajet 20.xls");
}

// The workbook is looked for in the layout folder as it is when the transfer
// starts, not when the window was made: another layout may have been opened.
TEST(Form2Chain, TransferFillsTheWorkbookOfTheLayoutFolderOpenNow)
{
    ::unsetenv("FEROVIA_PROGRAM_DIR");
    WindowFixture f;
    Form2 form(f.services);
    const std::filesystem::path layout = f.dir.path() / "réseau";
    const std::filesystem::path workbook = copyTestWorkbook(layout, "trajet 20.xls");
    const std::string original = fileBytes(workbook);
    f.dir.write("réseau/trajettemp1.txt", "3,1,4,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    // The working folder changes after the form is made; the export must use the folder current at
    // the click.
    std::filesystem::current_path(layout);

    control<QPushButton>(form, "Command3")->click();
    const QStringList messages = takeMessages(form);
    // No message is expected; any that appear are printed to explain the failure.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(control<QLabel>(form, "Label28")->text(), QStringLiteral("Transfert dans Excel réussi"));
    EXPECT_FALSE(fileBytes(workbook) == original) << "the workbook did not change";
    // The export leaves no office process behind.
    EXPECT_TRUE(officeProcessesLeft().empty());
}

// What a button calls may throw anything: what is no UserError is told in
// French too, and the window goes on answering its buttons.
TEST(Form2Handlers, AnUnexpectedErrorIsToldAndTheWindowGoesOn)
{
    const QString unexpected = QStringLiteral("L'action s'est arrêtée sur une erreur inattendue");
    struct Case {
        const char* button;
        std::function<void(RecordingWindowServices&)> fail;
        QString message;
    };
    // Each message is the fixed opening, then the exception's text after a colon. A thrown value
    // with no text, such as an int, gets ", sans description." instead.
    const Case cases[] = {
        {"Command4",
         [](RecordingWindowServices& s) {
             s.writePortNumber = [](int16_t) { throw std::runtime_error("disque plein"); };
         },
         unexpected + QStringLiteral("\u00A0: disque plein")},
        {"Command5", [](RecordingWindowServices& s) { s.showLayoutPlan = [] { throw 42; }; },
         unexpected + QStringLiteral(", sans description.")},
        {"Command7",
         [](RecordingWindowServices& s) {
             s.openPort = [](int) -> std::unique_ptr<StationPort> { throw std::bad_alloc(); };
         },
         unexpected + QStringLiteral("\u00A0: std::bad_alloc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        WindowFixture f;
        // Only the copy is broken, so each case's form gets one failing service and the fixture's
        // others.
        RecordingWindowServices services = f.services;
        c.fail(services);
        Form2 form(services);
        control<QPushButton>(form, c.button)->click();
        // Exactly one message per case.
        EXPECT_EQ(takeMessages(form), QStringList({c.message}));
        // A single play after the failure shows the window still answers its buttons.
        control<QPushButton>(form, "Command1")->click();
        EXPECT_EQ(f.sound.played.size(), 1u);
    }

    // At loading, the design's port number stays and the window says so.
    WindowFixture f;
    RecordingWindowServices services = f.services;
    // A read that fails with no UserError at loading still leaves the design's 9, and the message
    // adds that Valider will replace the file.
    services.readPortNumber = []() -> std::optional<int16_t> { throw std::runtime_error("lecture impossible"); };
    Form2 form(services);
    form.show();
    EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), "9");
    EXPECT_EQ(takeMessages(form),
              QStringList({unexpected + QStringLiteral("\u00A0: lecture impossible\nLe port affiché est "
                                                       "celui par défaut\u00A0; «\u00A0Valider\u00A0» remplacera "
                                                       "le fichier.")}));
}

// As the program wires it: opened from the main window, the port number in
// portcomb.txt, the layout plan of the main window.
TEST(Form2Wiring, OpenedFromTheMainWindowWithThePortFileAndThePlan)
{
    // The real reader and writer of the port file replace the fixture's lambdas, and the plan
    // button shows the main window's plan.
    WindowFixture f;
    f.dir.write(kRecordingPortFile, "12\r\n");
    Form1 form1;
    RecordingWindowServices services = f.services;
    services.readPortNumber = readRecordingPortNumber;
    services.writePortNumber = writeRecordingPortNumber;
    services.showLayoutPlan = [&form1] { form1.layoutPlanWindow().show(); };
    form1.setRecordingWindowOpener(recordingWindowOpener(services));

    control<QPushButton>(form1, "Command5")->click();
    Form2* form2 = nullptr;
    // The opened window is found among the visible top-level widgets by its object name.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "Form2" && w->isVisible()) form2 = static_cast<Form2*>(w);
    }
    ASSERT_NE(form2, nullptr);
    EXPECT_EQ(control<QLineEdit>(*form2, "Text1")->text(), "12");

    control<QLineEdit>(*form2, "Text1")->setText("5");
    control<QPushButton>(*form2, "Command4")->click();
    // The writer stores the number with a CR LF line end, like the port file read at opening.
    EXPECT_EQ(f.dir.read(kRecordingPortFile), "5\r\n");

    control<QPushButton>(*form2, "Command5")->click();
    EXPECT_TRUE(form1.layoutPlanWindow().isVisible());
    // Showing the plan does not hide the recording window.
    EXPECT_TRUE(form2->isVisible());

    // The same window at the next opening.
    form2->hide();
    // Reopening from the main window shows the same Form2 object, not a new one.
    control<QPushButton>(form1, "Command5")->click();
    EXPECT_TRUE(form2->isVisible());
    form1.layoutPlanWindow().hide();
    form2->hide();
}

// ScriptedQuestions answers the name and replace questions from texts and choices in turn, and
// records each question in asked.
TEST(Form2Chain, SaveAsRouteAsksANameAndConfirmsAReplacement)
{
    WindowFixture f;
    ScriptedQuestions answers;
    f.services.questions = answers.questions();
    Form2 form(f.services);
    auto save = [&form] { control<QPushButton>(form, "Command8")->click(); };

    // No draft yet, then a draft the run would refuse: told, nothing asked.
    save();
    // Both the missing draft and this one are refused by a message naming trajettemp1.txt, before
    // any question is asked.
    f.dir.write(kDraftRouteFile, "3,1,4,0,0,0,0,0,0,0,0,0,150,0,0,0\r\n");
    save();
    QStringList told = takeMessages(form);
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].contains("trajettemp1.txt")) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains("trajettemp1.txt")) << told[1].toStdString();
    EXPECT_TRUE(answers.asked.isEmpty());

    const std::string draft =
        "3,1,4,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";
    f.dir.write(kDraftRouteFile, draft);
    answers.texts = {QStringLiteral("gare")};
    save();
    EXPECT_TRUE(takeMessages(form).isEmpty());
    // The name gare saves a byte-for-byte copy of the draft as temp/gare.txt.
    EXPECT_EQ(f.dir.read("temp/gare.txt"), draft);
    EXPECT_EQ(control<QLabel>(form, "Label28")->text(), QStringLiteral("trajet enregistré : temp/gare.txt"));
    EXPECT_EQ(answers.asked, QStringList({routeNameQuestion()}));

    // The route exists: kept on "Annuler", replaced on "Remplacer".
    f.dir.write("temp/gare.txt", "9,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    answers.asked.clear();
    answers.texts = {QStringLiteral("gare"), QStringLiteral("gare")};
    // Choice 1 keeps the existing route and choice 0 replaces it, as the two saves that follow
    // show.
    answers.choices = {1, 0};
    save();
    EXPECT_EQ(f.dir.read("temp/gare.txt"), "9,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    save();
    EXPECT_EQ(f.dir.read("temp/gare.txt"), draft);
    EXPECT_EQ(answers.asked, QStringList({routeNameQuestion(), replaceRouteQuestion("gare"), routeNameQuestion(),
                                          replaceRouteQuestion("gare")}));
    EXPECT_TRUE(takeMessages(form).isEmpty());
}

TEST(Form2Layout, Screenshot)
{
    WindowFixture f;
    f.savedPort = 4;
    Form2 form(f.services);
    form.show();
    // Pending events are handled so the show takes effect before the screenshot is taken and
    // checked to be non-empty.
    QCoreApplication::processEvents();
    EXPECT_GT(std::filesystem::file_size(screenshot(form, "Form2")), 0u);
}

}  // namespace
}  // namespace ferovia::test
