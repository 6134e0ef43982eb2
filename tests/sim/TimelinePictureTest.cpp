// The timeline's picture: the demo's SVG file read back and drawn, each bar
// found under the pointer with its step's fields, the axis labels and times
// in French, a file that cannot be written; marks that crowd counted in
// shared labels, never left out; below the summary scale, lanes summed up
// by slices with the right counts; a day's SVG under 2 MB.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <fstream>
#include <map>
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

// A lane that never stops until duration: every period seconds a step
// moving at speed 8 for half the period, then one waiting on detector 1
// for a quarter, then one stopped; a turnout command at each step's start,
// 2→0 and 2→1 by turns; a loop back at each period's end.
Timeline busyTimeline(double duration, double period, int lanes = 1)
{
    Timeline timeline;
    timeline.duration = duration;
    for (int l = 0; l < lanes; ++l) {
        TimelineLane lane;
        lane.itinerary = 1;
        lane.train = l + 1;
        lane.route = "ronde";
        lane.end = duration;
        int turnout = 0;
        for (double t = 0; t < duration; t += period) {
            auto add = [&](int index, double from, double to, int speed, int code) {
                TimelineStep step;
                step.index = index;
                step.fields.Speed = static_cast<int16_t>(speed);
                step.fields.DurationCode = static_cast<int16_t>(code);
                step.start = from;
                step.end = std::min(to, duration);
                if (step.start < duration) lane.steps.push_back(step);
                if (step.start < duration) lane.turnouts.push_back({from, 2, turnout++ % 2});
            };
            add(1, t, t + period / 2, 8, 4);
            add(2, t + period / 2, t + period * 3 / 4, 6, kFirstDetectorCode);
            add(3, t + period * 3 / 4, t + period, 0, 2);
            if (t + period < duration) lane.loopBacks.push_back(t + period);
        }
        timeline.lanes.push_back(lane);
    }
    return timeline;
}

// Every turnout label of an SVG text ("2→0", "2→0 ×6, 2→1 ×5") summed up.
std::map<std::string, int> turnoutLabelCounts(const std::string& svg)
{
    std::map<std::string, int> counts;
    static const QRegularExpression label(QStringLiteral("(\\d+→\\d+)(?: ×(\\d+))?"));
    for (const QRegularExpressionMatch& m : label.globalMatch(QString::fromStdString(svg))) {
        counts[m.captured(1).toStdString()] += m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    }
    return counts;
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
        {600, "10 min"}, {3900, "1 h 05 min"}, {2.5, "2,5 s"}};
    for (const auto& [seconds, label] : cases) EXPECT_EQ(timeLabel(seconds).toStdString(), label) << seconds;
    const std::vector<std::pair<double, const char*>> times = {
        {33.6, "33,6 s"}, {3, "3 s"}, {12.345, "12,345 s"}, {0.0004, "0 s"}, {86400, "86400 s"}, {7.05, "7,05 s"}};
    for (const auto& [seconds, text] : times) EXPECT_EQ(secondsText(seconds).toStdString(), text) << seconds;
}

TEST(TimelinePicture, CrowdedTurnoutMarksShareLabelsThatCountThemAll)
{
    // A command every second at about 19 px/s: labels would cover one another.
    TempWorkingDir dir;
    Timeline timeline = busyTimeline(60, 2);
    ASSERT_EQ(timeline.lanes[0].turnouts.size(), 90u);
    ASSERT_FALSE(TimelinePicture(timeline, TimelinePicture::fittingScale(timeline, 1400)).summarized());
    writeTimelineSvg(timeline, "crowded.svg");
    std::map<std::string, int> expected = {{"2→0", 45}, {"2→1", 45}};
    EXPECT_EQ(turnoutLabelCounts(readFile("crowded.svg")), expected);
    EXPECT_NE(readFile("crowded.svg").find("2→0 ×"), std::string::npos);
}

