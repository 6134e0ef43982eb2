/*
 * Builds the route-recording window from tables of names, captions and twip positions, and
 * connects its buttons to the recording, route building, workbook transfer and route saving.
 * Controls are later found again by object name, so the names in the tables are what the handlers,
 * the captions and installBoardDrops all rely on. The saved COM port number is loaded on the first
 * show after construction or after a close. A close also presses the StopKey, so that a recording
 * started here ends. recordingWindowOpener makes one window on its first call and returns that
 * same window afterwards.
 */
#include "record/window/Form2.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <memory>
#include <utility>

#include "base/DataFiles.h"
#include "base/Errors.h"
#include "base/WholeNumber.h"
#include "base/qt/ProgramFolder.h"
#include "base/widgets/ErrorBoundary.h"
#include "base/widgets/Messages.h"
#include "base/widgets/Twips.h"
#include "base/widgets/WidgetCaptions.h"
#include "base/widgets/WindowFonts.h"
#include "base/widgets/WrappingButton.h"
#include "record/HandsetRecorder.h"
#include "record/RouteBuilder.h"
#include "record/WorkbookExport.h"
#include "record/window/BoardDrops.h"
#include "record/window/RouteSaving.h"
#include "run/RouteModel.h"

namespace ferovia {

namespace {

// A control of the design: its name, caption or initial text, and place in twips.
struct Control {
    const char* name;
    const char* caption;
    int left, top, width, height;
};
// Buttons are looked up by name when buildControls connects them, so renaming one here means
// renaming it in those connections too.
const Control kButtons[] = {
    {"Command5", "Plan du réseau", 120, 120, 1695, 375},
    {"Command7", "Enregistrement avec smartphone Bluetooth", 120, 1080, 1695, 855},
    {"Command4", "Valider", 7560, 120, 1095, 375},
    {"Command1", "Test sono", 5160, 840, 1575, 615},
    {"Command2", "Création du trajet", 6960, 2160, 1695, 615},
    {"Command3", "Transférer dans FEROVIA", 10680, 4440, 1695, 615},
    // The draft saved as a route of temp/, beside the transfer into a workbook.
    {"Command8", "Enregistrer comme trajet…", 8760, 4440, 1695, 615},
};

// Text1 holds the COM port, Text7 the workbook number and Text8 the sheet index; they are read
// back as text by record, validate and transfer.
const Control kFields[] = {
    {"Text1", "9", 6360, 120, 855, 375},
    {"Text7", "20", 11640, 720, 615, 375},
    {"Text8", "1", 11640, 1440, 615, 375},
};

// Labels; a width of 0 takes the width of the caption.
const Control kLabels[] = {
    {"Label2", "port COM ARDUINO", 4200, 120, 0, 0},
    {"Label8", "Transfert du trajet dans FEROVIA", 9120, 120, 3015, 375},
    {"Label9", "numéro de l'itinéraire", 9480, 840, 0, 0},
    {"Label10", "numéro  du trajet", 9480, 1560, 0, 0},
    {"Label11", "Label11", 10800, 5760, 0, 0},
    {"Label4", "Label4", 10800, 6120, 2175, 735},
    {"Label28", "Label28", 5160, 6960, 6975, 255},
    {"Label3", "", 240, 7320, 615, 255},
    // Design captions that nothing updates.
    {"Label29", "0", 240, 6960, 0, 0},
    {"Label30", "Label30", 1440, 6960, 0, 0},
    {"Label31", "Label31", 2880, 6960, 0, 0},
    {"Label1", "Label1", 10920, 5400, 0, 0},
    // The Lenz accessory sender's two values.
    {"Label40", "numag", 4560, 3360, 0, 0},
    {"Label38", "Label38", 5520, 3360, 735, 255},
    {"Label41", "posag", 4560, 3840, 0, 0},
    {"Label39", "Label39", 5520, 3840, 735, 255},
};

// The live-value panel: a caption at left 2160, its value at left 3240 on the
// same row, clear of the longest caption; a value shows its own name until the
// recorder sets it.
struct LiveRow {
    int top;
    const char* caption;
    const char* captionText;
    const char* value;
    int valueLeft;
};
const LiveRow kLiveRows[] = {
    {120, "Label42", "adresse", "Label43", 3240},      {480, "Label12", "ma", "Label16", 3240},
    {840, "Label13", "vitesse", "Label17", 3240},      {1080, "Label14", "fonctions1", "Label18", 3240},
    {1440, "Label15", "fonctions2", "Label19", 3240},  {1800, "Label34", "détecteur 1", "Label22", 3240},
    {2160, "Label5", "détecteur 2", "Label23", 3240},  {2520, "Label6", "détecteur 3", "Label24", 3240},
    {2880, "Label7", "détecteur 4", "Label25", 3240},  {3240, "Label20", "détecteur 5", "Label26", 3240},
    {3600, "Label21", "détecteur 6", "Label27", 3240}, {3960, "Label32", "détecteur 7", "Label35", 3240},
    {4320, "Label33", "détecteur 8", "Label36", 3240},
};
constexpr int kLiveCaptionLeft = 2160;
constexpr int kLiveValueWidth = 735;
constexpr int kLiveHeight = 255;

// The track sections "Canton 1" to "Canton 7", Frame4 to Frame10.
constexpr int kCantonLefts[7] = {360, 1800, 3240, 4680, 6120, 7560, 9000};
constexpr int kCantonTop = 5760;

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace

// ESC for a recording started here: ESC in any window, or this window closed.
class Form2::StopKey : public EscapeKey {
public:
    explicit StopKey(EscapeKey& escape) : escape_(escape) {}
    void press() { closed_ = true; }
    bool pressedSinceLastQuery() override
    {
        // The inner key is asked first on every query, so its own pending press is consumed even
        // when the close flag already answers true.
        const bool escape = escape_.pressedSinceLastQuery();
        // exchange reads and clears the close flag in one step, so one close is reported once.
        return std::exchange(closed_, false) || escape;
    }

private:
    EscapeKey& escape_;
    bool closed_ = false;
};

// StopKey keeps a reference to services_.escape, so it may be used only while this window's copy
// of the services exists.
Form2::Form2(RecordingWindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window),
      services_(std::move(services)),
      captions_(std::make_unique<WidgetCaptions>(*this)),
      stopKey_(std::make_unique<StopKey>(services_.escape))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Enregistrement d'un trajet"));
    resize(twipsSize(13455, 7770));
    useDesignFont(*this);
    // The controls are built after the design font is set, so labels sized by adjustSize are
    // measured with that font.
    buildControls();
}

Form2::~Form2() = default;

Captions& Form2::captions()
{
    return *captions_;
}

void Form2::buildControls()
{
    // The frames first, so that nothing they surround hides behind them.
    auto frame = [this](const QString& name, const QString& title, QRect place) {
        auto* f = new QGroupBox(title, this);
        f->setObjectName(name);
        f->setGeometry(place);
        return f;
    };
    auto option = [](QGroupBox* parent, const QString& name, const char* caption, int top, bool checked) {
        auto* o = new QRadioButton(utf8(caption), parent);
        o->setObjectName(name);
        // Each option fills its frame's width less 120 twips on each side; this reads the frame's
        // geometry, which frame() has already set.
        o->setGeometry(fromTwips(120), fromTwips(top), parent->width() - fromTwips(240), fromTwips(255));
        o->setChecked(checked);
        return o;
    };
    QGroupBox* frame11 =
        frame(QStringLiteral("Frame11"), QStringLiteral("Frame11"), twipsRect(10320, 2160, 2055, 1095));
    option(frame11, QStringLiteral("Option21"), "trajet unique", 300, true);
    option(frame11, QStringLiteral("Option22"), "trajet en boucle", 660, false);
    QGroupBox* frame12 = frame(QStringLiteral("Frame12"), QStringLiteral("Frame12"), twipsRect(10320, 3360, 2055, 975));
    option(frame12, QStringLiteral("Option23"), "nouveau trajet", 300, true);
    option(frame12, QStringLiteral("Option24"), "ajouter au trajet", 600, false);
    // k from 0 to 6 gives Frame4 to Frame10, titled Canton 1 to Canton 7; in each one ON starts
    // checked, and in Canton 1 OFF cannot be chosen.
    for (int k = 0; k < 7; ++k) {
        const QString name = QStringLiteral("Frame%1").arg(k + 4);
        QGroupBox* canton =
            frame(name, QStringLiteral("Canton %1").arg(k + 1), twipsRect(kCantonLefts[k], kCantonTop, 1335, 975));
        QRadioButton* off = option(canton, name + QStringLiteral("OFF"), "OFF", 300, false);
        option(canton, name + QStringLiteral("ON"), "ON", 600, true);
        if (k == 0) off->setEnabled(false);
    }

    for (const Control& b : kButtons) {
        auto* button = new WrappingButton(utf8(b.caption), this);
        button->setObjectName(utf8(b.name));
        button->setGeometry(twipsRect(b.left, b.top, b.width, b.height));
    }
    for (const Control& f : kFields) {
        auto* field = new QLineEdit(utf8(f.caption), this);
        field->setObjectName(utf8(f.name));
        field->setGeometry(twipsRect(f.left, f.top, f.width, f.height));
    }
    auto label = [this](const char* name, const char* caption, int left, int top, int width, int height) {
        auto* l = new QLabel(utf8(caption), this);
        l->setObjectName(utf8(name));
        l->move(twipsPoint(left, top));
        if (width > 0) {
            l->resize(twipsSize(width, height));
        } else {
            l->adjustSize();
        }
        return l;
    };
    for (const Control& l : kLabels) label(l.name, l.caption, l.left, l.top, l.width, l.height);
    // Label4 shows the workbook name set by the transfer; wrapping and top alignment keep a long
    // name inside its 2175 by 735 twip box.
    findChild<QLabel*>(QStringLiteral("Label4"))->setWordWrap(true);
    findChild<QLabel*>(QStringLiteral("Label4"))->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (const LiveRow& r : kLiveRows) {
        // As tall as its value, so that both stand on one line.
        QLabel* caption = label(r.caption, r.captionText, kLiveCaptionLeft, r.top, 0, 0);
        caption->resize(caption->width(), fromTwips(kLiveHeight));
        label(r.value, r.value, r.valueLeft, r.top, kLiveValueWidth, kLiveHeight);
    }

    // Every handler runs inside the error boundary: nothing it throws ends the program.
    auto clicked = [this](const char* name, auto handler) {
        // findChild is given the button's name, so each name here must match one in kButtons.
        connect(findChild<QPushButton*>(utf8(name)), &QPushButton::clicked, this, guarded(this, handler));
    };
    clicked("Command4", [this] { validate(); });
    clicked("Command1", [this] { testSound(); });
    clicked("Command5", [this] {
        // With no showLayoutPlan service, the button does nothing.
        if (services_.showLayoutPlan) services_.showLayoutPlan();
    });
    clicked("Command7", [this] { record(); });
    clicked("Command2", [this] { buildRoute(); });
    clicked("Command3", [this] { transfer(); });
    clicked("Command8", [this] { saveAsRoute(); });
    // Refusals and failures from a drop go to the same non-blocking message as every other error
    // in this window.
    installBoardDrops(*this, services_.board, [this](const QString& text) { message(text); });
}

void Form2::showEvent(QShowEvent* event)
{
    // loaded_ makes the port number load once per opening: on the first show after construction,
    // and on the first show after each close, which resets the flag.
    if (!loaded_) {
        loaded_ = true;
        load();
    }
    QWidget::showEvent(event);
}

void Form2::closeEvent(QCloseEvent* event)
{
    // A recording running from this window sees the close as ESC at its next query and ends.
    stopKey_->press();
    loaded_ = false;
    QWidget::closeEvent(event);
}

void Form2::message(const QString& text)
{
    // Does not block: a recording going on goes on behind it.
    showUserMessage(this, text);
}

namespace {

QString textOf(QWidget& window, const char* field)
{
    // The field name must be one from kFields.
    return window.findChild<QLineEdit*>(utf8(field))->text();
}

bool isChecked(QWidget& window, const char* option)
{
    return window.findChild<QRadioButton*>(utf8(option))->isChecked();
}

}  // namespace

void Form2::load()
{
    // With no reader service, the field keeps its design text "9".
    if (!services_.readPortNumber) return;
    try {
        // Without a saved number the design text stays.
        if (std::optional<int16_t> n = services_.readPortNumber()) {
            findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QString::number(*n));
        }
    } catch (...) {
        // Told once the window is up.
        const QString error = currentErrorText();
        // The zero-delay timer sends the message after the show event has finished, once the
        // window is on screen.
        QTimer::singleShot(0, this, [this, error] {
            message(error +
                    QStringLiteral("\nLe port affiché est celui par défaut ; « Valider » remplacera le fichier."));
        });
    }
}

