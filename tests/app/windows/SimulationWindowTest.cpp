// "Outils › Simulation": the entry after the other tools opens the window on
// the selection's timeline; zoom and fit change the picture's scale; the
// tooltip tells the step under the pointer; a faulty file is told and the
// window keeps its picture; the script and answer delay fields reach the
// simulation; times in French; lane names, with the itineraries' names,
// stay in view when the picture scrolls sideways.
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <fstream>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/Form1.h"
#include "app/windows/SimulationWindow.h"
#include "sim/TimelinePicture.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

void copyDemo(const TempWorkingDir& dir)
{
    std::filesystem::copy(FEROVIA_EXAMPLES_DIR "/demo", dir.path(), std::filesystem::copy_options::recursive);
}

// The demo's southern shuttle's wait on detector 5.
double southWait(const SimulationWindow& window)
{
    const TimelineStep& wait = window.timeline().lanes.at(1).steps.at(1);
    return wait.end - wait.start;
}

}  // namespace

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
    EXPECT_EQ(control<QLabel>(*window, "Resume")->text(),
              QStringLiteral("Durée simulée : %1 — 0 alerte(s)").arg(secondsText(window->timeline().duration)));
    EXPECT_TRUE(control<QLabel>(*window, "Resume")
                    ->text()
                    .contains(QRegularExpression(QStringLiteral("^Durée simulée : \\d+(,\\d+)? s "))));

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

TEST(SimulationWindow, ScriptAndAnswerDelayFieldsReachTheSimulation)
{
    TempWorkingDir dir;
    copyDemo(dir);
    SimulationWindow window;
    window.show();
    auto* script = control<QLineEdit>(window, "ScriptStation");
    auto* delay = control<QDoubleSpinBox>(window, "DelaiReponse");
    EXPECT_FALSE(window.options().script.has_value());
    EXPECT_DOUBLE_EQ(window.options().detectorAfter, kDefaultDetectorAfter);
    EXPECT_EQ(delay->text(), QStringLiteral("5,0 s"));

    delay->setValue(1.5);
    control<QPushButton>(window, "Rejouer")->click();
    EXPECT_DOUBLE_EQ(window.options().detectorAfter, 1.5);
    double quick = southWait(window);
    delay->setValue(9);
    control<QPushButton>(window, "Rejouer")->click();
    EXPECT_GT(southWait(window), quick + 5);
    EXPECT_TRUE(takeMessages(window).isEmpty());

    // A script answers in place of the automatic answers: the delay is idle.
    script->setText(QStringLiteral(" station.txt "));
    EXPECT_FALSE(delay->isEnabled());
    ASSERT_TRUE(window.options().script.has_value());
    EXPECT_EQ(*window.options().script, std::filesystem::path("station.txt"));
    control<QPushButton>(window, "Rejouer")->click();
    EXPECT_TRUE(takeMessages(window).isEmpty());
    EXPECT_EQ(window.timeline().lanes.size(), 3u);

    script->setText(QStringLiteral("absent.txt"));
    control<QPushButton>(window, "Rejouer")->click();
    QStringList messages = takeMessages(window);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("absent.txt"))) << messages[0].toStdString();
    script->clear();
    EXPECT_TRUE(delay->isEnabled());
    window.close();
}

TEST(SimulationWindow, LaneNamesStayInViewWhenScrolledSideways)
{
    // The demo's shuttles going round for the default hour: summaries at first.
    TempWorkingDir dir;
    copyDemo(dir);
    for (const char* route : {"temp/navette nord.txt", "temp/navette sud.txt"}) {
        std::ifstream in(route);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.replace(text.rfind(",5,0,0,"), 7, ",100,0,0,");
        std::ofstream(route) << text;
    }
    SimulationWindow window;
    window.resize(1100, 520);
    window.show();
    control<QPushButton>(window, "Rejouer")->click();
    ASSERT_TRUE(takeMessages(window).isEmpty());
    ASSERT_EQ(window.timeline().lanes.size(), 2u);  // the second itinerary never starts
    EXPECT_TRUE(window.view().picture().summarized());
    screenshot(window, "simulation-window-hour");

    auto* scroll = control<QScrollArea>(window, "Defilement");
    const TimelinePicture fitted = window.view().picture();
    // Below the line over the first lane, which the axis' grid meets.
    const QRect column(0, static_cast<int>(fitted.laneTop(0)) + 1, TimelinePicture::kNamesWidth - 10,
                       static_cast<int>(fitted.laneTop(2) - fitted.laneTop(0)) - 1);
    auto namesColumn = [&] {
        QApplication::processEvents();
        return scroll->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(column);
    };
    QImage atStart = namesColumn();
    // Zoomed to the steps and scrolled to the middle, then to the end.
    window.setScale(8);
    EXPECT_FALSE(window.view().picture().summarized());
    QScrollBar* bar = scroll->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 10000);
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(namesColumn(), atStart);
    screenshot(window, "simulation-window-scrolled");
    bar->setValue(bar->maximum());
    EXPECT_EQ(namesColumn(), atStart);
    // The column is the picture's, with the itinerary's name from the
    // catalog: painted without it, it differs.
    auto painted = [&](const TimelinePicture& picture) {
        QImage image(picture.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        picture.paint(painter);
        painter.end();
        return image.copy(column);
    };
    EXPECT_EQ(painted(fitted), atStart);
    EXPECT_NE(painted(TimelinePicture(window.timeline(), fitted.pixelsPerSecond())), atStart);
    window.close();
}
