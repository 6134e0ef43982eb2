// The route editor: a faulty file opened with its cells marked, fields edited
// within their ranges (shown as they are typed), steps inserted, duplicated, deleted and moved, undo and
// redo, saving and its refusals, the question on unsaved changes, the stop
// steps offered, and the entry of the main window's "Outils" menu.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/editors/RouteEditor.h"
#include "app/editors/RouteTableModel.h"
#include "app/windows/Form1.h"
#include "record/window/RouteSaving.h"

namespace ferovia::test {
namespace {

// Speeds 1, 2, 3 on address 7, then the two stop steps.
const char* const kNord =
    "7,1,1,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n"
    "7,1,2,1,0,0,0,0,0,0,0,0,102,12,1,0\r\n"
    "7,0,3,0,0,0,0,0,0,0,0,0,6,0,0,3\r\n"
    "7,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n"
    "7,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";

class RouteEditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("temp/nord.txt", kNord);
        editor.show();
    }
    void press(const char* name) { control<QPushButton>(editor, name)->click(); }
    RouteTableModel& table() { return editor.table(); }
    QString cell(int row, int field, int role = Qt::DisplayRole)
    {
        return table().data(table().index(row, field), role).toString();
    }
    // The Vitesse column, step by step.
    std::vector<int> speeds()
    {
        std::vector<int> values;
        for (const RouteRow& row : table().route().rows()) values.push_back(row.step.Speed);
        return values;
    }
    void select(int row, int field = kSpeedField) { editor.view().setCurrentIndex(table().index(row, field)); }
    QString routeName() { return control<QLabel>(editor, "RouteName")->text(); }
    // What the view does when an editor is left with Enter.
    void commit(QWidget* cellEditor)
    {
        QAbstractItemDelegate* delegate = editor.view().itemDelegate();
        emit delegate->commitData(cellEditor);
        emit delegate->closeEditor(cellEditor);
        QCoreApplication::processEvents();
        // The editor closed is deleted, so that the next one is found alone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TempWorkingDir dir;
    ScriptedQuestions answers;
    RouteEditor editor{answers.questions()};
};

TEST_F(RouteEditorWindow, TitlesAndTheDurationInWords)
{
    ASSERT_TRUE(editor.openRoute("nord"));
    QStringList titles;
    for (int f = 0; f < kRouteStepFields; ++f) titles << table().headerData(f, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"Adresse", "Sens", "Vitesse", "F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
                                   "Durée", "Accessoire", "Position", "Son"}));
    EXPECT_EQ(cell(0, kDurationField), "4 s");
    EXPECT_EQ(cell(1, kDurationField), "attendre le détecteur 2");
    EXPECT_EQ(cell(1, kAccessoryNumberField), "12");
    EXPECT_EQ(table().headerData(2, Qt::Vertical).toString(), "3");  // steps count from 1
    EXPECT_EQ(routeName(), "Trajet : temp/nord.txt");
    EXPECT_FALSE(control<QWidget>(editor, "StopStepsOffer")->isVisible());
}

