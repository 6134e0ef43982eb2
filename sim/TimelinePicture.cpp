/*
 * Draws a Timeline as a picture: a title, a time axis, one lane per train with its steps as bars
 * coloured by speed, its turnout and sound marks, loops back and finish flag, then the numbered
 * warnings and a legend. Every position comes from xOf, which maps seconds to pixels with the
 * scale fixed at construction, and laneTop, which stacks lanes kLaneHeight apart under the title
 * and axis. When summarized() holds, each lane is drawn as fixed slices summed up by summarizeLane
 * in place of its steps and marks. stepAt and summaryAt turn a point back into a step or slice for
 * tooltips, and writeTimelineSvg paints the whole picture into an SVG file.
 */
#include "sim/TimelinePicture.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "base/Errors.h"

namespace ferovia {

namespace {

// The lane names take the left band; time 0 sits at its right edge.
constexpr int kLeft = TimelinePicture::kNamesWidth;
constexpr int kRight = 70;  // room for the last tick's label
constexpr int kTitleHeight = 34;
constexpr int kAxisHeight = 30;
constexpr int kLanesTop = kTitleHeight + kAxisHeight;
// Holds the turnout row, the sound row, the bar, then the loop and warning glyphs below it.
constexpr int kLaneHeight = 78;
// From the lane's top: the turnouts' row, the sounds' row, the bar; the
// loops back and the warnings below it.
constexpr int kTurnoutRow = 4;
constexpr int kSoundRow = 20;
constexpr int kBarTop = 38;
constexpr int kBarHeight = 22;
constexpr int kWarningLine = 18;
constexpr int kLegendHeight = 70;
constexpr int kMinWidth = 1180;  // the legend
// Speeds at or above this share the reddest colour; the legend shows swatches 0 to this.
constexpr int kLastSpeed = 19;

// The colours of the lanes that the legend shows again.
constexpr QColor kBarOutline(60, 60, 60);
constexpr double kBarOutlineWidth = 0.6;
constexpr QColor kSoundColour(110, 40, 150);
constexpr QColor kLoopColour(0, 120, 60);
constexpr double kLoopPenWidth = 1.5;
// The warnings' numbers, on the picture and in the list below it.
constexpr QColor kWarningText(170, 0, 0);

QFont pictureFont(int pixels, bool bold = false)
{
    // Pixel sizes, not points, so the text keeps its size whatever the output device's resolution.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A number in French to the thousandth, without trailing zeros: "33,6".
QString frenchNumber(double value)
{
    // Fixed to three decimals, then trimmed: 33.600 gives "33.6", 12.000 gives "12." then "12".
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    // A tiny negative value such as -0.0004 rounds to "-0.000", which the trimming leaves as "-0".
    if (text == QStringLiteral("-0")) text = QStringLiteral("0");
    return text.replace('.', ',');
}

constexpr int kMinSliceWidth = 120;

// Grey when stopped, then from blue (slow) to red (fast).
QColor speedColour(int speed)
{
    if (speed <= 0) return QColor(205, 205, 205);
    int s = std::min(speed, kLastSpeed);
    // Hue goes from 215 (blue) at speed 1 to 0 (red) at kLastSpeed; speed 10 gives 215 - 9 * 215 /
    // 18 = 108 with integer division.
    int hue = 215 - (s - 1) * 215 / (kLastSpeed - 1);
    return QColor::fromHsv(hue, 165, 235);
}

// The spacing of the axis ticks: the first of these at least 70 px apart.
double tickSeconds(double scale)
{
    static const double steps[] = {0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 14400};
    for (double s : steps) {
        // Example: at 2 px/s, 30 s gives 60 px, too close, so ticks fall every 60 s (120 px).
        if (s * scale >= 70) return s;
    }
    return 28800;
}

// The width of a mark's label after its glyph.
constexpr double kLabelGap = 7;

// Diagonal lines across the rectangle, drawn one by one: an SVG file keeps
// no pattern brush.
void drawHatching(QPainter& p, const QRectF& r)
{
    constexpr double kGap = 6;
    p.setPen(QPen(QColor(40, 40, 40), 1));
    const double h = r.height();
    // Each offset o starts a 45° line at the bottom edge; o runs from -height so the lines
    // entering through the left edge fill the lower-left corner.
    for (double o = -h; o < r.width(); o += kGap) {
        // from and to clip the line to the rectangle: from for the left edge when o is negative,
        // to for the top or right edge.
        double from = std::max(0.0, -o);
        double to = std::min(h, r.width() - o);
        if (from >= to) continue;
        p.drawLine(QPointF(r.left() + o + from, r.bottom() - from), QPointF(r.left() + o + to, r.bottom() - to));
    }
}

void drawTurnoutGlyph(QPainter& p, QPointF centre)
{
    QPolygonF diamond;
    diamond << centre + QPointF(0, -5) << centre + QPointF(5, 0) << centre + QPointF(0, 5) << centre + QPointF(-5, 0);
    p.setPen(QPen(QColor(90, 60, 20), 1));
    p.setBrush(QColor(230, 170, 60));
    p.drawPolygon(diamond);
}

// The x span the painter's clip leaves to paint, all of it without a clip:
// what lies wholly outside is not drawn (a window shows a part of a long
// picture at a time).
std::pair<double, double> paintedSpan(const QPainter& p)
{
    // Without a clip every mark counts as in view.
    if (!p.hasClipping()) return {-1e300, 1e300};
    QRectF clip = p.clipBoundingRect();
    // A 50 px margin keeps glyphs and labels that straddle the clip's edge.
    return {clip.left() - 50, clip.right() + 50};
}

// A mark's label over the glyphs of the marks it counts.
void drawMarkLabel(QPainter& p, QPointF baseline, const QString& text, const QFont& font, const QColor& colour)
{
    QFontMetrics metrics(font);
    // A mostly opaque white box behind the text keeps the label readable over the glyphs and grid
    // lines under it.
    p.fillRect(QRectF(baseline.x() - 1, baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text) + 2,
                      metrics.height()),
               QColor(255, 255, 255, 210));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(baseline, text);
}

void drawWarningGlyph(QPainter& p, QPointF top, int number)
{
    QPolygonF triangle;
    // The triangle's apex is at top and its base 11 px lower, with the number written just to its
    // right.
    triangle << top << top + QPointF(6, 11) << top + QPointF(-6, 11);
    p.setPen(QPen(QColor(150, 0, 0), 1));
    p.setBrush(QColor(220, 30, 30));
    p.drawPolygon(triangle);
    p.setFont(pictureFont(10, true));
    p.setPen(kWarningText);
    p.drawText(top + QPointF(8, 10), QString::number(number));
}

void drawFinishFlag(QPainter& p, double x, double barTop)
{
    p.setPen(QPen(Qt::black, 1.5));
    // The pole runs from above the bar to just below it, the pennant pointing right from its top.
    p.drawLine(QPointF(x, barTop - 6), QPointF(x, barTop + kBarHeight + 2));
    QPolygonF flag;
    flag << QPointF(x, barTop - 6) << QPointF(x + 9, barTop - 3) << QPointF(x, barTop);
    p.setBrush(Qt::black);
    p.drawPolygon(flag);
}

}  // namespace

QString secondsText(double seconds)
{
    return frenchNumber(seconds) + QStringLiteral(" s");
}

QString turnoutCounts(const std::map<std::pair<int, int>, int>& counts)
{
    QStringList parts;
    for (const auto& [turnout, count] : counts) {
        // Example: turnout 4 set to 1 three times gives "4→1 ×3"; the map orders entries by
        // turnout, then position.
        QString part = QStringLiteral("%1→%2").arg(turnout.first).arg(turnout.second);
        if (count > 1) part += QStringLiteral(" ×%1").arg(count);
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

QString soundCounts(const std::map<std::string, int>& counts)
{
    QStringList parts;
    for (const auto& [name, count] : counts) {
        QString part = QString::fromStdString(name);
        if (count > 1) part += QStringLiteral(" ×%1").arg(count);
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

namespace {

std::string soundName(const SoundMark& m)
{
    // The alarm is named "alarme" whatever its file, which paintSummaries looks up to colour a
    // slice's sound in red; others go by the file name without folder or extension.
    return m.alarm ? std::string("alarme") : std::filesystem::path(m.file).stem().string();
}

// The marks of a sorted vector whose time lies in [from, to).
template <typename Mark>
std::pair<typename std::vector<Mark>::const_iterator, typename std::vector<Mark>::const_iterator> marksWithin(
    const std::vector<Mark>& marks, double from, double to)
{
    // Both searches need the marks sorted by time; the first mark at or after from, then the first
    // at or after to, bound [from, to).
    auto first = std::lower_bound(marks.begin(), marks.end(), from, [](const Mark& m, double t) { return m.time < t; });
    auto last = std::lower_bound(first, marks.end(), to, [](const Mark& m, double t) { return m.time < t; });
    return {first, last};
}

}  // namespace

LaneSummary summarizeLane(const TimelineLane& lane, double from, double to)
{
    LaneSummary summary;
    // Steps follow one another: the first that ends after from, on.
    auto step = std::upper_bound(lane.steps.begin(), lane.steps.end(), from,
                                 [](double t, const TimelineStep& s) { return t < s.end; });
    // Sums of seconds times speed, divided below into speeds weighted by time.
    double movingSpeed = 0, waitingSpeed = 0;
    // Starts from the first step ending after from, which may begin before it, and stops at the
    // first step starting at or after to.
    for (; step != lane.steps.end() && step->start < to; ++step) {
        // Only the part of the step inside the slice counts: a step from 50 to 130 s gives 60 s to
        // the slice 60 to 120 s.
        double seconds = std::min(step->end, to) - std::max(step->start, from);
        if (seconds <= 0) continue;
        // A detector wait counts as waiting whatever its speed; other steps are moving when their
        // speed is above 0, stopped otherwise.
        if (detectorWaitedOn(step->fields) > 0) {
            summary.waiting += seconds;
            waitingSpeed += seconds * step->fields.Speed;
        } else if (step->fields.Speed > 0) {
            summary.moving += seconds;
            movingSpeed += seconds * step->fields.Speed;
        } else {
            summary.stopped += seconds;
        }
    }
    // Example: 20 s at speed 5 and 10 s at speed 8 give (100 + 80) / 30 = 6 as the moving speed.
    if (summary.moving > 0) summary.movingSpeed = movingSpeed / summary.moving;
    if (summary.waiting > 0) summary.waitingSpeed = waitingSpeed / summary.waiting;
    auto [firstTurnout, lastTurnout] = marksWithin(lane.turnouts, from, to);
    for (auto m = firstTurnout; m != lastTurnout; ++m) ++summary.turnouts[{m->accessory, m->position}];
    auto [firstSound, lastSound] = marksWithin(lane.sounds, from, to);
    for (auto m = firstSound; m != lastSound; ++m) ++summary.sounds[soundName(*m)];
    // Loops back in [from, to), found in the sorted loopBacks by two searches.
    summary.loops = static_cast<int>(std::lower_bound(lane.loopBacks.begin(), lane.loopBacks.end(), to) -
                                     std::lower_bound(lane.loopBacks.begin(), lane.loopBacks.end(), from));
    return summary;
}

QString timeLabel(double seconds)
{
    long total = std::lround(seconds);
    // Times off a whole second are shown to a tenth: 12.34 gives "12,3 s".
    if (std::abs(seconds - std::round(seconds)) > 1e-6)
        return frenchNumber(std::round(seconds * 10) / 10) + QStringLiteral(" s");
    if (total < 60) return QString::number(total) + QStringLiteral(" s");
    // Example: 90 gives "1 min 30 s", 120 gives "2 min", 3725 gives "1 h 02 min", the seconds
    // dropped once there are hours.
    long h = total / 3600, m = (total % 3600) / 60, s = total % 60;
    if (h > 0) return QStringLiteral("%1 h %2 min").arg(h).arg(m, 2, 10, QLatin1Char('0'));
    if (s == 0) return QStringLiteral("%1 min").arg(m);
    return QStringLiteral("%1 min %2 s").arg(m).arg(s);
}

QString stepDescription(const TimelineLane& lane, const TimelineStep& step)
{
    const RouteStep& f = step.fields;
    QStringList lines;
    lines << QString::fromStdString(laneName(lane));
    lines << QStringLiteral("Étape %1 : de %2 à %3 (%4)")
                 .arg(step.index)
                 .arg(secondsText(step.start), secondsText(step.end), secondsText(step.end - step.start));
    lines << QStringLiteral("Adresse %1, sens %2, vitesse %3").arg(f.Address).arg(f.Direction).arg(f.Speed);
    QStringList functions;
    // Lists only the functions set to a non-zero value, by index from F0.
    for (int i = 0; i < static_cast<int>(f.F.size()); ++i) {
        if (f.F[i] != 0) functions << QStringLiteral("F%1").arg(i);
    }
    lines << QStringLiteral("Fonctions : ") + (functions.isEmpty() ? QStringLiteral("aucune") : functions.join(' '));
    // The duration code is read three ways: a detector wait, a loop back to step 1, or a number of
    // seconds.
    if (int detector = detectorWaitedOn(f)) {
        lines << QStringLiteral("Durée %1 : %2")
                     .arg(f.DurationCode)
                     .arg(QString::fromStdString(detectorWaitText(detector)));
    } else if (isLoopCode(f.DurationCode)) {
        lines << QStringLiteral("Durée %1 : retour à l'étape 1").arg(f.DurationCode);
    } else {
        lines << QStringLiteral("Durée %1 s").arg(f.DurationCode);
    }
    if (f.AccessoryNumber > 0) {
        lines << QStringLiteral("Aiguille %1, position %2").arg(f.AccessoryNumber).arg(f.AccessoryPosition);
    }
    if (f.SoundNumber != 0) lines << QStringLiteral("Son %1").arg(f.SoundNumber);
    return lines.join('\n');
}

// The scale is clamped between kMinScale and kMaxScale; textWidth_ is the widest warning line, so
// the picture's width can make room for it.
TimelinePicture::TimelinePicture(const Timeline& timeline, double pixelsPerSecond)
    : timeline_(timeline), scale_(std::clamp(pixelsPerSecond, kMinScale, kMaxScale))
{
    QFontMetrics metrics(pictureFont(12));
    for (std::size_t i = 0; i < timeline_.warnings.size(); ++i) {
        const TimelineWarning& w = timeline_.warnings[i];
        QString line =
            QStringLiteral("%1  %2 — %3").arg(i + 1).arg(secondsText(w.time), QString::fromStdString(w.text));
        // The measured line matches the list paintWarnings draws, with 40 px of room for the glyph
        // and margins.
        textWidth_ = std::max(textWidth_, metrics.horizontalAdvance(line) + 40);
    }
}

double TimelinePicture::fittingScale(const Timeline& timeline, int width)
{
    // At least 1 s, so an empty or zero-length timeline never divides by zero.
    double seconds = std::max(timeline.duration, 1.0);
    // The scale that fits the whole duration between the names band and the right margin, clamped
    // like the constructor's.
    return std::clamp((width - kLeft - kRight) / seconds, kMinScale, kMaxScale);
}

double TimelinePicture::xOf(double seconds) const
{
    return kLeft + seconds * scale_;
}

double TimelinePicture::laneTop(int lane) const
{
    return kLanesTop + lane * kLaneHeight;
}

double TimelinePicture::warningsTop() const
{
    return laneTop(static_cast<int>(timeline_.lanes.size())) + 12;
}

QSize TimelinePicture::size() const
{
    // Example: 600 s at 2 px/s gives kLeft + 1200 + 70, unless the legend's minimum width or the
    // longest warning line is wider.
    int width = std::max({static_cast<int>(std::ceil(xOf(timeline_.duration))) + kRight, kMinWidth, textWidth_});
    int warnings = static_cast<int>(timeline_.warnings.size());
    // The warnings' list takes a 26 px heading plus one kWarningLine per warning, and nothing when
    // there are none.
    int height = static_cast<int>(warningsTop()) + (warnings > 0 ? 26 + warnings * kWarningLine : 0) + kLegendHeight;
    return {width, height};
}

void TimelinePicture::paint(QPainter& p) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QSize whole = size();
    // Paints the whole background first, so anything clipped still lands on white.
    p.fillRect(QRect(QPoint(0, 0), whole), Qt::white);

    p.setPen(Qt::black);
    p.setFont(pictureFont(15, true));
    std::size_t itineraries = 0;
    for (std::size_t i = 0; i < timeline_.lanes.size(); ++i) {
        // A lane starts a new itinerary when its number changes or its train slot does not
        // increase, which also separates one itinerary selected twice in a row.
        if (i == 0 || timeline_.lanes[i].itinerary != timeline_.lanes[i - 1].itinerary ||
            timeline_.lanes[i].train <= timeline_.lanes[i - 1].train) {
            ++itineraries;
        }
    }
    // The duration is shown both exactly and rounded to whole seconds as minutes and hours.
    p.drawText(QPointF(12, 23), QStringLiteral("Simulation : %1 itinéraire(s), %2 train(s), durée %3 (%4)")
                                    .arg(itineraries)
                                    .arg(timeline_.lanes.size())
                                    .arg(secondsText(timeline_.duration), timeLabel(std::round(timeline_.duration))));

    paintAxis(p);
    // The names are painted after the lanes, over a white fill, so nothing drawn left of time 0
    // shows through.
    for (int lane = 0; lane < static_cast<int>(timeline_.lanes.size()); ++lane) paintLane(p, lane);
    paintLaneNames(p, 0);
    paintWarnings(p);
    paintLegend(p);
    p.restore();
}

void TimelinePicture::paintAxis(QPainter& p) const
{
    // The axis line sits 6 px above the first lane, its labels above the ticks.
    const double axisY = kTitleHeight + kAxisHeight - 6;
    const double bottom = laneTop(static_cast<int>(timeline_.lanes.size()));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(kLeft, axisY), QPointF(xOf(timeline_.duration), axisY));
    const double step = tickSeconds(scale_);
    p.setFont(pictureFont(11));
    for (int i = 0;; ++i) {
        double t = i * step;
        // The small tolerance keeps a tick that lands exactly on the end despite rounding in i *
        // step.
        if (t > timeline_.duration + 1e-9) break;
        double x = xOf(t);
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(x, axisY), QPointF(x, bottom));
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(x, axisY - 5), QPointF(x, axisY));
        p.drawText(QPointF(x + 2, axisY - 8), timeLabel(t));
    }
    // The end of the simulation.
    double end = xOf(timeline_.duration);
    p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    p.drawLine(QPointF(end, axisY), QPointF(end, bottom));

    // Warnings that concern no one lane sit on the axis.
    paintWarningMarks(p, -1, axisY + 1);
}

void TimelinePicture::paintLane(QPainter& p, int index) const
{
    const TimelineLane& lane = timeline_.lanes[index];
    const double top = laneTop(index);
    const double barTop = top + kBarTop;
    // The same rule the title uses to count itineraries.
    const bool firstOfItinerary = index == 0 || timeline_.lanes[index - 1].itinerary != lane.itinerary ||
                                  timeline_.lanes[index - 1].train >= lane.train;
    // A line above the first lane of each itinerary, a light one between its trains.
    p.setPen(firstOfItinerary ? QPen(QColor(120, 120, 120), 1) : QPen(QColor(235, 235, 235), 1));
    // The heavier line above a new itinerary crosses the whole picture, the light one between its
    // trains only the simulated time.
    p.drawLine(QPointF(kLeft, top), QPointF(firstOfItinerary ? size().width() - 4 : xOf(timeline_.duration), top));
    // In summary mode the slices replace the steps, marks and loops; the finish flag and warnings
    // are drawn either way.
    if (summarized()) {
        paintSummaries(p, lane, top);
    } else {
        paintSteps(p, lane, barTop);
        paintMarks(p, lane, top);
        paintLoopBacks(p, lane, barTop);
    }
    // The finish flag is drawn only for trains the run counted as finished.
    if (lane.finishedAt) drawFinishFlag(p, xOf(*lane.finishedAt), barTop);
    paintWarningMarks(p, index, barTop + kBarHeight + 2);
}

void TimelinePicture::paintLaneNames(QPainter& p, double x) const
{
    const int lanes = static_cast<int>(timeline_.lanes.size());
    // Without lanes there is no column to fill.
    if (lanes == 0) return;
    p.save();
    // Fills the names band from the first lane's top down to the last lane's bottom, leaving 8 px
    // before time 0.
    p.fillRect(QRectF(x, laneTop(0), kLeft - 8, laneTop(lanes) - laneTop(0)), Qt::white);
    QFont bold = pictureFont(12, true);
    QFont plain = pictureFont(12);
    QFont italic = pictureFont(11);
    italic.setItalic(true);
    for (int index = 0; index < lanes; ++index) {
        const TimelineLane& lane = timeline_.lanes[index];
        const double top = laneTop(index);
        const bool firstOfItinerary = index == 0 || timeline_.lanes[index - 1].itinerary != lane.itinerary ||
                                      timeline_.lanes[index - 1].train >= lane.train;
        if (firstOfItinerary) {
            p.setPen(QPen(QColor(120, 120, 120), 1));
            p.drawLine(QPointF(x + 4, top), QPointF(x + kLeft, top));
        }
        p.setPen(Qt::black);
        p.setFont(bold);
        p.drawText(QPointF(x + 10, top + 22),
                   QStringLiteral("Itinéraire %1 · train %2").arg(lane.itinerary).arg(lane.train));
        std::size_t entry = static_cast<std::size_t>(lane.itinerary - 1);
        // A lane whose itinerary has no entry, or an empty one, gets no name line; lane.itinerary
        // 0 would wrap entry to a huge value, so it is refused first.
        if (lane.itinerary > 0 && entry < itineraryNames_.size() && !itineraryNames_[entry].empty()) {
            p.setFont(italic);
            // Names and routes are cut with an ellipsis to fit the band.
            p.drawText(QPointF(x + 10, top + 40),
                       QFontMetrics(italic).elidedText(QString::fromStdString(itineraryNames_[entry]), Qt::ElideRight,
                                                       kLeft - 20));
        }
        p.setFont(plain);
        p.drawText(QPointF(x + 10, top + 58),
                   QFontMetrics(plain).elidedText(QStringLiteral("« %1 »").arg(QString::fromStdString(lane.route)),
                                                  Qt::ElideRight, kLeft - 20));
    }
    p.restore();
}

void TimelinePicture::paintSteps(QPainter& p, const TimelineLane& lane, double barTop) const
{
    QFont barFont = pictureFont(10, true);
    QFontMetrics barMetrics(barFont);
    p.setFont(barFont);
    // Only steps within the clip's span, plus its margin, are drawn.
    const auto [left, right] = paintedSpan(p);
    for (const TimelineStep& step : lane.steps) {
        double x0 = xOf(step.start);
        // At least 1 px wide, so a zero-length step still shows.
        double width = std::max((step.end - step.start) * scale_, 1.0);
        if (x0 > right || x0 + width < left) continue;
        QRectF bar(x0, barTop, width, kBarHeight);
        p.setPen(QPen(kBarOutline, kBarOutlineWidth));
        p.setBrush(speedColour(step.fields.Speed));
        p.drawRect(bar);
        int detector = detectorWaitedOn(step.fields);
        QString label;
        if (detector > 0) {
            drawHatching(p, bar);
            label = QStringLiteral("D%1").arg(detector);
        } else {
            label = QString::number(step.fields.Speed);
        }
        // The label is drawn only if it fits the bar with 6 px to spare: speed or "Dn" on a narrow
        // bar is left out.
        if (barMetrics.horizontalAdvance(label) + 6 <= width) {
            QRectF box(x0 + 2, barTop + 4, barMetrics.horizontalAdvance(label) + 4, kBarHeight - 8);
            // A white box makes the detector's label readable over the hatching.
            if (detector > 0) p.fillRect(box, QColor(255, 255, 255, 220));
            p.setPen(Qt::black);
            p.drawText(box, Qt::AlignCenter, label);
        }
    }
}

void TimelinePicture::paintMarks(QPainter& p, const TimelineLane& lane, double top) const
{
    // Turnouts in one row and sounds in the next, every mark drawn. Marks
    // whose labels would cover one another share one label that counts them.
    QFont markFont = pictureFont(10);
    QFontMetrics markMetrics(markFont);
    p.setFont(markFont);
    // Groups are made from the first mark on, so that they stay the same
    // whatever part is painted.
    const auto [left, right] = paintedSpan(p);
    // Walks the turnouts a group at a time; i jumps to the first mark after each group.
    for (std::size_t i = 0; i < lane.turnouts.size();) {
        double x = xOf(lane.turnouts[i].time);
        std::map<std::pair<int, int>, int> counts;
        std::size_t next = i;
        // A mark joins the group while its glyph's left edge, 6 px left of its time, falls before
        // the end of the group's label drawn so far, plus 3 px.
        do {
            ++counts[{lane.turnouts[next].accessory, lane.turnouts[next].position}];
            ++next;
        } while (next < lane.turnouts.size() &&
                 xOf(lane.turnouts[next].time) - 6 <
                     x + kLabelGap + markMetrics.horizontalAdvance(turnoutCounts(counts)) + 3);
        // The group's label can reach far past its last glyph, hence 400 px of margin on the left;
        // a group starting right of the clip is skipped.
        if (x > right || xOf(lane.turnouts[next - 1].time) + 400 < left) {
            i = next;
            continue;
        }
        // Each mark keeps its own glyph; only the label is shared.
        for (std::size_t k = i; k < next; ++k)
            drawTurnoutGlyph(p, QPointF(xOf(lane.turnouts[k].time), top + kTurnoutRow + 8));
        drawMarkLabel(p, QPointF(x + kLabelGap, top + kTurnoutRow + 12), turnoutCounts(counts), markFont,
                      QColor(110, 70, 10));
        i = next;
    }
    for (std::size_t i = 0; i < lane.sounds.size();) {
        double x = xOf(lane.sounds[i].time);
        std::map<std::string, int> counts;
        bool alarm = false;
        std::size_t next = i;
        // Same grouping as the turnouts, with a note 4 px left of its time and a 6 px label gap.
        do {
            ++counts[soundName(lane.sounds[next])];
            // One alarm in the group colours the shared label red.
            alarm = alarm || lane.sounds[next].alarm;
            ++next;
        } while (next < lane.sounds.size() &&
                 xOf(lane.sounds[next].time) - 4 < x + 6 + markMetrics.horizontalAdvance(soundCounts(counts)) + 3);
        if (x > right || xOf(lane.sounds[next - 1].time) + 400 < left) {
            i = next;
            continue;
        }
        // Each note is red if it is the alarm, purple otherwise.
        p.setFont(pictureFont(13, true));
        for (std::size_t k = i; k < next; ++k) {
            p.setPen(lane.sounds[k].alarm ? QColor(200, 0, 0) : kSoundColour);
            p.drawText(QPointF(xOf(lane.sounds[k].time) - 4, top + kSoundRow + 13), QStringLiteral("♪"));
        }
        drawMarkLabel(p, QPointF(x + 6, top + kSoundRow + 12), soundCounts(counts), markFont,
                      alarm ? QColor(200, 0, 0) : kSoundColour);
        i = next;
    }
}

double TimelinePicture::sliceSeconds() const
{
    static const double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 14400, 28800, 43200};
    for (double s : steps) {
        // Example: at 0.1 px/s, 900 s gives 90 px, so slices are 1800 s (180 px).
        if (s * scale_ >= kMinSliceWidth) return s;
    }
    return 86400;
}

