// The itinerary editor: an itinerary shown as its files hold it, its routes
// and catalog name written as the itinerary files' writer writes them, and
// what it refuses with nothing written.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/editors/ItineraryEditor.h"
#include "run/ItineraryFiles.h"

namespace ferovia::test {
namespace {

const char* const kRoute = "7,1,3,0,0,0,0,0,0,0,0,0,4,0,0,0\r\n7,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";
const char* const kCatalog = "Alpha\r\nBeta\r\n";  // hand-made: no quotes

class ItineraryEditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("temp/nord.txt", kRoute);
        dir.write("temp/sud.txt", kRoute);
        dir.write("temp/abime.txt", "7,1,3,0,0,0,0,0,0,0,0,0,150,0,0,0\r\n");
        dir.write("liste.txt", kCatalog);
        dir.write("trajet01.txt", "\"nord\"\r\n\"perdu\"\r\n");
        editor.show();
    }
    QComboBox* route(int train) { return control<QComboBox>(editor, ("Route" + std::to_string(train)).c_str()); }
    void choose(int train, const QString& name)
    {
        const int index = name.isEmpty() ? 0 : route(train)->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        route(train)->setCurrentIndex(index);
    }
    QLineEdit* name() { return control<QLineEdit>(editor, "ItineraryName"); }
    void save() { control<QPushButton>(editor, "SaveItinerary")->click(); }
    bool exists(const char* file) { return std::filesystem::exists(dir.path() / file); }

    TempWorkingDir dir;
    ItineraryEditor editor;
};

TEST_F(ItineraryEditorWindow, ShowsAnItineraryAsItsFilesHoldIt)
{
    // Itinerary 1 names a route that temp/ lacks: it shows all the same.
    EXPECT_EQ(control<QSpinBox>(editor, "ItineraryNumber")->value(), 1);
    EXPECT_EQ(name()->text(), "Alpha");
    EXPECT_EQ(route(1)->currentText(), "nord");
    EXPECT_EQ(route(2)->currentText(), "perdu");
    EXPECT_EQ(route(3)->currentText(), "(aucun)");
    QStringList offered;
    for (int i = 0; i < route(4)->count(); ++i) offered << route(4)->itemText(i);
    EXPECT_EQ(offered, QStringList({"(aucun)", "abime", "nord", "sud"}));

    control<QSpinBox>(editor, "ItineraryNumber")->setValue(5);
    EXPECT_EQ(name()->text(), "");
    EXPECT_EQ(name()->placeholderText(), "Itinéraire 5");
    EXPECT_EQ(route(1)->currentText(), "(aucun)");
    EXPECT_TRUE(control<QLabel>(editor, "ItineraryStatus")->text().contains("trajet05.txt"));
}

TEST_F(ItineraryEditorWindow, WritesTheFilesByteForByteAsTheirWriterDoes)
{
    // Past the catalog's end: the missing entries are named, the others kept.
    editor.showItinerary(4);
    choose(1, "sud");
    choose(2, "nord");
    name()->setText("Grande boucle, le soir");
    save();
    EXPECT_TRUE(takeMessages(editor).isEmpty());
    EXPECT_EQ(dir.read("trajet04.txt"), itineraryFileText({"sud", "nord"}));
    EXPECT_EQ(dir.read("trajet04.txt"), "\"sud\"\r\n\"nord\"\r\n");
    EXPECT_EQ(dir.read("liste.txt"), catalogFileText(catalogWithEntry({"Alpha", "Beta"}, 4, "Grande boucle, le soir")));
    EXPECT_EQ(dir.read("liste.txt"), "\"Alpha\"\r\n\"Beta\"\r\n\"Itinéraire 3\"\r\n\"Grande boucle, le soir\"\r\n");

    // The name unchanged: the catalog is left as it is; the routes are written.
    dir.write("liste.txt", kCatalog);
    editor.showItinerary(2);
    EXPECT_EQ(name()->text(), "Beta");
    choose(1, "nord");
    choose(2, "sud");
    choose(3, "nord");
    choose(4, "sud");
    save();
    EXPECT_EQ(dir.read("trajet02.txt"), "\"nord\"\r\n\"sud\"\r\n\"nord\"\r\n\"sud\"\r\n");
    EXPECT_EQ(dir.read("liste.txt"), kCatalog);

    // No name past the catalog: the itinerary is named for its number, so that
    // the main window can offer it.
    editor.showItinerary(3);
    choose(1, "nord");
    save();
    EXPECT_EQ(dir.read("liste.txt"), "\"Alpha\"\r\n\"Beta\"\r\n\"Itinéraire 3\"\r\n");
    EXPECT_EQ(dir.read("trajet03.txt"), "\"nord\"\r\n");
}

TEST_F(ItineraryEditorWindow, RefusalsWriteNothing)
{
    struct Case {
        const char* what;
        std::vector<QString> routes;  // trains 1 to 4, empty for none
        const char* toldContains;
    };
    const Case cases[] = {
        {"no route", {"", "", "", ""}, "aucun n'est donné"},
        {"a train left out", {"", "nord", "", ""}, "Le train 1 n'a pas de trajet alors que le train 2 en a un"},
        {"a route the run refuses", {"nord", "abime", "", ""}, "abime"},
        {"a route temp/ lacks (as the file names it)", {"nord", "perdu", "", ""}, "perdu"},
    };
    for (const Case& c : cases) {
        editor.showItinerary(1);
        for (int train = 1; train <= 4; ++train) choose(train, c.routes[static_cast<std::size_t>(train - 1)]);
        name()->setText("Nouveau nom");
        save();
        const QStringList told = takeMessages(editor);
        ASSERT_EQ(told.size(), 1) << c.what;
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(c.toldContains))) << c.what << ": " << told[0].toStdString();
        EXPECT_EQ(dir.read("trajet01.txt"), "\"nord\"\r\n\"perdu\"\r\n") << c.what;
        EXPECT_EQ(dir.read("liste.txt"), kCatalog) << c.what;
    }
}

}  // namespace
}  // namespace ferovia::test