TEST_F(RouteEditorWindow, AFaultyFileOpensWithItsCellsMarkedAndCanBeMended)
{
    // Step 1's speed is no number; step 2 waits on a code the run refuses.
    dir.write("temp/abime.txt",
              "7,1,abc,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n"
              "7,1,2,0,0,0,0,0,0,0,0,0,150,0,0,0\r\n");
    ASSERT_TRUE(editor.openRoute("abime"));
    const std::vector<RouteFault>& faults = table().route().faults();
    ASSERT_EQ(faults.size(), 2u);

    EXPECT_EQ(cell(0, kSpeedField), "?");
    EXPECT_EQ(cell(1, kDurationField), "code 150");
    for (const RouteFault& fault : faults) {
        const QModelIndex index = table().index(fault.step - 1, fault.field);
        EXPECT_EQ(table().data(index, Qt::BackgroundRole).value<QColor>(), kFaultyCellColor);
        EXPECT_EQ(table().data(index, Qt::ToolTipRole).toString().toStdString(), fault.message);
    }
    EXPECT_FALSE(table().data(table().index(1, kSpeedField), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(table().data(table().index(1, kSpeedField), Qt::ToolTipRole).isNull());
    // The first faulty cell is the current one, and the status gives the loader's message.
    EXPECT_EQ(editor.view().currentIndex(), table().index(0, kSpeedField));
    EXPECT_TRUE(control<QLabel>(editor, "RouteStatus")->text().contains(QString::fromStdString(faults[0].message)));

    // Mended in the table, then saved: the file loads in the run.
    EXPECT_TRUE(table().setData(table().index(0, kSpeedField), "9"));
    EXPECT_TRUE(table().setData(table().index(1, kDurationField), "attendre le détecteur 3"));
    EXPECT_TRUE(table().route().loads());
    EXPECT_FALSE(table().data(table().index(1, kDurationField), Qt::BackgroundRole).isValid());
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(dir.read("temp/abime.txt"),
              "7,1,9,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n"
              "7,1,2,0,0,0,0,0,0,0,0,0,103,0,0,0\r\n");
    EXPECT_TRUE(answers.asked.isEmpty());  // the route's own file: nothing to confirm
}

TEST_F(RouteEditorWindow, EditsWithinRangesThenUndoAndRedo)
{
    ASSERT_TRUE(editor.openRoute("nord"));
    EXPECT_FALSE(control<QPushButton>(editor, "Undo")->isEnabled());

    // Through the cell editors: a number typed whole, its range shown as it
    // is typed and a text out of it marked, then refused on Enter, not cut
    // (250 in a speed once became 2); the duration typed in words.
    auto* hint = control<QLabel>(editor, "FieldHint");
    select(0, kSpeedField);
    editor.view().edit(table().index(0, kSpeedField));
    auto* line = editor.view().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Vitesse\u00A0: un nombre entier de 0 à 19");
    line->selectAll();
    QTest::keyClicks(line, "250");
    EXPECT_EQ(line->text(), "250");
    const QString refused = "Colonne «\u00A0Vitesse\u00A0»\u00A0: 250 doit être compris entre 0 et 19.";
    EXPECT_EQ(hint->text(), refused);
    EXPECT_EQ(line->palette().color(QPalette::Base), kFaultyCellColor);
    commit(line);
    EXPECT_EQ(takeMessages(editor), QStringList{refused});
    EXPECT_EQ(cell(0, kSpeedField), "1");
    EXPECT_FALSE(hint->isVisible());

    editor.view().edit(table().index(0, kSpeedField));
    line = editor.view().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "12");
    EXPECT_EQ(hint->text(), "Vitesse\u00A0: un nombre entier de 0 à 19");
    EXPECT_NE(line->palette().color(QPalette::Base), kFaultyCellColor);
    commit(line);
    EXPECT_EQ(cell(0, kSpeedField), "12");

    select(0, kDurationField);
    editor.view().edit(table().index(0, kDurationField));
    auto* box = editor.view().viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    box->setEditText("retour au début");
    commit(box);
    EXPECT_EQ(cell(0, kDurationField), "retour au début");
    EXPECT_EQ(table().route().rows()[0].step.DurationCode, 100);
    EXPECT_EQ(routeName(), "Trajet : temp/nord.txt (modifié)");

    // A value out of range is told and changes nothing, not even the undo stack.
    const int edits = table().undoStack().count();
    for (const auto& [field, text] : std::vector<std::pair<int, QString>>{
             {kSpeedField, "20"}, {kDurationField, "attendre le détecteur 11"}, {kF0Field, "2"}}) {
        EXPECT_FALSE(table().setData(table().index(0, field), text)) << text.toStdString();
        const QStringList told = takeMessages(editor);
        ASSERT_EQ(told.size(), 1) << text.toStdString();
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(routeFieldTitle(field)))) << told[0].toStdString();
    }
    EXPECT_EQ(table().undoStack().count(), edits);
    EXPECT_EQ(cell(0, kSpeedField), "12");

    press("Undo");
    EXPECT_EQ(cell(0, kDurationField), "4 s");
    press("Undo");
    EXPECT_EQ(cell(0, kSpeedField), "1");
    EXPECT_EQ(table().route().text(), kNord);
    EXPECT_EQ(routeName(), "Trajet : temp/nord.txt");
    EXPECT_FALSE(control<QPushButton>(editor, "Undo")->isEnabled());
    press("Redo");
    press("Redo");
    EXPECT_EQ(cell(0, kSpeedField), "12");
    EXPECT_EQ(cell(0, kDurationField), "retour au début");
    EXPECT_FALSE(control<QPushButton>(editor, "Redo")->isEnabled());
}

