// The windows as they open: names, captions, places in pixels (15 twips
// each), what is shown, the fonts, the menu tree; and a screenshot of each.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form1.h"
#include "app/windows/Form3.h"
#include "app/windows/Form6.h"
#include "app/windows/Form7.h"
#include "app/windows/OutsideWindows.h"

namespace ferovia::test {
namespace {

// One row per control: name finds the child widget, caption is compared through captionOf, x and y
// are its position in its parent's coordinates, and shown is compared with visibility relative to
// the window rather than on screen.
struct Expected {
    const char* name;
    const char* caption;
    int x, y;
    int width, height;  // 0: the size of its text
    bool shown;
};

// A representative set of controls of every kind and panel.
const Expected kForm1Controls[] = {
    {"Command1", "Edition des  itinéraires", 8, 32, 180, 41, true},
    {"Command6", "Enregistrer les itinéraires", 8, 88, 180, 33, true},
    {"Command3", "Voir les itinéraires enregistrés", 504, 16, 281, 33, true},
    {"Command4", "Exécuter le ou les itinéraires", 504, 64, 281, 33, true},
    {"Command5", "Enregistrer un trajet", 640, 256, 180, 33, true},
    {"Command2", "valider", 400, 424, 57, 25, true},
    {"ArretUrgence", "Arrêt d'urgence", 624, 200, 224, 40, true},
    {"Text1", "4", 336, 424, 57, 25, true},
    {"List1", "", 8, 192, 185, 238, false},
    {"List2", "", 200, 48, 161, 69, false},
    {"Label2", "itinéraires en cours", 232, 24, 0, 0, true},
    {"Label1", "Liste des itinéraires", 56, 144, 0, 0, false},
    {"Label7", "Numéro et nom du trajet", 544, 112, 0, 0, true},
    {"Label104", "Pour stopper le programme, appuyer sur la touche ESC", 624, 168, 0, 0, true},
    {"Label16", "adresse détecteurs", 448, 336, 0, 0, true},
    {"Label20", "aiguilles", 232, 376, 0, 0, true},
    {"Label65", "Alarme", 248, 528, 0, 0, true},
    {"Label19", "Port COM ARDUINO", 216, 424, 0, 0, true},
    {"Label6", "N° séquence DCC", 200, 168, 0, 0, true},
    {"Label8", " adresse", 200, 224, 0, 0, true},
    {"Label74", "temps écoulé", 200, 296, 0, 0, true},
    {"Label5", "", 344, 168, 0, 0, true},
    {"Label28", "", 472, 168, 0, 0, true},
    {"Label107", "", 536, 296, 0, 0, true},
    {"Label38", "", 536, 272, 0, 0, true},
    {"Label55", "Détecteur 1", 480, 360, 0, 0, true},
    {"Label67", "Détecteur 8", 480, 528, 0, 0, true},
    {"Label36", "", 568, 528, 0, 0, true},
    {"Label40", "Détecteur 9", 632, 360, 0, 0, true},
    {"Label48", "Détecteur 16", 632, 528, 0, 0, true},
    {"Label61_0", "", 712, 360, 0, 0, true},
    {"Label61_7", "", 712, 528, 0, 0, true},
    {"Label17", "", 568, 336, 0, 0, true},
    {"Label21", "", 296, 376, 0, 0, true},
    {"Label64", "", 352, 376, 0, 0, true},
    {"Label66", "", 336, 528, 0, 0, true},
    {"Label4", "", 496, 136, 0, 0, true},
    {"Label3", "", 224, 128, 0, 0, true},
    {"Label37", "Label37", 16, 536, 0, 0, true},
    {"Label39", "Label39", 856, 104, 0, 0, true},
};

// Checks the half-open range [begin, end) against the window, each row under SCOPED_TRACE so a
// failure names its control. A row whose control is not found is skipped, so the rows after it are
// still checked.
void expectControls(QWidget& window, const Expected* begin, const Expected* end)
{
    for (const Expected* e = begin; e != end; ++e) {
        SCOPED_TRACE(e->name);
        QWidget* w = control<QWidget>(window, e->name);
        if (!w) continue;
        EXPECT_EQ(captionOf(w), QString::fromUtf8(e->caption));
        EXPECT_EQ(w->pos(), QPoint(e->x, e->y));
        // The height is only compared when the width is given. For a row like Label2 (0, 0), only
        // the place, caption and visibility are checked, and the fit checks below hold its width.
        if (e->width) {
            EXPECT_EQ(w->size(), QSize(e->width, e->height));
        }
        // isVisibleTo follows the hidden flags of the control and its parents up to the window,
        // not whether the window itself is on screen. List1 is false here, and the selection tests
        // see it shown once Command1 is pressed.
        EXPECT_EQ(w->isVisibleTo(&window), e->shown);
        // A caption that does not fit its control would be cut.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // The width must be at least the caption's length in pixels in the control's own font.
            // An empty caption has zero length and always passes.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
        }
    }
}

// The window is built inside a temporary working directory, and the title and the status bar's
// path are both derived from that directory.
TEST(Form1Layout, DesignStateOfTheWindowAndItsControls)
{
    TempWorkingDir dir;
    Form1 form;
    form.show();
    EXPECT_EQ(form.objectName(), "Form1");
    // The design's caption, then the layout's name, its folder's.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Commande automatique du réseau — %1")
                                      .arg(QString::fromStdString(dir.path().filename().string())));
    // The design's size, and the status bar that shows the layout's path below it.
    EXPECT_EQ(form.size(), QSize(1017, 573 + form.statusBar()->sizeHint().height()));
    // The status bar label gives the full path of the directory, while the title gives only its
    // last component.
    EXPECT_EQ(control<QLabel>(form, "LayoutPath")->text(),
              QStringLiteral("Réseau : %1").arg(QString::fromStdString(dir.path().string())));
    // The window opens at a fixed screen position, not one chosen by the window manager.
    EXPECT_EQ(form.pos(), QPoint(4, 45));
    expectControls(form, std::begin(kForm1Controls), std::end(kForm1Controls));

