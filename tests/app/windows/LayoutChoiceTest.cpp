// The layout folder of the windows: the first start's three choices, the
// layouts remembered in the user's settings folder, the "Réseau" menu of the
// main window, and a layout made from the demo that runs as the demo does.
// Every test keeps its settings folder (XDG_CONFIG_HOME) in its own temporary
// folder; the questions of the folders are answered by the test.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <fstream>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form1.h"
#include "app/windows/LayoutChoice.h"
#include "app/windows/LayoutFolders.h"
#include "app/windows/WindowRun.h"
#include "base/LayoutLock.h"
#include "base/VirtualClock.h"
#include "tools/InProcessStation.h"
#include "tools/StationScript.h"

using namespace ferovia;
using namespace ferovia::test;
namespace fs = std::filesystem;

namespace {

// The demo folder shipped with the sources; tests copy it and compare their copies against it, so
// it must never be changed here.
const fs::path kDemo = FEROVIA_EXAMPLES_DIR "/demo";

// A working folder with a settings folder of its own.
struct LayoutFixture {
    // Declared before config, whose initializer reads dir.path(): members are built in declaration
    // order, so moving this line below config would read a folder not yet built.
    TempWorkingDir dir;
    // The settings folder is a "config" subfolder that does not exist yet, so a test can check
    // that a start which chooses nothing never creates it.
    ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    // Supplies the scripted answers to folder and choice questions and records each question asked
    // in asked, which tests check when no question should have come.
    ScriptedQuestions answers;

    // Where the remembered layouts are kept, so a test can write, read or replace that list
    // directly.
    fs::path listFile() const { return dir.path() / "config" / "ferovia" / kRememberedLayoutsFile; }
};

// The files under folder, relative, with their contents.
std::map<std::string, std::string> filesUnder(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // Walks every level below folder, so a stray file anywhere in the tree changes the result.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        // Folders are kept with a trailing "/" and empty contents, so empty folders count; a new
        // empty layout compares equal to {{"sound/", ""}, {"temp/", ""}}.
        if (entry.is_directory()) {
            files[name + "/"] = "";
        } else {
            // Read in binary so CR LF line ends are compared byte for byte.
            std::ifstream in(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

// A message with the non-breaking spaces of French typography as plain ones.
QString plain(QString text)
{
    // Messages use U+00A0 and U+202F before French punctuation; both become plain spaces so
    // expected texts can be written with ordinary spaces.
    return text.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
}

// Captions come in a fixed order and a missing button is skipped, so one absent button shortens
// the list and fails the comparison with the expected four.
QStringList buttonCaptions(QWidget& dialog)
{
    QStringList captions;
    for (const char* name : {"NouveauReseauDemo", "NouveauReseau", "OuvrirReseau", "Quitter"}) {
        if (auto* b = dialog.findChild<QPushButton*>(QString::fromUtf8(name))) captions << b->text();
    }
    return captions;
}

void trigger(QWidget& window, const char* action)
{
    QAction* a = window.findChild<QAction*>(QString::fromUtf8(action));
    // An ASSERT in a void helper returns only from this helper; the calling test goes on with the
    // failure recorded.
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
}

// The bytes a run of the current folder's selection sends to the in-process
// station that plays the layout's station.txt, from "Exécuter le ou les
// itinéraires" to the run's end.
std::vector<uint8_t> bytesOfARun(Form1& form)
{
    VirtualClock clock{0.0};
    // The in-process station plays the station.txt of the current folder, so the run uses
    // whichever layout the test has entered.
    InProcessStation station{clock, {.script = readStationScript("station.txt")}};
    RecordingSound sound{clock};
    EscapeLatch escape;
    // Escape is pressed at 3600 virtual seconds so a run that would never end still stops; the
    // EXPECT_LT below then reports it.
    clock.at(3600.0, [&escape] { escape.press(); });  // a run that never ends fails below
    // Whatever number the run passes to its opener, it is connected to the in-process station.
    WindowRun run{form, clock, clock, sound, escape, [&station](int) { return station.open(); }};
    // Command4 starts the run, and the click returns only after the run ends.
    control<QPushButton>(form, "Command4")->click();
    EXPECT_LT(clock.now(), 3600.0) << "the run did not end by itself";
    EXPECT_TRUE(takeMessages(form).isEmpty());
    // What the station received; two runs of identical layouts must give identical bytes.
    return station.writtenValues();
}

}  // namespace

TEST(FirstStart, WithNoLayoutRememberedOffersTheThreeChoicesAndQuittingStartsNothing)
{
    LayoutFixture f;
    QStringList offered;
    // The zero-delay timer fires inside the dialog's modal loop once startLayout has shown it;
    // without it the test would block on the dialog.
    QTimer::singleShot(0, [&offered] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "PremierDemarrage");
        offered = buttonCaptions(*dialog);
        screenshot(*dialog, "premier-demarrage");
        control<QPushButton>(*dialog, "Quitter")->click();
    });
    // With no -C folder and no remembered layout, startLayout shows the first-start dialog, and
    // quitting returns no layout.
    EXPECT_EQ(startLayout(nullptr, f.answers.questions()), std::nullopt);
    EXPECT_EQ(offered,
              QStringList({"Nouveau réseau d'après la démo…", "Nouveau réseau vide…", "Ouvrir un réseau…", "Quitter"}));
    EXPECT_TRUE(f.answers.asked.isEmpty());
    // Quitting leaves the working folder where it was and never creates the settings folder.
    EXPECT_EQ(fs::current_path(), f.dir.path());
    EXPECT_FALSE(fs::exists(f.dir.path() / "config"));
}

TEST(FirstStart, ALayoutChosenIsEnteredRememberedAndTakenAgainAtTheNextStart)
{
    LayoutFixture f;
    const fs::path folder = f.dir.path() / "Mon réseau";
    // The folder question is answered with a folder that does not exist yet; choosing a new empty
    // layout creates it.
    f.answers.folders = {QString::fromStdString(folder.string())};
    {
        FirstStartDialog dialog(f.answers.questions());
        control<QPushButton>(dialog, "NouveauReseau")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.chosenLayout(), folder);
    }
    EXPECT_EQ(fs::current_path(), folder);
    // A new empty layout holds only the two empty folders sound and temp.
    EXPECT_EQ(filesUnder(folder), (std::map<std::string, std::string>{{"sound/", ""}, {"temp/", ""}}));