TEST_F(RouteEditorWindow, InsertDuplicateDeleteAndMoveSteps)
{
    ASSERT_TRUE(editor.openRoute("nord"));
    select(2);
    press("MoveStepUp");
    EXPECT_EQ(speeds(), std::vector<int>({1, 3, 2, 0, 0}));
    EXPECT_EQ(editor.view().currentIndex().row(), 1);  // the step moved stays chosen

    press("DuplicateStep");
    EXPECT_EQ(speeds(), std::vector<int>({1, 3, 3, 2, 0, 0}));
    EXPECT_EQ(table().route().rows()[2], table().route().rows()[1]);

    select(0);
    press("InsertStep");  // before the chosen step, on its address, stopped
    ASSERT_EQ(table().route().stepCount(), 7);
    EXPECT_EQ(table().route().rows()[0].step, routeStopStep(7));

    press("MoveStepUp");  // already first: nothing moves, nothing is kept
    EXPECT_EQ(table().undoStack().count(), 3);

    // Steps 3 and 4 chosen together go together.
    editor.view().selectionModel()->select(QItemSelection(table().index(2, 0), table().index(3, kRouteStepFields - 1)),
                                           QItemSelectionModel::ClearAndSelect);
    press("DeleteStep");
    EXPECT_EQ(speeds(), std::vector<int>({0, 1, 2, 0, 0}));

    select(1);
    press("MoveStepDown");
    EXPECT_EQ(speeds(), std::vector<int>({0, 2, 1, 0, 0}));

    for (int i = 0; i < 5; ++i) press("Undo");
    EXPECT_EQ(table().route().text(), kNord);
    for (int i = 0; i < 5; ++i) press("Redo");
    EXPECT_EQ(speeds(), std::vector<int>({0, 2, 1, 0, 0}));
}