void TimelinePicture::paintSummaries(QPainter& p, const TimelineLane& lane, double top) const
{
    // Each slice: a bar whose parts are the shares of its time moving (the
    // colour of the mean speed), waiting on a detector (hatched) and
    // stopped (grey), in that order; the counts of the slice's marks above
    // it and its loops back below.
    const double slice = sliceSeconds();
    const double barTop = top + kBarTop;
    QFont markFont = pictureFont(10);
    QFontMetrics markMetrics(markFont);
    // Slices start at 0 and step by slice; the last one is cut at the duration.
    for (double from = 0; from < timeline_.duration; from += slice) {
        const double to = std::min(from + slice, timeline_.duration);
        const LaneSummary s = summarizeLane(lane, from, to);
        const double x = xOf(from);
        // The room left for the marks' labels and the loop count, 4 px short of the next slice.
        const double room = slice * scale_ - 4;
        double at = x;
        // Draws one part right after the previous, so the parts sit end to end from the slice's
        // left in the order called.
        auto part = [&](double seconds, const QColor& colour, bool hatched) {
            if (seconds <= 0) return;
            // At least 0.5 px, so a very short share is still drawn.
            QRectF r(at, barTop, std::max(seconds * scale_, 0.5), kBarHeight);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRect(r);
            if (hatched) drawHatching(p, r);
            // at ends where the last part ends; only parts with time move it.
            at = r.right();
        };
        part(s.moving, speedColour(static_cast<int>(std::lround(s.movingSpeed))), false);
        part(s.waiting, speedColour(static_cast<int>(std::lround(s.waitingSpeed))), true);
        part(s.stopped, speedColour(0), false);
        // One outline around all the drawn parts, only when at least one was drawn.
        if (at > x) {
            p.setPen(QPen(kBarOutline, kBarOutlineWidth));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(x, barTop, at - x, kBarHeight));
        }
        p.setFont(markFont);
        if (!s.turnouts.empty()) {
            drawTurnoutGlyph(p, QPointF(x + 6, top + kTurnoutRow + 8));
            p.setFont(markFont);
            p.setPen(QColor(110, 70, 10));
            p.drawText(QPointF(x + 6 + kLabelGap, top + kTurnoutRow + 12),
                       markMetrics.elidedText(turnoutCounts(s.turnouts), Qt::ElideRight, static_cast<int>(room - 14)));
        }
        if (!s.sounds.empty()) {
            p.setFont(pictureFont(13, true));
            // Any alarm in the slice turns its note red.
            p.setPen(s.sounds.count("alarme") ? QColor(200, 0, 0) : kSoundColour);
            p.drawText(QPointF(x + 2, top + kSoundRow + 13), QStringLiteral("♪"));
            p.setFont(markFont);
            p.drawText(QPointF(x + 13, top + kSoundRow + 12),
                       markMetrics.elidedText(soundCounts(s.sounds), Qt::ElideRight, static_cast<int>(room - 14)));
        }
        if (s.loops > 0) {
            p.setPen(kLoopColour);
            p.setFont(pictureFont(11, true));
            // In the middle of the slice, clear of the warnings at its ends.
            p.drawText(QRectF(x, barTop + kBarHeight + 1, room, 14), Qt::AlignCenter,
                       QStringLiteral("↺ ×%1").arg(s.loops));
        }
    }
}

