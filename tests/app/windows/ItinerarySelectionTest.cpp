// Choosing itineraries in the main window: the catalog liste.txt, the
// selection f1.txt, the saved copy iti.txt.
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form1.h"
#include "base/Errors.h"
#include "run/ItinerarySelection.h"

namespace ferovia::test {
namespace {

// Returns the item texts in row order.
QStringList itemsOf(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

class SelectionWindow : public ::testing::Test {
protected:
    void SetUp() override { form.show(); }
    void press(const char* button) { control<QPushButton>(form, button)->click(); }
    void clickName(int row)
    {
        // ASSERT_LT returns from this helper only, and the calling test goes on.
        QListWidget* list = list1();
        ASSERT_LT(row, list->count());
        QRect place = list->visualItemRect(list->item(row));
        // A real mouse click at the centre of the row, on the viewport, so the list's own click
        // handling runs.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    }
    QListWidget* list1() { return control<QListWidget>(form, "List1"); }
    QListWidget* list2() { return control<QListWidget>(form, "List2"); }

    // dir is declared before form, so it is set up before the window is built and the window reads
    // and writes inside it.
    TempWorkingDir dir;
    Form1 form;
};

TEST_F(SelectionWindow, ChooseSaveAndShowTheSavedSelection)
{
    dir.write("liste.txt", "Alpha\r\n\"Beta, la boucle\"\r\nGamma\r\n");
    // A leftover selection, which pressing Command1 must clear.
    dir.write("f1.txt", "7\r\n");
    press("Command1");
    EXPECT_TRUE(list1()->isVisible());
    EXPECT_TRUE(list2()->isVisible());
    EXPECT_EQ(itemsOf(list1()), QStringList({"Alpha", "Beta, la boucle", "Gamma"}));
    EXPECT_EQ(list2()->count(), 0);
    EXPECT_EQ(dir.read("f1.txt"), "");  // a new selection

    clickName(2);
    clickName(0);
    // Rows are written 1-based in the order they were clicked: row 2, then row 0, gives 3 and then
    // 1.
    EXPECT_EQ(dir.read("f1.txt"), "3\r\n1\r\n");
    EXPECT_EQ(itemsOf(list2()), QStringList({"Gamma", "Alpha"}));

    press("Command6");
    // Saving copies f1.txt into iti.txt unchanged.
    EXPECT_EQ(dir.read("iti.txt"), "3\r\n1\r\n");

    press("Command3");
    // The saved selection is shown as its numbers, not as catalog names.
    EXPECT_EQ(itemsOf(list2()), QStringList({"3", "1"}));
    EXPECT_EQ(dir.read("f1.txt"), "3\r\n1\r\n");  // showing changes nothing

    // A click after showing the saved numbers goes on after them.
    clickName(1);
    EXPECT_EQ(itemsOf(list2()), QStringList({"3", "1", "Beta, la boucle"}));
    EXPECT_EQ(dir.read("f1.txt"), "3\r\n1\r\n2\r\n");
    EXPECT_TRUE(takeMessages(form).isEmpty());
}

TEST_F(SelectionWindow, SameNameTwiceIsRunTwice)
{
    dir.write("liste.txt", "Alpha\r\nBeta\r\n");
    press("Command1");
    clickName(1);
    clickName(1);
    EXPECT_EQ(dir.read("f1.txt"), "2\r\n2\r\n");
    EXPECT_EQ(itemsOf(list2()), QStringList({"Beta", "Beta"}));
}

TEST_F(SelectionWindow, EditingAgainListsTheCatalogOnce)
{
    dir.write("liste.txt", "Alpha\r\nBeta\r\nGamma\r\n");
    press("Command1");
    // Pressing Command1 again rebuilds List1 rather than appending a second copy of the catalog.
    press("Command1");
    EXPECT_EQ(list1()->count(), 3);
    clickName(1);
    EXPECT_EQ(dir.read("f1.txt"), "2\r\n");
}

TEST_F(SelectionWindow, CommaOutsideQuotesMakesTwoEntries)
{
    dir.write("liste.txt", "Alpha,Beta\r\nGamma\r\n");
    press("Command1");
    // Only quotes keep a comma inside a name, so "Alpha,Beta" becomes two rows and Gamma becomes
    // row 3.
    EXPECT_EQ(itemsOf(list1()), QStringList({"Alpha", "Beta", "Gamma"}));
    clickName(2);
    EXPECT_EQ(dir.read("f1.txt"), "3\r\n");
}

TEST_F(SelectionWindow, AClickKeepsAHandWrittenLastLine)
{
    dir.write("liste.txt", "Alpha\r\nBeta\r\n");
    press("Command1");
    dir.write("f1.txt", "2\r\n1");  // last line without its line end
    clickName(0);
    // The unterminated last line is completed before the new number is added after it.
    EXPECT_EQ(dir.read("f1.txt"), "2\r\n1\r\n1\r\n");
}

TEST_F(SelectionWindow, MissingOrFaultyFilesAreNamedAndNothingIsLost)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files;
        const char* button;
        QString says;  // the file the message names, or the step the user has still to take
    };
    // The file name between French guillemets with no-break spaces, as the messages name it.
    auto named = [](const char* file) { return QStringLiteral("«\u00A0%1\u00A0»").arg(file); };
    const QString kChoose =
        QStringLiteral("Choisissez au moins un itinéraire dans la liste avant d'enregistrer la sélection.");
    std::string catalog101;
    // 101 names is just past the catalog limit, 51 numbers just past the limit for saving, and 101
    // just past the limit for showing.
    for (int i = 1; i <= 101; ++i) catalog101 += "It" + std::to_string(i) + "\r\n";
    std::string fifty1, hundred1;
    for (int i = 1; i <= 51; ++i) fifty1 += "1\r\n";
    for (int i = 1; i <= 101; ++i) hundred1 += "2\r\n";
    const Case cases[] = {
        {"no catalog", {{"f1.txt", "4\r\n"}}, "Command1", named("liste.txt")},
        {"empty catalog", {{"liste.txt", "\r\n"}, {"f1.txt", "4\r\n"}}, "Command1", named("liste.txt")},
        {"101 names", {{"liste.txt", catalog101}, {"f1.txt", "4\r\n"}}, "Command1", named("liste.txt")},
        {"no selection to save", {{"iti.txt", "5\r\n"}}, "Command6", kChoose},
        {"empty selection to save", {{"f1.txt", ""}, {"iti.txt", "5\r\n"}}, "Command6", kChoose},
        {"blank selection to save", {{"f1.txt", "\r\n\r\n"}, {"iti.txt", "5\r\n"}}, "Command6", kChoose},
        {"51 numbers to save", {{"f1.txt", fifty1}, {"iti.txt", "5\r\n"}}, "Command6", named("iti.txt")},
        {"a name in the selection", {{"f1.txt", "1\r\n\"x\"\r\n"}, {"iti.txt", "5\r\n"}}, "Command6", named("f1.txt")},
        {"no saved selection", {}, "Command3", named("iti.txt")},
        {"empty saved selection", {{"iti.txt", ""}}, "Command3", named("iti.txt")},
        {"101 saved numbers", {{"iti.txt", hundred1}}, "Command3", named("iti.txt")},
        {"a catalog past 1 Mio",
         {{"liste.txt", "Alpha\r\n" + std::string(1024 * 1024, '\n')}},
         "Command1",
         named("liste.txt")},
        {"a saved selection past 1 Mio",
         {{"iti.txt", "5\r\n" + std::string(1024 * 1024, '\n')}},
         "Command3",
         named("iti.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory and window, so no file from one case reaches the next.
        TempWorkingDir caseDir;
        for (const auto& [file, content] : c.files) caseDir.write(file, content);
        Form1 window;
        window.show();
        QListWidget* list2 = control<QListWidget>(window, "List2");
        // Seeding List2 lets the final check prove that a failing button leaves the list as it
        // was.
        list2->addItem("avant");
        control<QPushButton>(window, c.button)->click();
        QStringList messages = takeMessages(window);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.says)) << messages[0].toStdString();
        for (const auto& [file, content] : c.files) EXPECT_EQ(caseDir.read(file), content) << file;
        EXPECT_EQ(itemsOf(list2), QStringList({"avant"}));
    }
}

TEST(ItinerarySelection, FiftyNumbersAreSavedAndAHundredAreShown)
{
    TempWorkingDir dir;
    startNewSelection();
    // Appends the values 1 to 10 in a cycle, fifty in all, which is the most a save accepts.
    for (int i = 0; i < 50; ++i) appendToSelection(static_cast<int16_t>(i % 10 + 1));
    EXPECT_EQ(saveSelection().size(), 50u);
    // Saving writes to iti.txt exactly what f1.txt holds.
    EXPECT_EQ(dir.read("iti.txt"), dir.read("f1.txt"));
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "3\r\n";
    dir.write("iti.txt", hundred);
    // A hundred saved numbers can still be shown, twice the number that can be saved.
    EXPECT_EQ(readSavedSelection().size(), 100u);
}

TEST(ItinerarySelection, ACatalogLargerThanAMebibyteIsRefusedUnread)
{
    TempWorkingDir dir;
    std::string catalog = "Alpha\r\n";
    // Pads the catalog with line ends to exactly 1024 × 1024 bytes. At that size it is read, and
    // the blank lines yield no names.
    catalog.resize(1024 * 1024, '\n');
    dir.write("liste.txt", catalog);
    EXPECT_EQ(readItineraryCatalog(), std::vector<std::string>({"Alpha"}));
    // One byte more is refused before reading, with this exact message.
    dir.write("liste.txt", catalog + "\n");
    try {
        readItineraryCatalog();
        ADD_FAILURE() << "read";
    } catch (const UserError& e) {
        EXPECT_STREQ(e.what(), "Le fichier «\u00A0liste.txt\u00A0» fait plus de 1 Mio\u00A0: il est refusé.");
    }
}

TEST(ItinerarySelection, ASelectionStopsAtWhatARunCanRead)
{
    TempWorkingDir dir;
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "1\r\n";
    dir.write("f1.txt", hundred);
    // The hundred-and-first number is refused, and f1.txt is left byte for byte as it was.
    EXPECT_THROW(appendToSelection(2), UserError);
    EXPECT_EQ(dir.read("f1.txt"), hundred);
}

}  // namespace
}  // namespace ferovia::test