    // The next start asks nothing.
    fs::current_path(f.dir.path());
    // Holds no answers, so any question asked would appear in asked, checked at the end.
    ScriptedQuestions none;
    EXPECT_EQ(startLayout(nullptr, none.questions()), folder);
    EXPECT_EQ(fs::current_path(), folder);

    // -C DIR opens DIR and puts it first; a layout gone is passed over.
    const fs::path other = f.dir.path() / "autre";
    fs::create_directory(other);
    fs::current_path(other);
    // A folder passed as the -C argument is opened without a question and placed before the
    // layouts already remembered.
    EXPECT_EQ(startLayout(other.c_str(), none.questions()), other);
    EXPECT_EQ(rememberedLayouts(), (std::vector<fs::path>{other, folder}));
    // The empty folder is removed, so its remembered entry now names nothing and the next start
    // must pass over it to folder.
    fs::remove(other);
    fs::current_path(f.dir.path());
    EXPECT_EQ(startLayout(nullptr, none.questions()), folder);
    EXPECT_TRUE(none.asked.isEmpty());
}

TEST(FirstStart, AChoiceThatCannotBeMadeSaysWhyAndLeavesEverythingAsItWas)
{
    LayoutFixture f;
    f.dir.write("occupé/notes.txt", "à garder\r\n");
    f.dir.write("photos/train.jpg", "jpeg");
    struct Case {
        const char* name;
        const char* button;
        const char* folder;
        // Choice 1 gives up and choice 0 opens the folder anyway, as the final check shows.
        std::vector<int> choices;  // answers to "L'ouvrir quand même ?"
        const char* message;       // what the dialog says; none when the user gave up
    };
    const Case cases[] = {
        {"new layout in a folder that holds files",
         "NouveauReseau",
         "occupé",
         {},
         "n'est pas vide : un nouveau réseau se crée dans un dossier nouveau ou vide"},
        {"demo copied over a file", "NouveauReseauDemo", "occupé/notes.txt", {}, "existe déjà et n'est pas un dossier"},
        {"new layout in a parent folder that is missing",
         "NouveauReseau",
         "nulle-part/réseau",
         {},
         "qui doit contenir le nouveau réseau est introuvable"},
        {"open a folder that is missing", "OuvrirReseau", "absent", {}, "est introuvable"},
        {"open a folder with no layout file, then cancel", "OuvrirReseau", "photos", {1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A snapshot of the whole working folder, compared after each refusal to prove nothing was
        // created, moved or changed.
        const auto before = filesUnder(f.dir.path());
        f.answers.folders = {QString::fromStdString((f.dir.path() / c.folder).string())};
        f.answers.choices = {c.choices.begin(), c.choices.end()};
        FirstStartDialog dialog(f.answers.questions());
        // Shown, so that isVisible below can tell whether the refusal closed the dialog.
        dialog.show();
        control<QPushButton>(dialog, c.button)->click();
        const QStringList messages = takeMessages(dialog);
        if (c.message) {
            ASSERT_EQ(messages.size(), 1);
            // The dialog's message uses non-breaking spaces, so it is made plain before the
            // substring is looked for.
            EXPECT_TRUE(plain(messages[0]).contains(QString::fromUtf8(c.message))) << messages[0].toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays for another choice";
        EXPECT_EQ(dialog.chosenLayout(), std::nullopt);
        EXPECT_EQ(fs::current_path(), f.dir.path());
        EXPECT_EQ(filesUnder(f.dir.path()), before);
    }
    // A folder with no layout file opens when the user says so.
    f.answers.folders = {QString::fromStdString((f.dir.path() / "photos").string())};
    f.answers.choices = {0};
    FirstStartDialog dialog(f.answers.questions());
    control<QPushButton>(dialog, "OuvrirReseau")->click();
    EXPECT_EQ(dialog.chosenLayout(), f.dir.path() / "photos");
    EXPECT_TRUE(f.answers.asked.back().contains("ne contient aucun fichier de réseau"));
}

TEST(RememberedLayouts, MostRecentFirstEachOnceAtMostEightAndNoneFromAListThatCannotBeRead)
{
    LayoutFixture f;
    std::vector<fs::path> folders;
    // Ten folders remembered in order, more than the list keeps.
    for (int i = 1; i <= 10; ++i) {
        folders.push_back(f.dir.path() / ("réseau " + std::to_string(i)));
        fs::create_directory(folders.back());
        rememberLayout(folders.back());
    }
    // Remembering a folder again moves it to the front instead of adding it twice: after ten the
    // list is 10 down to 3, and remembering réseau 5 (folders[4]) gives 5, 10, 9, 8, 7, 6, 4, 3.
    rememberLayout(folders[4]);
    const std::vector<fs::path> expected = {folders[4], folders[9], folders[8], folders[7],
                                            folders[6], folders[5], folders[3], folders[2]};
    EXPECT_EQ(rememberedLayouts(), expected);

    // A list from another hand: CR LF, a blank line, a folder gone.
    std::ofstream(f.listFile(), std::ios::binary) << folders[1].string() << "\r\n\r\n/disparu\r\n"
                                                  << folders[0].string() << "\r\n";
    EXPECT_EQ(rememberedLayouts(), (std::vector<fs::path>{folders[1], folders[0]}));

    fs::remove(f.listFile());
    // The list file is replaced by a FIFO; reading must return empty instead of blocking while
    // waiting for a writer.
    ASSERT_EQ(::mkfifo(f.listFile().c_str(), 0600), 0);
    EXPECT_TRUE(rememberedLayouts().empty()) << "a FIFO is not read, nor waited on";
}

TEST(LayoutFromDemo, IsTheShippedDemoLessWhatARunLeftThere)
{
    LayoutFixture f;
    // A shipped demo where a run left its lock and a temporary.
    const fs::path program = f.dir.path() / "programme";
    fs::create_directories(program / "examples");
    // The demo is copied into a program folder named through FEROVIA_PROGRAM_DIR, so its copy can
    // be spoiled without touching the reference kDemo.
    fs::copy(kDemo, program / "examples" / "demo", fs::copy_options::recursive);
    // A lock file and a ".ferovia-" temporary left by a run; the comparison with the untouched
    // kDemo shows the new layout leaves both out.
    std::ofstream(program / "examples/demo" / kLayoutLockFile) << "4242 ferovia run";
    std::ofstream(program / "examples/demo/liste.txt.ferovia-a1b2c3") << "moitié";
    // The shipped liste.txt is made read-only to check that the copy gets owner write back.
    fs::permissions(program / "examples/demo/liste.txt", fs::perms::owner_read | fs::perms::group_read);
    ScopedEnv shipped("FEROVIA_PROGRAM_DIR", program.string());

    createLayoutFromDemo(f.dir.path() / "copie");
    EXPECT_EQ(filesUnder(f.dir.path() / "copie"), filesUnder(kDemo));
    EXPECT_EQ(fs::status(f.dir.path() / "copie/liste.txt").permissions() & fs::perms::owner_write,
              fs::perms::owner_write)
        << "the copy is the user's to change";

    // No demo shipped: said, and no folder left behind.
    ScopedEnv none("FEROVIA_PROGRAM_DIR", (f.dir.path() / "vide").string());
    // messageOf runs the call and returns the message of the error it reports.
    EXPECT_TRUE(plain(QString::fromStdString(messageOf([&] {
                    createLayoutFromDemo(f.dir.path() / "autre");
                }))).startsWith("La démo est introuvable : elle est livrée avec FEROVIA dans le dossier"));
    EXPECT_EQ(filesUnder(f.dir.path()).count("autre/"), 0u);
    // No ".ferovia-" temporary is left in the working folder by the failed copy.
    for (const auto& entry : fs::directory_iterator(f.dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".ferovia-"), std::string::npos);
    }
}

TEST(LayoutMenu, ANewLayoutFromTheDemoIsShownAndRunsAsTheDemoDoes)
{
    LayoutFixture f;
    // The demo itself, as the reference.
    fs::copy(kDemo, f.dir.path() / "démo", fs::copy_options::recursive);
    fs::current_path(f.dir.path() / "démo");
    std::vector<uint8_t> demoBytes;
    {
        Form1 form;
        demoBytes = bytesOfARun(form);
    }
    // More than 50 bytes, so two runs that both send nothing could never pass as equal.
    ASSERT_GT(demoBytes.size(), 50u);

    fs::current_path(f.dir.path());
    const fs::path folder = f.dir.path() / "Gare du Nord";
    f.answers.folders = {QString::fromStdString(folder.string())};
    Form1 form(f.answers.questions());
    form.show();
    // Makes a layout from the demo in the answered folder, enters it and shows it in the title,
    // the LayoutPath label and the status bar.
    trigger(form, "Reseau_Nouveau_demo");
    EXPECT_TRUE(takeMessages(form).isEmpty());
    EXPECT_EQ(fs::current_path(), folder);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Commande automatique du réseau — Gare du Nord"));
    EXPECT_EQ(control<QLabel>(form, "LayoutPath")->text(),
              QStringLiteral("Réseau : %1").arg(QString::fromStdString(folder.string())));
    EXPECT_TRUE(form.statusBar()->isVisible());
    screenshot(form, "form1-reseau");
    // The new layout sends exactly the demo's bytes, and of the two folders only it is remembered.
    EXPECT_EQ(bytesOfARun(form), demoBytes);
    EXPECT_EQ(rememberedLayouts(), std::vector<fs::path>{folder});
}

TEST(LayoutMenu, RecentLayoutsReopenWithTheirOwnSettings)
{
    LayoutFixture f;
    // Each folder holds a different value for Text1, which shows which folder's settings the
    // window loaded.
    f.dir.write("nord/portcomarduino.txt", "7\r\n");
    f.dir.write("sud/portcomarduino.txt", "12\r\n");
    // The two folder answers are used in order by the two Reseau_Ouvrir triggers below.
    f.answers.folders = {QString::fromStdString((f.dir.path() / "nord").string()),
                         QString::fromStdString((f.dir.path() / "sud").string())};
    Form1 form(f.answers.questions());
    form.show();
    trigger(form, "Reseau_Ouvrir");
    EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), "7");
    trigger(form, "Reseau_Ouvrir");
    EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), "12");
    EXPECT_TRUE(form.windowTitle().endsWith("— sud"));

    QMenu* recent = control<QMenu>(form, "Reseaux_recents");
    // The menu is filled when it is about to show, so the signal is emitted by hand to get the
    // entries a user would see.
    emit recent->aboutToShow();
    QStringList shown;
    for (QAction* a : recent->actions()) shown << a->text();
    // Entries read "&N  name  (path)", most recent first, and the current layout (sud) is checked.
    EXPECT_EQ(
        shown,
        QStringList({QStringLiteral("&1  sud  (%1)").arg(QString::fromStdString((f.dir.path() / "sud").string())),
                     QStringLiteral("&2  nord  (%1)").arg(QString::fromStdString((f.dir.path() / "nord").string()))}));
    EXPECT_TRUE(recent->actions()[0]->isChecked());
    // Choosing the second entry reopens nord with its own Text1 value, without a message.
    recent->actions()[1]->trigger();
    EXPECT_EQ(fs::current_path(), f.dir.path() / "nord");
    EXPECT_EQ(control<QLineEdit>(form, "Text1")->text(), "7");
    EXPECT_TRUE(form.windowTitle().endsWith("— nord"));
    EXPECT_TRUE(takeMessages(form).isEmpty());
}