std::optional<QString> TimelinePicture::summaryAt(QPointF point) const
{
    // Points above the lanes or left of time 0 have no slice.
    if (!summarized() || point.y() < kLanesTop || point.x() < kLeft) return std::nullopt;
    // Lanes are kLaneHeight apart from kLanesTop, so integer division gives the lane under the
    // point.
    int index = static_cast<int>((point.y() - kLanesTop) / kLaneHeight);
    if (index < 0 || index >= static_cast<int>(timeline_.lanes.size())) return std::nullopt;
    const double slice = sliceSeconds();
    // Rounds down to the slice's start: with 60 s slices a point at 150 s gives 120 to 180 s.
    const double from = std::floor((point.x() - kLeft) / scale_ / slice) * slice;
    // Past the last slice there is nothing to show.
    if (from >= timeline_.duration) return std::nullopt;
    const double to = std::min(from + slice, timeline_.duration);
    const TimelineLane& lane = timeline_.lanes[index];
    const LaneSummary s = summarizeLane(lane, from, to);
    QStringList lines;
    lines << QString::fromStdString(laneName(lane));
    lines << QStringLiteral("De %1 à %2").arg(timeLabel(from), timeLabel(to));
    lines << QStringLiteral("En marche : %1").arg(secondsText(s.moving));
    lines << QStringLiteral("En attente d'un détecteur : %1").arg(secondsText(s.waiting));
    lines << QStringLiteral("À l'arrêt : %1").arg(secondsText(s.stopped));
    lines << QStringLiteral("Aiguilles : ") +
                 (s.turnouts.empty() ? QStringLiteral("aucune") : turnoutCounts(s.turnouts));
    lines << QStringLiteral("Sons : ") + (s.sounds.empty() ? QStringLiteral("aucun") : soundCounts(s.sounds));
    lines << QStringLiteral("Retours à l'étape 1 : %1").arg(s.loops);
    return lines.join('\n');
}

