// Every window in its own font: whatever the application's font (the
// desktop's), each caption fits its control with room to spare and runs into
// no neighbour, and the windows look the same. A screenshot of each window at
// each application font, for review.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/editors/ItineraryEditor.h"
#include "app/editors/RouteEditor.h"
#include "app/windows/Form1.h"
#include "app/windows/Form3.h"
#include "app/windows/Form6.h"
#include "app/windows/Form7.h"
#include "app/windows/HandsetCommandsWindow.h"
#include "app/windows/LayoutChoice.h"
#include "app/windows/OutsideWindows.h"
#include "base/EscapeKey.h"
#include "base/VirtualClock.h"
#include "base/widgets/WrappingButton.h"
#include "record/window/Form2.h"

namespace ferovia::test {
namespace {

// Room left beside a caption, in pixels, within its control and before its
// neighbour.
constexpr int kMargin = 4;

class ScopedApplicationFont {
public:
    explicit ScopedApplicationFont(double points) : previous_(QApplication::font())
    {
        QFont font = previous_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~ScopedApplicationFont() { QApplication::setFont(previous_); }

private:
    QFont previous_;
};

// The size of a caption as the control's font draws it, on one line or on the
// lines it holds.
QSize textSize(const QWidget& w, const QString& text)
{
    return w.fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, text).size();
}

// The faults of one control's caption, with what it needs and has.
void checkCaption(QWidget& w, QStringList& faults)
{
    const QString text = captionOf(&w);
    if (text.isEmpty()) return;
    const QString where = w.objectName() + QStringLiteral(" « ") + text + QStringLiteral(" »");
    auto fault = [&](const char* what, int needs, int has) {
        faults << QStringLiteral("%1 : %2, il faut %3 px, il y en a %4").arg(where, what).arg(needs).arg(has);
    };
    const QSize size = textSize(w, text);
    QStyle* style = w.style();
    if (auto* label = qobject_cast<QLabel*>(&w)) {
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            const int height = label->fontMetrics().boundingRect(room, Qt::TextWordWrap, text).height();
            if (height > room.height()) fault("hauteur", height, room.height());
        } else {
            if (size.width() > room.width()) fault("largeur", size.width(), room.width());
            if (size.height() > room.height()) fault("hauteur", size.height(), room.height());
        }
    } else if (auto* wrapping = dynamic_cast<WrappingButton*>(&w)) {
        const QRect room = wrapping->captionRect();
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int width = wrapping->fontMetrics().horizontalAdvance(word) + 2 * kMargin;
            if (width > room.width()) fault("mot coupé", width, room.width());
        }
        const int height =
            wrapping->fontMetrics().boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, text).height();
        if (height > room.height()) fault("hauteur", height, room.height());
    } else if (qobject_cast<QPushButton*>(&w)) {
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &w);
        const int width = size.width() + 2 * (frame + kMargin);
        if (width > w.width()) fault("largeur", width, w.width());
        if (size.height() + 2 * frame > w.height()) fault("hauteur", size.height() + 2 * frame, w.height());
    } else if (qobject_cast<QCheckBox*>(&w) || qobject_cast<QRadioButton*>(&w)) {
        const bool check = qobject_cast<QCheckBox*>(&w) != nullptr;
        const int indicator =
            style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, &w) +
            style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr,
                               &w);
        const int width = indicator + size.width() + kMargin;
        if (width > w.width()) fault("largeur", width, w.width());
        if (size.height() > w.height()) fault("hauteur", size.height(), w.height());
    } else if (qobject_cast<QGroupBox*>(&w)) {
        const int width = size.width() + 4 * kMargin;  // the title stands in from the frame's corner
        if (width > w.width()) fault("titre", width, w.width());
    } else if (qobject_cast<QLineEdit*>(&w)) {
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &w);
        const int width = size.width() + 2 * (frame + kMargin);
        if (width > w.width()) fault("largeur", width, w.width());
        if (size.height() + 2 * frame > w.height()) fault("hauteur", size.height() + 2 * frame, w.height());
    }
}

// Where a control's caption stands: a label's text on one line, with the
// margin after it, where its alignment draws it; any other control, and a
// blank label that a value will fill, its whole place.
QRect captionPlace(QWidget& w)
{
    auto* label = qobject_cast<QLabel*>(&w);
    if (!label || label->wordWrap() || label->text().isEmpty()) return w.geometry();
    const QSize size = textSize(w, label->text()) + QSize(kMargin, 0);
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, label->contentsRect())
        .translated(w.pos());
}

// Every caption of the window fits its control, stays inside its parent and
// runs into no other control shown beside it (frames surround controls by
// design and are left out).
QStringList captionFaults(QWidget& window)
{
    QStringList faults;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->isWindow() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        checkCaption(*w, faults);
        if (w->isHidden() || captionOf(w).isEmpty()) continue;
        const QRect place = captionPlace(*w);
        QWidget* parent = w->parentWidget();
        if (!parent->rect().contains(place))
            faults << w->objectName() + QStringLiteral(" dépasse de ") + parent->objectName();
        for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == w || other->isHidden() || other->isWindow() || qobject_cast<QGroupBox*>(other)) continue;
            if (qobject_cast<QGroupBox*>(w)) continue;
            if (place.intersects(captionPlace(*other)))
                faults << w->objectName() + QStringLiteral(" empiète sur ") + other->objectName();
        }
    }
    return faults;
}

