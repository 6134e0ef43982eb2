/*
 * TimelineView paints a Timeline owned by SimulationWindow. It builds a fresh TimelinePicture from
 * the timeline, its scale and the itinerary names for each display, paint and tooltip. refresh
 * simulates with the options the fields give and swaps in the new timeline only when everything
 * succeeded, then fits it to the window. Every zoom goes through setScale, which keeps the middle
 * time centred. Ctrl plus the wheel in the view calls back into the window's zoomIn and zoomOut.
 */
#include "app/windows/SimulationWindow.h"

#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/widgets/ErrorBoundary.h"
#include "base/widgets/WindowFonts.h"
#include "run/ItineraryFiles.h"
#include "sim/Simulation.h"
#include "sim/TimelinePicture.h"

namespace ferovia {

TimelineView::TimelineView(SimulationWindow& window) : window_(window)
{
    setObjectName(QStringLiteral("Chronologie"));
    setMouseTracking(true);
}

TimelinePicture TimelineView::picture() const
{
    TimelinePicture picture(*timeline_, scale_);
    picture.setItineraryNames(itineraryNames_);
    return picture;
}

// A null timeline leaves the size as it was; update then paints nothing.
void TimelineView::display(const Timeline* timeline, double scale)
{
    timeline_ = timeline;
    scale_ = scale;
    if (timeline_) {
        TimelinePicture shown = picture();
        // scale_ takes the picture's pixelsPerSecond rather than the value asked, so scale() and
        // later zooms start from what is actually drawn.
        scale_ = shown.pixelsPerSecond();
        setFixedSize(shown.size());
    }
    update();
}

void TimelineView::paintEvent(QPaintEvent* event)
{
    if (!timeline_) return;
    QPainter painter(this);
    // The picture draws only what meets the part to paint: a long timeline
    // zoomed in stays quick.
    painter.setClipRect(event->rect());
    TimelinePicture shown = picture();
    shown.paint(painter);
    // The scroll area moves the view left as it scrolls: the names follow.
    if (x() < 0) shown.paintLaneNames(painter, -x());
}

bool TimelineView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && timeline_) {
        auto* help = static_cast<QHelpEvent*>(event);
        TimelinePicture shown = picture();
        // A summary under the pointer wins; only otherwise is the step under it described.
        std::optional<QString> text = shown.summaryAt(help->pos());
        if (!text) {
            if (std::optional<TimelinePicture::Hit> hit = shown.stepAt(help->pos())) {
                text = stepDescription(*hit->lane, *hit->step);
            }
        }
        if (text) {
            QToolTip::showText(help->globalPos(), *text, this);
        } else {
            // Nothing under the pointer hides any earlier tooltip instead of leaving it over a
            // different spot.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void TimelineView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();  // the scroll area scrolls
        return;
    }
    // A purely horizontal wheel has y == 0: nothing zooms, yet the event is still accepted while
    // Ctrl is held.
    if (event->angleDelta().y() > 0) {
        window_.zoomIn();
    } else if (event->angleDelta().y() < 0) {
        window_.zoomOut();
    }
    event->accept();
}