void TimelinePicture::paintLoopBacks(QPainter& p, const TimelineLane& lane, double barTop) const
{
    const auto [left, right] = paintedSpan(p);
    for (double when : lane.loopBacks) {
        double x = xOf(when);
        // Only loops back inside the clip's span are drawn.
        if (x < left || x > right) continue;
        p.setPen(QPen(kLoopColour, kLoopPenWidth));
        p.drawLine(QPointF(x, barTop - 3), QPointF(x, barTop + kBarHeight + 3));
        p.setFont(pictureFont(13, true));
        p.drawText(QPointF(x + 2, barTop + kBarHeight + 15), QStringLiteral("↺"));
    }
}

void TimelinePicture::paintWarningMarks(QPainter& p, int lane, double top) const
{
    // Warnings at one instant stand side by side.
    double warningsEnd = -1e9;
    for (std::size_t i = 0; i < timeline_.warnings.size(); ++i) {
        const TimelineWarning& w = timeline_.warnings[i];
        if (w.lane != lane) continue;
        // The glyph goes at the warning's time, unless an earlier warning's glyph there pushes it
        // right.
        double x = std::max(xOf(w.time), warningsEnd);
        drawWarningGlyph(p, QPointF(x, top), static_cast<int>(i + 1));
        // The glyph and its number take about 14 px plus 7 per digit.
        warningsEnd = x + 14 + 7 * QString::number(i + 1).size();
    }
}

