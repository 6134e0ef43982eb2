/*
 * Makes the ON and OFF buttons of the Canton frames draggable, and turns two frames into drop
 * targets that each switch one board output. DragSource watches a control's mouse events and
 * starts a drag that carries controlDragData. DropTarget watches the target's drag events, accepts
 * only that data format and runs its action on the drop. Each filter is parented to its widget, so
 * it lives exactly as long as that widget.
 */
#include "record/window/BoardDrops.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include "base/widgets/ErrorBoundary.h"

namespace ferovia {

namespace {

// This MIME type is private to the program: only controlDragData sets it, which is how drags from
// other programs are told apart.
const QString kControlFormat = QStringLiteral("application/x-ferovia-control");

bool isOurs(const QMimeData* data)
{
    return data && data->hasFormat(kControlFormat);
}

// Starts a drag of the control once the pressed mouse has moved far enough;
// a plain click still reaches the control.
class DragSource : public QObject {
public:
    explicit DragSource(QWidget& control) : QObject(&control), control_(control) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press records the start point; the move test below measures from it.
            if (mouse->button() == Qt::LeftButton) pressedAt_ = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // For example, with a start distance of 10 pixels, a move of 6 right and 4 down
            // (Manhattan length 10) starts the drag, while a move of 5 and 4 does not.
            if ((mouse->buttons() & Qt::LeftButton) &&
                (mouse->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
                auto* drag = new QDrag(&control_);
                drag->setMimeData(controlDragData(control_));
                // exec runs its own loop until the drag ends. Returning true keeps this move from
                // reaching the control.
                drag->exec(Qt::MoveAction);
                return true;
            }
        }
        return false;
    }

private:
    QWidget& control_;
    QPoint pressedAt_;
};

// Runs the action when one of the window's controls is dropped on the target.
class DropTarget : public QObject {
public:
    DropTarget(QWidget& target, std::function<void()> action) : QObject(&target), action_(std::move(action))
    {
        target.setAcceptDrops(true);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                // A foreign drag is ignored at enter, move and drop alike, so it is refused from
                // the start and never reaches the action.
                if (!isOurs(drop->mimeData())) {
                    drop->ignore();
                    return true;
                }
                drop->acceptProposedAction();
                // Enter and move only accept, so that Qt lets the drop through; the action runs on
                // the drop alone.
                if (event->type() == QEvent::Drop) action_();
                return true;
            }
            default:
                return false;
        }
    }

private:
    std::function<void()> action_;
};

}  // namespace

QMimeData* controlDragData(const QWidget& control)
{
    auto* data = new QMimeData;
    data->setData(kControlFormat, control.objectName().toUtf8());
    return data;
}

void installBoardDrops(QWidget& form2, k8055d* board, std::function<void(const QString&)> tell)
{
    // Frame4 to Frame10 each hold buttons named Frame<n>ON and Frame<n>OFF; any one that is not
    // found is skipped.
    for (int frame = 4; frame <= 10; ++frame) {
        for (const char* option : {"ON", "OFF"}) {
            if (auto* control = form2.findChild<QWidget*>(QStringLiteral("Frame%1%2").arg(frame).arg(option))) {
                control->installEventFilter(new DragSource(*control));
            }
        }
    }
    // A drop runs inside an event filter: nothing it throws may leave it.
    auto switchOutput = [board, tell](bool on, int channel) {
        attemptTelling(tell, kUnnamedOperation, [&] {
            // The board is chosen at each drop, not at install, so with board null, boardLibrary()
            // is reached only when a drop actually happens.
            k8055d& outputs = board ? *board : boardLibrary();
            if (on) {
                outputs.SetDigitalChannel(channel);
            } else {
                outputs.ClearDigitalChannel(channel);
            }
        });
    };
    struct Drop {
        const char* frame;
        bool on;
        int channel;
    };
    // Each d is captured by value in its action, so every target keeps its own frame, state and
    // channel after this loop ends.
    for (const Drop& d : {Drop{"Frame7", false, 4}, Drop{"Frame10", true, 7}}) {
        if (auto* frame = form2.findChild<QWidget*>(QString::fromUtf8(d.frame))) {
            frame->installEventFilter(new DropTarget(*frame, [switchOutput, d] { switchOutput(d.on, d.channel); }));
        }
    }
}

}  // namespace ferovia