TEST(TimelinePicture, BelowTheSummaryScaleLanesAreSummedUpBySlices)
{
    Timeline timeline = busyTimeline(1000, 20);
    const TimelineLane& lane = timeline.lanes[0];

    // A slice that cuts steps: [5, 45) holds 5 s + 10 s + 5 s moving, 5 s +
    // 5 s waiting, 5 s + 5 s stopped; commands at 10, 15, 20, 30, 35, 40; loops
    // back at 20 and 40.
    LaneSummary s = summarizeLane(lane, 5, 45);
    EXPECT_DOUBLE_EQ(s.moving, 20);
    EXPECT_DOUBLE_EQ(s.waiting, 10);
    EXPECT_DOUBLE_EQ(s.stopped, 10);
    EXPECT_DOUBLE_EQ(s.movingSpeed, 8);
    EXPECT_DOUBLE_EQ(s.waitingSpeed, 6);
    std::map<std::pair<int, int>, int> turnouts = {{{2, 0}, 3}, {{2, 1}, 3}};
    EXPECT_EQ(s.turnouts, turnouts);
    EXPECT_EQ(s.loops, 2);
    EXPECT_EQ(turnoutCounts(s.turnouts), QStringLiteral("2→0 ×3, 2→1 ×3"));
    EXPECT_EQ(turnoutCounts({{{6, 1}, 1}}), QStringLiteral("6→1"));
    EXPECT_EQ(soundCounts({{"3", 2}, {"alarme", 1}}), QStringLiteral("3 ×2, alarme"));

    // The whole lane: the times add up to the duration.
    LaneSummary all = summarizeLane(lane, 0, timeline.duration);
    EXPECT_DOUBLE_EQ(all.moving + all.waiting + all.stopped, timeline.duration);
    EXPECT_EQ(all.loops, 49);

    // The switch between steps and summaries is the scale.
    EXPECT_TRUE(TimelinePicture(timeline, TimelinePicture::kSummaryBelow * 0.9).summarized());
    EXPECT_FALSE(TimelinePicture(timeline, TimelinePicture::kSummaryBelow).summarized());

    // The SVG at its fitting scale (about 1 px/s) holds slices of 2 min whose
    // labels count every command once (18 a slice), and the slice's loops back.
    TempWorkingDir dir;
    TimelinePicture fitted(timeline, TimelinePicture::fittingScale(timeline, 1400));
    ASSERT_TRUE(fitted.summarized());
    EXPECT_DOUBLE_EQ(fitted.sliceSeconds(), 120);
    writeTimelineSvg(timeline, "summary.svg");
    std::string svg = readFile("summary.svg");
    std::map<std::string, int> expected = {{"2→0", 75}, {"2→1", 75}};
    EXPECT_EQ(turnoutLabelCounts(svg), expected);
    EXPECT_NE(svg.find("2→0 ×9, 2→1 ×9"), std::string::npos);
    EXPECT_NE(svg.find("↺ ×6"), std::string::npos);
    EXPECT_NE(svg.find("Résumé par tranche de 2 min"), std::string::npos);

    // The tooltip of a slice tells its counts.
    std::optional<QString> text = fitted.summaryAt({fitted.xOf(130), fitted.laneTop(0) + 49});
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->contains(QStringLiteral("De 2 min à 4 min"))) << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("En marche : 60 s"))) << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("Aiguilles : 2→0 ×9, 2→1 ×9"))) << text->toStdString();
}

TEST(TimelinePicture, SvgOfADayStaysUnderTwoMegabytes)
{
    // Four trains changing step every 2.5 to 5 s for 24 h: 103,680 steps.
    TempWorkingDir dir;
    Timeline timeline = busyTimeline(86400, 10, 4);
    writeTimelineSvg(timeline, "day.svg");
    EXPECT_LT(std::filesystem::file_size("day.svg"), 2'000'000u);
    std::map<std::string, int> expected = {{"2→0", 4 * 12960}, {"2→1", 4 * 12960}};
    EXPECT_EQ(turnoutLabelCounts(readFile("day.svg")), expected);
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