void TimelinePicture::paintWarnings(QPainter& p) const
{
    if (timeline_.warnings.empty()) return;
    double y = warningsTop();
    p.setPen(kWarningText);
    p.setFont(pictureFont(13, true));
    p.drawText(QPointF(12, y + 16), QStringLiteral("Attention"));
    p.setFont(pictureFont(12));
    for (std::size_t i = 0; i < timeline_.warnings.size(); ++i) {
        const TimelineWarning& w = timeline_.warnings[i];
        // Warning i is on line i + 1 below the 26 px heading, numbered as on the lanes.
        double line = y + 26 + (i + 1) * kWarningLine - 4;
        drawWarningGlyph(p, QPointF(20, line - 11), static_cast<int>(i + 1));
        p.setPen(Qt::black);
        p.setFont(pictureFont(12));
        p.drawText(QPointF(44, line), secondsText(w.time) + QStringLiteral(" — ") + QString::fromStdString(w.text));
    }
}

void TimelinePicture::paintLegend(QPainter& p) const
{
    // The legend fills the picture's last kLegendHeight pixels.
    double y = size().height() - kLegendHeight + 14;
    p.setFont(pictureFont(11));
    p.setPen(Qt::black);
    p.drawText(QPointF(12, y + 12), QStringLiteral("Vitesse :"));
    double x = 80;
    // One swatch per speed from 0 to kLastSpeed, 20 px apart.
    for (int speed = 0; speed <= kLastSpeed; ++speed) {
        QRectF box(x, y, 18, 16);
        p.setPen(QPen(kBarOutline, kBarOutlineWidth));
        p.setBrush(speedColour(speed));
        p.drawRect(box);
        // Labels at 0, 5, 10, 15 and the last speed, so they do not crowd.
        if (speed % 5 == 0 || speed == kLastSpeed) {
            p.setPen(Qt::black);
            p.drawText(QRectF(x - 4, y + 17, 26, 14), Qt::AlignCenter, QString::number(speed));
        }
        x += 20;
    }
    // The legend's entries then run on left to right at fixed offsets, the width kMinWidth
    // reserves for them.
    x += 20;
    QRectF hatch(x, y, 36, 16);
    p.setPen(QPen(kBarOutline, kBarOutlineWidth));
    p.setBrush(speedColour(8));
    p.drawRect(hatch);
    drawHatching(p, hatch);
    p.setPen(Qt::black);
    p.drawText(QPointF(x + 42, y + 12), QStringLiteral("attente d'un détecteur (Dn)"));
    x += 230;
    drawTurnoutGlyph(p, QPointF(x + 5, y + 8));
    p.setPen(Qt::black);
    p.drawText(QPointF(x + 14, y + 12), QStringLiteral("aiguille→position"));
    x += 140;
    p.setPen(kSoundColour);
    p.setFont(pictureFont(13, true));
    p.drawText(QPointF(x, y + 13), QStringLiteral("♪"));
    p.setFont(pictureFont(11));
    p.setPen(Qt::black);
    p.drawText(QPointF(x + 12, y + 12), QStringLiteral("son"));
    x += 50;
    p.setPen(QPen(kLoopColour, kLoopPenWidth));
    p.setFont(pictureFont(13, true));
    p.drawText(QPointF(x, y + 13), QStringLiteral("↺"));
    p.setFont(pictureFont(11));
    p.setPen(Qt::black);
    p.drawText(QPointF(x + 16, y + 12), QStringLiteral("retour à l'étape 1"));
    x += 140;
    drawFinishFlag(p, x, y + 6);
    p.setPen(Qt::black);
    p.setFont(pictureFont(11));
    p.drawText(QPointF(x + 14, y + 12), QStringLiteral("train arrivé"));
    if (summarized()) {
        p.drawText(QPointF(12, y + 48),
                   QStringLiteral("Résumé par tranche de %1 : parts du temps en marche, en attente d'un détecteur "
                                  "(hachures) et à l'arrêt (gris) ; nombres d'aiguilles, de sons et de retours. "
                                  "Zoomer pour le détail.")
                       .arg(timeLabel(sliceSeconds())));
    }
}

