#include "app/windows/SimulationWindow.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/widgets/ErrorBoundary.h"
#include "base/widgets/WindowFonts.h"
#include "sim/Simulation.h"
#include "sim/TimelinePicture.h"

namespace ferovia {

TimelineView::TimelineView(SimulationWindow& window) : window_(window)
{
    setObjectName(QStringLiteral("Chronologie"));
    setMouseTracking(true);
}

void TimelineView::display(const Timeline* timeline, double scale)
{
    timeline_ = timeline;
    scale_ = scale;
    if (timeline_) {
        TimelinePicture picture(*timeline_, scale_);
        scale_ = picture.pixelsPerSecond();
        setFixedSize(picture.size());
    }
    update();
}

void TimelineView::paintEvent(QPaintEvent*)
{
    if (!timeline_) return;
    QPainter painter(this);
    TimelinePicture(*timeline_, scale_).paint(painter);
}

bool TimelineView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && timeline_) {
        auto* help = static_cast<QHelpEvent*>(event);
        TimelinePicture picture(*timeline_, scale_);
        if (std::optional<TimelinePicture::Hit> hit = picture.stepAt(help->pos())) {
            QToolTip::showText(help->globalPos(), stepDescription(*hit->lane, *hit->step), this);
        } else {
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
    if (event->angleDelta().y() > 0) {
        window_.zoomIn();
    } else if (event->angleDelta().y() < 0) {
        window_.zoomOut();
    }
    event->accept();
}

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

    view_ = new TimelineView(*this);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("Defilement"));
    scroll_->setWidget(view_);
    scroll_->setBackgroundRole(QPalette::Base);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);
}

SimulationWindow::~SimulationWindow() = default;

void SimulationWindow::refresh()
{
    attempt(this, QStringLiteral("La simulation"), [this] {
        auto timeline = std::make_unique<Timeline>(simulate({}, nullptr));
        timeline_ = std::move(timeline);
        summary_->setText(QStringLiteral("Durée simulée : %1 s — %2 alerte(s)")
                              .arg(QString::number(timeline_->duration, 'f', 3))
                              .arg(timeline_->warnings.size()));
        fitToWindow();
    });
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
    view_->display(timeline_.get(), TimelinePicture::fittingScale(*timeline_, scroll_->viewport()->width()));
}

}  // namespace ferovia