// timeline_ starts as an empty Timeline, so timeline() and fitToWindow have an object to use
// before the first refresh.
SimulationWindow::SimulationWindow(QWidget* parent) : QWidget(parent), timeline_(std::make_unique<Timeline>())
{
    setObjectName(QStringLiteral("Simulation"));
    setWindowTitle(QStringLiteral("Simulation des itinéraires choisis"));
    useDesignFont(*this);
    resize(1100, 520);

    auto button = [this](const char* name, const QString& caption, auto action) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, guarded(this, action));
        return b;
    };
    auto* bar = new QHBoxLayout;
    bar->addWidget(button("Rejouer", QStringLiteral("Rejouer"), [this] { refresh(); }));
    bar->addWidget(button("ZoomMoins", QStringLiteral("Zoom −"), [this] { zoomOut(); }));
    bar->addWidget(button("ZoomPlus", QStringLiteral("Zoom +"), [this] { zoomIn(); }));
    bar->addWidget(button("ToutVoir", QStringLiteral("Tout voir"), [this] { fitToWindow(); }));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("Resume"));
    bar->addWidget(summary_, 1);

    auto* fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("Script de la station :"), this));
    script_ = new QLineEdit(this);
    script_->setObjectName(QStringLiteral("ScriptStation"));
    script_->setPlaceholderText(QStringLiteral("aucun : réponses automatiques des détecteurs"));
    fields->addWidget(script_, 1);
    fields->addWidget(button("ChoisirScript", QStringLiteral("Choisir…"), [this] {
        QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Script de la station"), QString(),
                                                    QStringLiteral("Scripts (*.txt);;Tous les fichiers (*)"));
        if (!file.isEmpty()) script_->setText(file);
    }));
    auto* after = new QLabel(QStringLiteral("Réponse des détecteurs après :"), this);
    fields->addWidget(after);
    detectorAfter_ = new QDoubleSpinBox(this);
    detectorAfter_->setObjectName(QStringLiteral("DelaiReponse"));
    // French locale, so the value shows and is typed with a decimal comma. The range is 0 to 3600
    // s, in tenths.
    detectorAfter_->setLocale(QLocale(QLocale::French, QLocale::France));
    detectorAfter_->setDecimals(1);
    detectorAfter_->setRange(0, 3600);
    detectorAfter_->setSuffix(QStringLiteral(" s"));
    detectorAfter_->setValue(kDefaultDetectorAfter);
    after->setBuddy(detectorAfter_);
    fields->addWidget(detectorAfter_);
    // A script answers in place of the automatic answers.
    connect(script_, &QLineEdit::textChanged, this,
            [this](const QString& text) { detectorAfter_->setEnabled(text.trimmed().isEmpty()); });

    view_ = new TimelineView(*this);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("Defilement"));
    scroll_->setWidget(view_);
    scroll_->setBackgroundRole(QPalette::Base);

    // Scrolling moves the picture without painting it: the pinned names are painted again.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, view_, [this] { view_->update(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);
}

SimulationWindow::~SimulationWindow() = default;

void SimulationWindow::refresh()
{
    attempt(this, QStringLiteral("La simulation"), [this] {
        auto timeline = std::make_unique<Timeline>(simulate(options(), nullptr));
        std::vector<std::string> names = readItineraryCatalogIfAny();
        // The timeline and names are replaced only after both simulate and the catalog read have
        // returned. A throw inside attempt leaves the previous picture and summary shown.
        timeline_ = std::move(timeline);
        view_->setItineraryNames(std::move(names));
        summary_->setText(QStringLiteral("Durée simulée : %1 — %2 alerte(s)")
                              .arg(secondsText(timeline_->duration))
                              .arg(timeline_->warnings.size()));
        fitToWindow();
    });
}

SimulationOptions SimulationWindow::options() const
{
    SimulationOptions options;
    options.detectorAfter = detectorAfter_->value();
    QString script = script_->text().trimmed();
    // A blank script leaves options.script unset, so the simulation uses its automatic detector
    // answers.
    if (!script.isEmpty()) options.script = std::filesystem::path(script.toStdString());
    return options;
}

double SimulationWindow::scale() const
{
    return view_->scale();
}

void SimulationWindow::setScale(double pixelsPerSecond)
{
    // The time under the middle of the view stays there.
    QScrollBar* h = scroll_->horizontalScrollBar();
    double before = view_->scale();
    // With the scroll bar at 1000 and a 600 px viewport, the middle is 1300. Doubling the scale
    // gives factor 2, so the bar goes to 2600 - 300 = 2300. The factor uses the scale display
    // settled on, not the one asked.
    double middle = h->value() + scroll_->viewport()->width() / 2.0;
    view_->display(timeline_.get(), pixelsPerSecond);
    double factor = view_->scale() / before;
    h->setValue(static_cast<int>(middle * factor - scroll_->viewport()->width() / 2.0));
}

void SimulationWindow::zoomIn()
{
    setScale(scale() * 2);
}

void SimulationWindow::zoomOut()
{
    setScale(scale() / 2);
}

void SimulationWindow::fitToWindow()
{
    // The scale is computed so the whole timeline fits the viewport's current width.
    view_->display(timeline_.get(), TimelinePicture::fittingScale(*timeline_, scroll_->viewport()->width()));
}

}  // namespace ferovia