std::optional<TimelinePicture::Hit> TimelinePicture::stepAt(QPointF point) const
{
    if (point.y() < kLanesTop) return std::nullopt;
    int index = static_cast<int>((point.y() - kLanesTop) / kLaneHeight);
    if (index < 0 || index >= static_cast<int>(timeline_.lanes.size())) return std::nullopt;
    double barTop = laneTop(index) + kBarTop;
    if (point.y() < barTop || point.y() > barTop + kBarHeight) return std::nullopt;
    const TimelineLane& lane = timeline_.lanes[index];
    // The last step that starts at or before the point, drawn at least 1 px wide.
    double seconds = (point.x() - kLeft) / scale_;
    // The last step starting at or before the time under the point; lane.steps is in time order.
    auto after = std::upper_bound(lane.steps.begin(), lane.steps.end(), seconds,
                                  [](double t, const TimelineStep& s) { return t < s.start; });
    // A point before the lane's first step hits nothing.
    if (after == lane.steps.begin()) return std::nullopt;
    const TimelineStep& step = *std::prev(after);
    // A point past the bar's end is a miss; the 1 px floor matches the width paintSteps gives a
    // zero-length step.
    if (point.x() > std::max(xOf(step.end), xOf(step.start) + 1)) return std::nullopt;
    return Hit{&lane, &step};
}