    // The window's own colour shows where no control stands.
    QImage picture = form.grab().toImage();
    // The point (1000, 560) lies inside the 1017 by 573 design area, right of and below every
    // control in the table. It must show the window's own colour, pure yellow.
    EXPECT_EQ(QColor(picture.pixel(1000, 560)), QColor(255, 255, 0));

    // These five buttons share a bold font. Only Command5 is larger, at 12 points against 9.75 for
    // the others.
    for (const char* name : {"Command1", "Command6", "Command3", "Command4", "Command5"}) {
        SCOPED_TRACE(name);
        QFont font = control<QPushButton>(form, name)->font();
        EXPECT_TRUE(font.bold());
        EXPECT_DOUBLE_EQ(font.pointSizeF(), std::string_view(name) == "Command5" ? 12.0 : 9.75);
    }
    // Command2 keeps a regular weight, while the long ESC notice, Label104, is bold.
    EXPECT_FALSE(control<QPushButton>(form, "Command2")->font().bold());
    EXPECT_TRUE(control<QLabel>(form, "Label104")->font().bold());

    // The indexed group Label61 has eight members, one per detector 9 to 16.
    EXPECT_EQ(form.findChildren<QLabel*>(QRegularExpression("^Label61_\\d$")).size(), 8);

    // List1 opens empty, unsorted and single-selection. Keeping the catalog order matters because
    // a clicked row's position becomes the number written to f1.txt.
    EXPECT_EQ(control<QListWidget>(form, "List1")->count(), 0);
    EXPECT_FALSE(control<QListWidget>(form, "List1")->isSortingEnabled());
    EXPECT_EQ(control<QListWidget>(form, "List1")->selectionMode(), QAbstractItemView::SingleSelection);
    // Saved under the name form1 once every check above has run.
    screenshot(form, "form1");
}

TEST(Form1Layout, EmergencyStopButtonIsRedAndCoversNoControlOfTheDesign)
{
    TempWorkingDir dir;
    Form1 form;
    form.show();
    auto* stop = control<QPushButton>(form, "ArretUrgence");
    ASSERT_NE(stop, nullptr);
    // Only direct children of the button's own parent are compared, because their geometries share
    // that parent's coordinates and can be intersected directly.
    for (QWidget* w : stop->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == stop) continue;
        EXPECT_FALSE(w->geometry().intersects(stop->geometry())) << w->objectName().toStdString();
    }
    // The button is grabbed alone and sampled 8 pixels from its left edge at mid height, clear of
    // the centred caption. A strong red means red above 150 with green and blue each below 60.
    QImage picture = stop->grab().toImage();
    QColor middle(picture.pixel(8, picture.height() / 2));
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.green(), 60);
    EXPECT_LT(middle.blue(), 60);
}