void Form2::validate()
{
    // int16FromText names the field in its refusal; the number is saved only when a writer service
    // is given.
    const int16_t port = int16FromText(textOf(*this, "Text1").toStdString(), "port COM ARDUINO");
    if (services_.writePortNumber) services_.writePortNumber(port);
}

void Form2::testSound()
{
    services_.sound.play(soundFilePath(1));
}

void Form2::record()
{
    // The typed number, saved or not.
    const int16_t port = int16FromText(textOf(*this, "Text1").toStdString(), "port COM ARDUINO");
    // logSync is left null, so the recorder syncs temp.txt on its own thread. stopKey_ is given as
    // the escape key, so closing this window also stops the recording.
    RecordingEnvironment env{services_.clock, services_.pump, *captions_, *stopKey_, services_.openPort};
    HandsetRecord(port, env);
}

void Form2::buildRoute()
{
    BuildRoute(*captions_);
}

void Form2::transfer()
{
    WorkbookExportRequest request;
    // Both numbers are read first, so a bad one is refused before exportDraftRoute touches any
    // caption or file.
    request.workbookNumber = int16FromText(textOf(*this, "Text7").toStdString(), "numéro de l'itinéraire");
    request.sheetIndex = int16FromText(textOf(*this, "Text8").toStdString(), "numéro du trajet");
    // Option22 and Option24 are the choices that are not checked at the start in Frame11 and
    // Frame12; when checked, they ask for a loop and an append.
    request.loop = isChecked(*this, "Option22");
    request.append = isChecked(*this, "Option24");
    // The folder as it is now: another layout may have been opened since the window was.
    exportDraftRoute(request, *captions_, workbookFolder());
}

void Form2::saveAsRoute()
{
    RouteModel draft = RouteModel::openDraft();
    // A draft the run would refuse is told before a name is asked.
    if (!draft.loads()) throw UserError(draft.faults().front().message);
    const std::optional<std::string> name = saveRouteAsAsked(
        this, services_.questions, draft, QString(),
        [&draft](const std::string& routeName, ExistingRoute existing) { draft.saveAs(routeName, existing); });
    // An empty optional means no name was given; Label28 is then left as it was.
    if (!name) return;
    captions_->setCaption("Label28", "trajet enregistré : " + draft.fileName());
}

std::function<QWidget*()> recordingWindowOpener(RecordingWindowServices services)
{
    // The shared pointer lets every copy of the opener share one window, which is created on the
    // first call rather than when the opener is made.
    auto window = std::make_shared<std::unique_ptr<Form2>>();
    return [window, services]() -> QWidget* {
        if (!*window) *window = std::make_unique<Form2>(services);
        // The opener keeps ownership; the returned pointer stays valid while any copy of the
        // opener exists.
        return window->get();
    };
}

}  // namespace ferovia