TEST_F(RouteEditorWindow, SaveAsAsksTheNameAndConfirmsAReplacement)
{
    dir.write("temp/sud.txt", "9,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    ASSERT_TRUE(editor.openRoute("nord"));
    table().setData(table().index(0, kSpeedField), "8");

    // An existing route: "Annuler" leaves it, "Remplacer" replaces it.
    answers.texts = {QStringLiteral("sud"), QStringLiteral("sud")};
    answers.choices = {1, 0};
    EXPECT_FALSE(editor.saveAs());
    EXPECT_EQ(dir.read("temp/sud.txt"), "9,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    EXPECT_EQ(answers.asked, QStringList({routeNameQuestion(), replaceRouteQuestion("sud")}));
    EXPECT_TRUE(editor.saveAs());
    std::string expected = kNord;
    expected[4] = '8';
    EXPECT_EQ(dir.read("temp/sud.txt"), expected);
    EXPECT_EQ(dir.read("temp/nord.txt"), kNord);
    EXPECT_EQ(routeName(), "Trajet : temp/sud.txt");
    EXPECT_EQ(control<QComboBox>(editor, "RouteChoice")->currentText(), "sud");

    // A new name needs no confirmation; a cancelled name writes nothing.
    answers.asked.clear();
    answers.texts = {std::nullopt, QStringLiteral("est")};
    EXPECT_FALSE(editor.saveAs());
    EXPECT_TRUE(editor.saveAs());
    EXPECT_EQ(answers.asked, QStringList({routeNameQuestion(), routeNameQuestion()}));
    EXPECT_EQ(dir.read("temp/est.txt"), expected);
}

TEST_F(RouteEditorWindow, SavingRefusesFaultyRoutesAndBadNamesWritingNothing)
{
    ASSERT_TRUE(editor.openRoute("nord"));
    table().setData(table().index(0, kDurationField), "code 150");
    ASSERT_FALSE(table().route().loads());

    // The route's own file, then a new name: refused with the loader's message.
    press("SaveRoute");
    answers.texts = {QStringLiteral("neuf")};
    press("SaveRouteAs");
    const QStringList told = takeMessages(editor);
    ASSERT_EQ(told.size(), 2);
    for (const QString& text : told) {
        EXPECT_EQ(text.toStdString(),
                  "Le trajet n'est pas enregistré\u00A0: " + table().route().faults().front().message);
    }
    EXPECT_EQ(dir.read("temp/nord.txt"), kNord);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp/neuf.txt"));
    EXPECT_EQ(routeName(), "Trajet : temp/nord.txt (modifié)");

    // A name that would leave temp/, and an empty one.
    press("Undo");
    answers.texts = {QStringLiteral("../dehors"), QStringLiteral("  ")};
    press("SaveRouteAs");
    press("SaveRouteAs");
    const QStringList names = takeMessages(editor);
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names[0].contains("../dehors")) << names[0].toStdString();
    EXPECT_EQ(names[1], "Donnez un nom au trajet\u00A0: rien n'a été enregistré.");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "dehors.txt"));
}

TEST_F(RouteEditorWindow, TheDraftIsSavedAsANamedRoute)
{
    dir.write("trajettemp1.txt", kNord);
    ASSERT_TRUE(editor.openDraft());
    EXPECT_EQ(routeName(), "Trajet : trajettemp1.txt (brouillon)");
    answers.texts = {QStringLiteral("ouest")};
    press("SaveRoute");  // the draft has no route name: it is asked
    EXPECT_EQ(answers.asked, QStringList({routeNameQuestion()}));
    EXPECT_EQ(dir.read("temp/ouest.txt"), kNord);
    EXPECT_EQ(routeName(), "Trajet : temp/ouest.txt");
}

TEST_F(RouteEditorWindow, UnsavedChangesAreAskedAboutOnClosingAndOpening)
{
    ASSERT_TRUE(editor.openRoute("nord"));
    table().setData(table().index(0, kSpeedField), "8");
    const QString question = "Le trajet « nord » a des modifications non enregistrées. Les enregistrer ?";

    answers.choices = {2};  // Annuler: the window stays, changes kept
    EXPECT_FALSE(editor.close());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(cell(0, kSpeedField), "8");

    answers.choices = {2};  // nor does another route open
    dir.write("trajettemp1.txt", kNord);
    EXPECT_FALSE(editor.openDraft());
    EXPECT_EQ(routeName(), "Trajet : temp/nord.txt (modifié)");

    answers.choices = {0};  // Enregistrer, then close
    EXPECT_TRUE(editor.close());
    std::string saved = kNord;
    saved[4] = '8';
    EXPECT_EQ(dir.read("temp/nord.txt"), saved);
    EXPECT_EQ(answers.asked, QStringList({question, question, question}));

    editor.show();
    ASSERT_TRUE(editor.openRoute("nord"));
    table().setData(table().index(0, kSpeedField), "9");
    answers.choices = {1};  // Ne pas enregistrer
    EXPECT_TRUE(editor.close());
    EXPECT_EQ(dir.read("temp/nord.txt"), saved);
    EXPECT_EQ(table().route().stepCount(), 0);  // the changes are gone

    // Nothing changed: nothing asked.
    answers.asked.clear();
    editor.show();
    ASSERT_TRUE(editor.openRoute("nord"));
    EXPECT_TRUE(editor.close());
    EXPECT_TRUE(answers.asked.isEmpty());
}