void writeTimelineSvg(const Timeline& timeline, const std::filesystem::path& file)
{
    // The scale that fits 1400 px.
    TimelinePicture picture(timeline, TimelinePicture::fittingScale(timeline, 1400));
    QString name = QString::fromStdString(file.string());
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // drawing leaves any earlier picture in place.
    QSaveFile out(name);
    // Each failure throws UserError naming the image, before anything is committed.
    if (!out.open(QIODevice::WriteOnly)) {
        throw UserError("Impossible d'écrire l'image « " + file.string() + " » : " + out.errorString().toStdString() +
                        ".");
    }
    QSvgGenerator svg;
    svg.setOutputDevice(&out);
    svg.setResolution(96);  // one pixel of the picture is one pixel of a web browser
    svg.setSize(picture.size());
    svg.setViewBox(QRect(QPoint(0, 0), picture.size()));
    svg.setTitle(QStringLiteral("FEROVIA : simulation des itinéraires"));
    QPainter painter;
    // Without a painter on the generator nothing can be drawn; the save file is then dropped
    // uncommitted.
    if (!painter.begin(&svg)) throw UserError("Impossible de dessiner l'image « " + file.string() + " ».");
    picture.paint(painter);
    painter.end();
    // The commit is where the write to disk may still fail.
    if (!out.commit()) {
        throw UserError("Impossible d'écrire l'image « " + file.string() + " » : " + out.errorString().toStdString() +
                        ".");
    }
}

}  // namespace ferovia