// The window is never shown here: the whole menu tree must exist as soon as it is built.
TEST(Form1Layout, MenuTreeNamesCaptionsAndOrder)
{
    TempWorkingDir dir;
    Form1 form;
    // Each action becomes objectName=text, taking the submenu's name when the action opens one. A
    // separator has neither name nor text and so reads "=", as in the Réseau list.
    auto entries = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions()) {
            list << (a->menu() ? a->menu()->objectName() : a->objectName()) + "=" + a->text();
        }
        return list;
    };
    QStringList top;
    // Every top-level action is expected to open a menu, since a->menu() is dereferenced without a
    // check.
    for (QAction* a : form.menuBar()->actions()) top << a->menu()->objectName() + "=" + a->text();
    // The bar's order is Système, Mode, Outils, Aide, Réseau, each named like its caption.
    EXPECT_EQ(top, QStringList({"Système=Système", "Mode=Mode", "Outils=Outils", "Aide=Aide", "Réseau=Réseau"}));

    EXPECT_EQ(entries(control<QMenu>(form, "Système")),
              QStringList({"Centrale=Centrale", "Rétrosignalisation=Rétrosignalisation"}));
    EXPECT_EQ(entries(control<QMenu>(form, "Centrale")),
              QStringList({"aucune=aucune", "SPROG=SPROG", "LENZ_LAN_USB=LENZ_LAN_USB", "LENZ_LI101F=LENZ_LI101F"}));
    // Names and captions may differ, as for the third entry here and for the two editors under
    // Outils, so both are compared.
    EXPECT_EQ(entries(control<QMenu>(form, "Rétrosignalisation")),
              QStringList({"VM110=VM110", "USBIO24=USBIO24", "LENZRS=LENZ RS", "HSI_88=HSI_88"}));
    EXPECT_EQ(entries(control<QMenu>(form, "Mode")),
              QStringList({"TCO=TCO", "Enregistrement_smartphone=Enregistrement_smartphone",
                           "Enregistrement_manette=Enregistrement_manette", "Itinéraires=Itinéraires"}));
    EXPECT_EQ(entries(control<QMenu>(form, "Outils")),
              QStringList({"Liste_des_ports_COM=Liste_des_ports_COM", "Plan_réseau=Plan_réseau",
                           "Commandes_manette=Commandes_manette", "Editeur_de_trajets=Éditeur de trajets",
                           "Editeur_d_itineraires=Éditeur d'itinéraires", "Simulation=Simulation"}));
    EXPECT_EQ(entries(control<QMenu>(form, "Aide")), QStringList({"Manuel=Manuel", "A_propos=A_propos"}));
    // The layout menu ends with a separator, then the submenu of recent layouts.
    EXPECT_EQ(entries(control<QMenu>(form, "Réseau")),
              QStringList({"Reseau_Ouvrir=Ouvrir…", "Reseau_Nouveau=Nouveau…",
                           "Reseau_Nouveau_demo=Nouveau d'après la démo…", "=", "Reseaux_recents=Réseaux récents"}));
}

// Unlike the Form1 tests, these windows are built without a temporary working directory.
TEST(OtherWindows, LayoutPlanAboutAndPortList)
{
    Form3 form3;
    form3.show();
    EXPECT_EQ(form3.windowTitle(), QStringLiteral("Plan du réseau"));
    EXPECT_EQ(form3.size(), QSize(880, 422));
    QLabel* picture = control<QLabel>(form3, "Picture1");
    EXPECT_EQ(picture->geometry(), QRect(16, 40, 817, 281));
    // Picture1 must have loaded an image. If it did not, the label's text is printed with the
    // failure.
    EXPECT_FALSE(picture->pixmap().isNull()) << picture->text().toStdString();
    screenshot(form3, "form3");

    Form6 form6;
    form6.show();
    EXPECT_EQ(form6.windowTitle(), "Form6");
    EXPECT_EQ(form6.size(), QSize(312, 206));
    // All sizes are 0, so these rows check place, caption, visibility and fit only.
    const Expected about[] = {
        {"Label1", "FEROVIA V1", 96, 16, 0, 0, true},
        {"Label2", "Auteur: les développeurs de FEROVIA", 72, 48, 0, 0, true},
        {"Label3", "e-mail: aucune adresse publiée", 64, 80, 0, 0, true},
        {"Label4", "site web: aucun (Aide > Manuel)", 64, 112, 0, 0, true},
    };
    expectControls(form6, std::begin(about), std::end(about));
    // QRect::right() is left + width - 1, so a label touching the window's right edge still
    // passes.
    for (QLabel* label : form6.findChildren<QLabel*>()) EXPECT_LE(label->geometry().right(), form6.width());
    screenshot(form6, "form6");

    // The second argument lists serial devices and here returns none, so nothing from the
    // machine's ports can reach the list.
    Form7 form7(nullptr, [] { return std::vector<SerialDevice>{}; });
    form7.show();
    EXPECT_EQ(form7.windowTitle(), "Form7");
    // Only the width is fixed. The height is checked instead by requiring the direct children to
    // end inside the window.
    EXPECT_EQ(form7.width(), 691);
    const Expected survey[] = {
        {"Command1", "Liste des ports COM", 472, 88, 137, 33, true},
        {"List1", "", 32, 16, 345, 264, true},
    };
    expectControls(form7, std::begin(survey), std::end(survey));
    EXPECT_EQ(control<QListWidget>(form7, "List1")->count(), 0);  // filled only by the button
    // findChildren searches recursively, so the loop keeps direct children only, whose bottom
    // edges are in form7's coordinates.
    for (QWidget* w : form7.findChildren<QWidget*>()) {
        if (w->parentWidget() == &form7) {
            EXPECT_LE(w->geometry().bottom(), form7.height()) << w->objectName().toStdString();
        }
    }

    // makeTcoWindow hands over an owned pointer, which the unique_ptr deletes at the end of the
    // test.
    std::unique_ptr<OutsideWindow> tco(makeTcoWindow());
    tco->show();
    EXPECT_EQ(tco->windowTitle(), "TCO");
    screenshot(*tco, "tco");
}

}  // namespace
}  // namespace ferovia::test