// What a window looks like, to compare it under two application fonts: the
// place and font of every control.
QStringList appearance(QWidget& window)
{
    QStringList lines;
    lines << QStringLiteral("%1 %2x%3").arg(window.objectName()).arg(window.width()).arg(window.height());
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->isWindow()) continue;
        const QRect g = w->geometry();
        lines << QStringLiteral("%1 %2,%3 %4x%5 %6")
                     .arg(w->objectName())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(w->font().toString());
    }
    return lines;
}

// The recording window's services, none of them used by what is checked here.
struct RecordingWindowParts {
    VirtualClock clock{0.0, 36000.0};
    EscapeLatch escape;
    RecordingSound sound{clock};
    RecordingWindowServices services{clock,
                                     clock,
                                     escape,
                                     sound,
                                     [](int) -> std::unique_ptr<StationPort> { return nullptr; },
                                     []() -> std::optional<int16_t> { return 9; },
                                     [](int16_t) {},
                                     [] {}};
};

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Form1 after the menu choices whose captions are the longest.
std::unique_ptr<QWidget> form1After(std::initializer_list<const char*> entries)
{
    auto form = std::make_unique<Form1>();
    for (const char* entry : entries) control<QAction>(*form, entry)->trigger();
    return form;
}

TEST(WindowFonts, EveryCaptionFitsItsControlWhateverTheApplicationFont)
{
    TempWorkingDir dir;
    dir.write("config.txt", "0,0\r\n");
    // The editors with a route and an itinerary whose texts are long.
    const char* const route = "7,1,2,1,0,0,0,0,0,0,0,0,102,12,1,0\r\n7,1,0,0,0,0,0,0,0,0,0,0,150,0,0,0\r\n";
    dir.write("temp/la grande boucle du dimanche.txt", route);
    dir.write("trajet01.txt", "\"la grande boucle du dimanche\"\r\n");
    dir.write("liste.txt", "\"La grande boucle du dimanche, par la gare\"\r\n");
    RecordingWindowParts recording;
    VirtualClock panelClock{0.0, 36000.0};
    const std::vector<WindowCase> windows = {
        {"Form1", [] { return std::make_unique<Form1>(); }},
        {"Form1-LAN-USBIO24",
         [] {
             return form1After({"LENZ_LAN_USB", "USBIO24"});
         }},
        {"Form1-LI101F-HSI88",
         [] {
             return form1After({"LENZ_LI101F", "HSI_88"});
         }},
        {"Form2", [&recording] { return std::make_unique<Form2>(recording.services); }},
        {"Form3", [] { return std::make_unique<Form3>(); }},
        {"Form6", [] { return std::make_unique<Form6>(); }},
        {"Form7", [] { return std::make_unique<Form7>(nullptr, [] { return std::vector<SerialDevice>{}; }); }},
        {"HandsetCommandsWindow",
         [&panelClock] {
             return std::make_unique<HandsetCommandsWindow>(HandsetCommandsServices{
                 &panelClock, &panelClock, [](int) -> std::unique_ptr<StationPort> { return nullptr; }, nullptr});
         }},
        {"TcoWindow", [] { return std::unique_ptr<QWidget>(makeTcoWindow()); }},
        {"SmartphoneRecordingWindow", [] { return std::unique_ptr<QWidget>(makeSmartphoneRecordingWindow()); }},
        {"HandsetRecordingWindow", [] { return std::unique_ptr<QWidget>(makeHandsetRecordingWindow()); }},
        {"RouteEditor",
         [] {
             auto editor = std::make_unique<RouteEditor>();
             editor->openRoute("la grande boucle du dimanche");
             return editor;
         }},
        {"ItineraryEditor", [] { return std::make_unique<ItineraryEditor>(); }},
        {"PremierDemarrage", [] { return std::make_unique<FirstStartDialog>(Questions{}); }},
    };
    for (const WindowCase& c : windows) {
        SCOPED_TRACE(c.name);
        std::string first;
        for (double points : {9.0, 10.0, 12.0}) {
            SCOPED_TRACE(points);
            ScopedApplicationFont font(points);
            std::unique_ptr<QWidget> window = c.make();
            window->show();
            QCoreApplication::processEvents();
            const QStringList faults = captionFaults(*window);
            EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
            for (QWidget* w : window->findChildren<QWidget*>()) {
                if (w->isWindow() || captionOf(w).isEmpty()) continue;
                EXPECT_TRUE(QFontInfo(w->font()).family().startsWith(QLatin1String("DejaVu Sans")))
                    << w->objectName().toStdString() << ": " << QFontInfo(w->font()).family().toStdString();
            }
            const std::string looks = appearance(*window).join('\n').toStdString();
            if (first.empty()) {
                first = looks;
            } else {
                EXPECT_EQ(looks, first);
            }
            screenshot(*window, std::string(c.name) + "-" + std::to_string(static_cast<int>(points)) + "pt");
        }
    }
}

}  // namespace
}  // namespace ferovia::test
