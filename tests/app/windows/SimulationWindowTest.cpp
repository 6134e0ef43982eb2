// "Outils › Simulation": the entry after the other tools opens the window on
// the selection's timeline; zoom and fit change the picture's scale; the
// tooltip tells the step under the pointer; a faulty file is told and the
// window keeps its picture.
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form1.h"
#include "app/windows/SimulationWindow.h"
#include "sim/TimelinePicture.h"

using namespace ferovia;
using namespace ferovia::test;

TEST(SimulationWindow, OpensFromTheToolsMenuOnTheSelectionAndZooms)
{
    TempWorkingDir dir;
    std::filesystem::copy(FEROVIA_EXAMPLES_DIR "/demo", dir.path(), std::filesystem::copy_options::recursive);
    Form1 form;
    form.show();
    QList<QAction*> tools = control<QMenu>(form, "Outils")->actions();
    ASSERT_FALSE(tools.isEmpty());
    EXPECT_EQ(tools.back()->objectName(), QStringLiteral("Simulation"));
    tools.back()->trigger();

    auto* window = dynamic_cast<SimulationWindow*>([] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("Simulation") && w->isVisible()) return w;
        }
        return static_cast<QWidget*>(nullptr);
    }());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(takeMessages(*window).isEmpty());
    ASSERT_EQ(window->timeline().lanes.size(), 3u);
    EXPECT_EQ(control<QLabel>(*window, "Resume")->text(), QStringLiteral("Durée simulée : 33.600 s — 0 alerte(s)"));

    // The view is the picture at the window's scale.
    TimelineView& view = window->view();
    TimelinePicture fitted(window->timeline(), window->scale());
    EXPECT_EQ(view.size(), fitted.size());
    double fit = window->scale();
    control<QPushButton>(*window, "ZoomPlus")->click();
    EXPECT_DOUBLE_EQ(window->scale(), 2 * fit);
    EXPECT_GT(view.width(), fitted.size().width());
    control<QPushButton>(*window, "ZoomMoins")->click();
    control<QPushButton>(*window, "ZoomMoins")->click();
    EXPECT_DOUBLE_EQ(window->scale(), fit / 2);
    control<QPushButton>(*window, "ToutVoir")->click();
    EXPECT_DOUBLE_EQ(window->scale(), fit);
    screenshot(*window, "simulation-window");

    // Hovering the second step of the southern shuttle.
    const TimelineStep& wait = window->timeline().lanes[1].steps[1];
    QPoint point(static_cast<int>(fitted.xOf(wait.start + 1)), static_cast<int>(fitted.laneTop(1) + 49));
    QHelpEvent help(QEvent::ToolTip, point, view.mapToGlobal(point));
    QApplication::sendEvent(&view, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Durée 105 : attendre le détecteur 5")))
        << QToolTip::text().toStdString();
    QToolTip::hideText();

    // A route gone missing: told, and the picture stays.
    std::filesystem::remove("temp/carrière.txt");
    control<QPushButton>(*window, "Rejouer")->click();
    QStringList messages = takeMessages(*window);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("carrière.txt"))) << messages[0].toStdString();
    EXPECT_EQ(window->timeline().lanes.size(), 3u);
    window->close();
}
