// The timeline's picture: the demo's SVG file read back and drawn, each bar
// found under the pointer with its step's fields, the axis labels, a file
// that cannot be written.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "sim/Simulation.h"
#include "sim/TimelinePicture.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

Timeline demoTimeline(const TempWorkingDir& dir)
{
    std::filesystem::copy(FEROVIA_EXAMPLES_DIR "/demo", dir.path(), std::filesystem::copy_options::recursive);
    return simulate({}, nullptr);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(TimelinePicture, DemoSvgHoldsEveryLaneStepAndMarkAndDrawsBack)
{
    TempWorkingDir dir;
    Timeline timeline = demoTimeline(dir);
    writeTimelineSvg(timeline, "demo.svg");

    std::string svg = readFile("demo.svg");
    for (const char* text : {"Itinéraire 1 · train 1", "Itinéraire 1 · train 2", "Itinéraire 2 · train 1",
                             "« navette sud »", "« carrière »", "D1", "D5", "6→0", "♪", "Vitesse :"}) {
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    }

    QSvgRenderer renderer(QString::fromStdString((dir.path() / "demo.svg").string()));
    ASSERT_TRUE(renderer.isValid());
    TimelinePicture picture(timeline, TimelinePicture::fittingScale(timeline, 1400));
    EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), picture.size()));
    QImage image(picture.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();

    // The middle of each bar is painted; past the end of the simulation the
    // lanes are white.
    for (int lane = 0; lane < static_cast<int>(timeline.lanes.size()); ++lane) {
        for (const TimelineStep& step : timeline.lanes[lane].steps) {
            if (step.end - step.start < 1) continue;
            std::optional<TimelinePicture::Hit> hit =
                picture.stepAt({picture.xOf((step.start + step.end) / 2), picture.laneTop(lane) + 40});
            ASSERT_TRUE(hit.has_value()) << "lane " << lane << " step " << step.index;
            EXPECT_EQ(hit->step, &step);
            QColor middle = image.pixelColor(static_cast<int>(picture.xOf(step.start) + 3),
                                             static_cast<int>(picture.laneTop(lane) + 56));
            EXPECT_NE(middle, QColor(Qt::white)) << "lane " << lane << " step " << step.index;
        }
        int after = static_cast<int>(picture.xOf(timeline.duration)) + 20;
        EXPECT_EQ(image.pixelColor(after, static_cast<int>(picture.laneTop(lane) + 50)), QColor(Qt::white));
    }
}

TEST(TimelinePicture, PointerFindsTheStepAndItsFields)
{
    TempWorkingDir dir;
    Timeline timeline = demoTimeline(dir);
    TimelinePicture picture(timeline, 20);
    const TimelineLane& south = timeline.lanes[1];
    const TimelineStep& wait = south.steps[1];
    double x = picture.xOf(wait.start + 0.5);
    double barMiddle = picture.laneTop(1) + 49;

    std::optional<TimelinePicture::Hit> hit = picture.stepAt({x, barMiddle});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->lane, &south);
    EXPECT_EQ(hit->step, &wait);
    QString text = stepDescription(*hit->lane, *hit->step);
    EXPECT_TRUE(text.contains(QStringLiteral("itinéraire 1, train 2 « navette sud »"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Étape 2 : de "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Adresse 5, sens 0, vitesse 9"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Fonctions : F1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Durée 105 : attendre le détecteur 5"))) << text.toStdString();

    // Above the bar (the marks' rows), between the lanes, before the start.
    EXPECT_FALSE(picture.stepAt({x, picture.laneTop(1) + 10}).has_value());
    EXPECT_FALSE(picture.stepAt({x, picture.laneTop(1) + 70}).has_value());
    EXPECT_FALSE(picture.stepAt({picture.xOf(1.0), barMiddle}).has_value());
    EXPECT_FALSE(picture.stepAt({picture.xOf(timeline.duration + 5), barMiddle}).has_value());
}

TEST(TimelinePicture, AxisLabelsInSecondsMinutesAndHours)
{
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0 s"},      {45, "45 s"},         {60, "1 min"}, {90, "1 min 30 s"},
        {600, "10 min"}, {3900, "1 h 05 min"}, {2.5, "2.5 s"}};
    for (const auto& [seconds, label] : cases) EXPECT_EQ(timeLabel(seconds).toStdString(), label) << seconds;
}

TEST(TimelinePicture, FileThatCannotBeWrittenIsNamed)
{
    TempWorkingDir dir;
    Timeline timeline = demoTimeline(dir);
    try {
        writeTimelineSvg(timeline, "absent/folder/x.svg");
        FAIL() << "no error";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find(guillemets("absent/folder/x.svg")), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists("absent"));
}