TEST_F(RouteEditorWindow, TheStopStepsAreOfferedWhenTheRouteLacksThem)
{
    dir.write("temp/court.txt", "7,1,4,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n");
    ASSERT_TRUE(editor.openRoute("court"));
    auto* offer = control<QWidget>(editor, "StopStepsOffer");
    EXPECT_TRUE(offer->isVisible());
    press("AddStopSteps");
    EXPECT_TRUE(table().route().endsWithStopSteps());
    EXPECT_EQ(table().route().stepCount(), 3);
    EXPECT_FALSE(offer->isVisible());
    press("Undo");
    EXPECT_EQ(table().route().stepCount(), 1);
    EXPECT_TRUE(offer->isVisible());
}

TEST_F(RouteEditorWindow, TheRouteListOffersTheDraftAndTheRoutesOfTemp)
{
    dir.write("temp/sud.txt", kNord);
    editor.hide();
    editor.show();  // the list is read again at each showing
    auto* choice = control<QComboBox>(editor, "RouteChoice");
    QStringList items;
    for (int i = 0; i < choice->count(); ++i) items << choice->itemText(i);
    EXPECT_EQ(items, QStringList({"Brouillon (trajettemp1.txt)", "nord", "sud"}));
    choice->setCurrentIndex(2);
    press("OpenRoute");
    EXPECT_EQ(routeName(), "Trajet : temp/sud.txt");
    choice->setCurrentIndex(0);
    press("OpenRoute");  // no draft: told, and the route shown stays
    const QStringList told = takeMessages(editor);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("trajettemp1.txt")) << told[0].toStdString();
    EXPECT_EQ(routeName(), "Trajet : temp/sud.txt");
}

TEST(RouteEditorMenu, TheToolsMenuOpensBothEditors)
{
    TempWorkingDir dir;
    Form1 form;
    form.show();
    const QList<QAction*> tools = control<QMenu>(form, "Outils")->actions();
    for (const auto& [entry, window] :
         {std::pair{"Editeur_de_trajets", "RouteEditor"}, std::pair{"Editeur_d_itineraires", "ItineraryEditor"}}) {
        auto* action = form.findChild<QAction*>(entry);
        ASSERT_NE(action, nullptr) << entry;
        action->trigger();
        EXPECT_TRUE(visibleWindows().contains(window)) << window;
    }
    // Right after the design's entries, the last of which is Commandes_manette.
    auto design =
        std::find_if(tools.begin(), tools.end(), [](QAction* a) { return a->objectName() == "Commandes_manette"; });
    ASSERT_GE(std::distance(design, tools.end()), 3);
    EXPECT_EQ((*(design + 1))->text(), "Éditeur de trajets");
    EXPECT_EQ((*(design + 2))->text(), "Éditeur d'itinéraires");
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != &form) w->close();
    }
}

// Every cell's text within its column, whatever the application's font (the
// captions are checked with every window's).
TEST(RouteEditorColumns, EveryCellShowsWhole)
{
    TempWorkingDir dir;
    dir.write("temp/nord.txt", std::string(kNord) + "7,1,0,0,0,0,0,0,0,0,0,0,150,0,0,0\r\n");
    const QFont desktop = QApplication::font();
    for (double points : {desktop.pointSizeF(), 12.0}) {
        SCOPED_TRACE(points);
        QFont font = desktop;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        ScriptedQuestions answers;
        RouteEditor editor(answers.questions());
        editor.show();
        ASSERT_TRUE(editor.openRoute("nord"));
        QCoreApplication::processEvents();
        QHeaderView* header = editor.view().horizontalHeader();
        for (int row = 0; row < editor.table().rowCount(); ++row) {
            for (int f = 0; f < kRouteStepFields; ++f) {
                const QString text = editor.table().data(editor.table().index(row, f)).toString();
                EXPECT_GE(header->sectionSize(f), editor.view().fontMetrics().horizontalAdvance(text))
                    << row << " " << text.toStdString();
            }
        }
    }
    QApplication::setFont(desktop);
}

}  // namespace
}  // namespace ferovia::test
