/*
 * Builds and drives the main window: controls placed from the tables below, menus whose entries
 * call their handlers inside the error boundary, and a status-bar label naming the layout folder.
 * showLayout resets the window to the layout in the working directory. chooseLayout and
 * openRecentLayout switch folders only once leaveLayout succeeds, since it closes the editors and
 * drops them so they reopen on the new files. The "Mode" entries hide this window and set
 * hiddenForMode_. showWindow installs this window as event filter on each window it shows, so
 * closing that window brings this one back. Run, emergency stop, close guard and recording window
 * come from handlers set from outside; when a handler is missing, the window tells the user.
 */
#include "app/windows/Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "app/editors/ItineraryEditor.h"
#include "app/editors/RouteEditor.h"
#include "app/windows/Form3.h"
#include "app/windows/Form6.h"
#include "app/windows/Form7.h"
#include "app/windows/LayoutDrawing.h"
#include "app/windows/LayoutFolders.h"
#include "app/windows/OutsideWindows.h"
#include "app/windows/SimulationWindow.h"
#include "base/AtomicFile.h"
#include "base/DataFiles.h"
#include "base/Errors.h"
#include "base/LabelNames.h"
#include "base/StationLineGuard.h"
#include "base/TextRecord.h"
#include "base/WholeNumber.h"
#include "base/qt/ProgramFolder.h"
#include "base/widgets/ErrorBoundary.h"
#include "base/widgets/Messages.h"
#include "base/widgets/Twips.h"
#include "base/widgets/WindowFonts.h"
#include "run/ItinerarySelection.h"

namespace ferovia {

namespace {

// The entries of "Système" / "Centrale", in menu order. Without a port
// caption the station has no port: Label19, Text1, Command2 and the station
// group are hidden and Label19 keeps its caption.
struct StationEntry {
    StationKind kind;
    const char* name;
    const char* portCaption;
    // shortName is what StationName shows, both after a menu choice and from config.txt. The two
    // LENZ entries share it.
    const char* shortName;
};
const StationEntry kStationEntries[] = {
    {StationKind::aucune, "aucune", nullptr, "aucune"},
    {StationKind::SPROG, "SPROG", "Port Com SPROG", "SPROG"},
    {StationKind::LENZ_LAN_USB, "LENZ_LAN_USB", "Port Com LAN/USB", "LENZ"},
    {StationKind::LENZ_LI101F, "LENZ_LI101F", "Port Com LI 101F", "LENZ"},
};

// The entries of "Système" / "Rétrosignalisation", in menu order. Without a
// port caption, Label39, the feedback group and Command5 are hidden and Label39
// keeps its caption.
struct FeedbackEntry {
    FeedbackKind kind;
    const char* name;
    const char* caption;
    const char* portCaption;
    const char* shortName;
};
// VM110 and LENZRS have no port caption, so choosing either also hides Command5.
const FeedbackEntry kFeedbackEntries[] = {
    {FeedbackKind::VM110, "VM110", "VM110", nullptr, "VM 110"},
    {FeedbackKind::USBIO24, "USBIO24", "USBIO24", "Port Com USB IO24", "USB IO24"},
    {FeedbackKind::LENZRS, "LENZRS", "LENZ RS", nullptr, "RS LENZ"},
    {FeedbackKind::HSI_88, "HSI_88", "HSI_88", "Port Com HSI 88", "HSI 88"},
};

// Labels whose caption is set at design; they take the width of their text.
struct FixedLabel {
    const char* name;
    const char* caption;
    int left, top;
};
// Each label is placed at its left and top, then sized to its text by adjustSize in buildControls.
const FixedLabel kFixedLabels[] = {
    {"Label2", "itinéraires en cours", 3480, 360},
    {"Label1", "Liste des itinéraires", 840, 2160},
    {"Label7", "Numéro et nom du trajet", 8160, 1680},
    {"Label104", "Pour stopper le programme, appuyer sur la touche ESC", 9360, 2520},
    {"Label16", "adresse détecteurs", 6720, 5040},
    {"Label20", "aiguilles", 3480, 5640},
    {"Label65", "Alarme", 3720, 7920},
    {"Label37", "Label37", 240, 8040},
    // The train panel's row captions.
    {"Label6", "N° séquence DCC", 3000, 2520},
    {"Label25", "sens de marche", 3000, 3000},
    {"Label8", " adresse", 3000, 3360},
    {"Label12", "vitesse", 3000, 3720},
    {"Label9", "durée de la séquence", 3000, 4080},
    {"Label74", "temps écoulé", 3000, 4440},
};

// Labels that a run writes, blank at design, all the same size.
constexpr int kValueWidth = 780;
// The height of every value label, and of Label39.
constexpr int kValueHeight = 255;

struct TrainRow {
    int top;
    // A pointer to the TrainLabels member that names this row's label. Applied to kTrains[1] …
    // [4], it gives the four labels of the row.
    std::string_view mainLabels::TrainLabels::*value;  // of each of trains 1 to 4
};
const TrainRow kTrainRows[] = {
    {2520, &mainLabels::TrainLabels::stepIndex}, {3000, &mainLabels::TrainLabels::direction},
    {3360, &mainLabels::TrainLabels::address},   {3720, &mainLabels::TrainLabels::speed},
    {4080, &mainLabels::TrainLabels::duration},  {4440, &mainLabels::TrainLabels::elapsed},
};
// The left edges of the columns of trains 1 to 4.
const int kTrainColumns[4] = {5160, 6000, 7080, 8040};

// Detectors 1 to 8 in the first column of the detector panel, 9 to 16 in the
// second; the values of 9 to 16 are the indexed group Label61(0) ... (7),
// whose members are named Label61_0 ... Label61_7.
struct DetectorRow {
    const char* caption;
    std::string_view value;
};
// Entry d holds detector d + 1. The first eight values come from kDetectors[1] to [8]; the next
// eight are named Label61_0 to Label61_7.
const DetectorRow kDetectorRows[16] = {
    {"Label55", mainLabels::kDetectors[1]},
    {"Label56", mainLabels::kDetectors[2]},
    {"Label57", mainLabels::kDetectors[3]},
    {"Label58", mainLabels::kDetectors[4]},
    {"Label59", mainLabels::kDetectors[5]},
    {"Label60", mainLabels::kDetectors[6]},
    {"Label41", mainLabels::kDetectors[7]},
    {"Label67", mainLabels::kDetectors[8]},
    {"Label40", "Label61_0"},
    {"Label42", "Label61_1"},
    {"Label43", "Label61_2"},
    {"Label44", "Label61_3"},
    {"Label45", "Label61_4"},
    {"Label46", "Label61_5"},
    {"Label47", "Label61_6"},
    {"Label48", "Label61_7"},
};

struct ValueLabel {
    std::string_view name;
    int left, top, width;
};
const ValueLabel kOtherValues[] = {
    {mainLabels::kStationCode, 8520, 5040, kValueWidth},
    {mainLabels::kAccessoryNumber, 4440, 5640, kValueWidth},
    {mainLabels::kAccessoryPosition, 5280, 5640, kValueWidth},
    // Label4 reaches to Label39, wide enough for "Arrêt d'urgence : N
    // locomotive(s) arrêtée(s)".
    {mainLabels::kAlarm, 5040, 7920, kValueWidth},
    {mainLabels::kRunProgress, 7440, 2040, 5280},
    {"Label3", 3360, 1920, kValueWidth},
};

}  // namespace

Form1::Form1(Questions questions)
    : questions_(std::move(questions)),
      tcoWindow_(makeTcoWindow()),
      smartphoneRecordingWindow_(makeSmartphoneRecordingWindow()),
      handsetRecordingWindow_(makeHandsetRecordingWindow()),
      handsetCommandsWindow_(makeHandsetCommandsWindow())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Commande automatique du réseau"));
    resize(twipsSize(15255, 8595));
    move(twipsPoint(60, 675));
    useDesignFont(*this);
    buildControls();
    buildMenus();
    // The layout's path under the design's client area, which keeps its size.
    layoutPath_ = new QLabel(this);
    layoutPath_->setObjectName(QStringLiteral("LayoutPath"));
    layoutPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(layoutPath_, 1);
    // The window grows by the status bar's height.
    resize(width(), height() + statusBar()->sizeHint().height());
    // showLayout fills the title, the path, the port number and the hardware names from the
    // working directory.
    showLayout();
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Form1Client"));
    QPalette yellow = client->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    client->setPalette(yellow);
    // Without autoFillBackground, the yellow of the palette would not be painted.
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    // Every label is found again by its objectName, for example by clearRunLabels, so the names in
    // the tables must stay unique.
    auto label = [client](std::string_view name, const QString& caption, QPoint place) {
        auto* l = new QLabel(caption, client);
        l->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        l->move(place);
        return l;
    };
    auto button = [client](const char* name, const char* caption, QRect place) {
        auto* b = new QPushButton(QString::fromUtf8(caption), client);
        b->setObjectName(QString::fromUtf8(name));
        b->setGeometry(place);
        return b;
    };

    // The frames of the hardware choice come first, so that the controls they
    // surround stand above them.
    stationGroup_ = new QGroupBox(client);
    stationGroup_->setObjectName(QStringLiteral("StationGroup"));
    stationGroup_->setToolTip(QStringLiteral("Port de la centrale"));
    stationGroup_->setGeometry(QRect(twipsPoint(3150, 6270), twipsPoint(6960, 6810)));
    feedbackGroup_ = new QGroupBox(client);
    feedbackGroup_->setObjectName(QStringLiteral("FeedbackGroup"));
    feedbackGroup_->setToolTip(QStringLiteral("Port du module de rétrosignalisation"));
    feedbackGroup_->setGeometry(QRect(twipsPoint(12750, 1470), twipsPoint(15120, 1920)));

    // Command1, Command6 and Command5 are 2700 twips wide, a little more than
    // the window's design, so that their bold captions keep clear of the
    // frame in DejaVu Sans; Command1 and Command6 keep one width, one above
    // the other.
    QPushButton* command1 = button("Command1", "Edition des  itinéraires", twipsRect(120, 480, 2700, 615));
    QPushButton* command6 = button("Command6", "Enregistrer les itinéraires", twipsRect(120, 1320, 2700, 495));
    QPushButton* command3 = button("Command3", "Voir les itinéraires enregistrés", twipsRect(7560, 240, 4215, 495));
    QPushButton* command4 = button("Command4", "Exécuter le ou les itinéraires", twipsRect(7560, 960, 4215, 495));
    // The larger bold captions of these buttons hold in the narrow face.
    for (QPushButton* b : {command1, command6, command3, command4})
        b->setFont(designFont(9.75, true, FontWidth::condensed));
    command5_ = button("Command5", "Enregistrer un trajet", twipsRect(9600, 3840, 2700, 495));
    command5_->setFont(designFont(12, true, FontWidth::condensed));
    command2_ = button("Command2", "valider", twipsRect(6000, 6360, 855, 375));
    // Right of the train panel, under the ESC notice and above Command5: a
    // free place of the window's design.
    QPushButton* stop = button("ArretUrgence", "Arrêt d'urgence", twipsRect(9360, 3000, 3360, 600));
    stop->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgb(204, 0, 0); color: white; border: 2px solid rgb(120, 0, 0); "
        "border-radius: 4px; font-weight: bold; font-size: 12pt; }"
        "QPushButton:pressed { background-color: rgb(150, 0, 0); }"));
    stop->setToolTip(QStringLiteral("Vitesse 0 à chaque locomotive (touche F12)"));

    // Text1 starts at 4, and loadStationPortNumber replaces it when a saved port number exists.
    text1_ = new QLineEdit(QStringLiteral("4"), client);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(twipsRect(5040, 6360, 855, 375));

    list1_ = new QListWidget(client);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setGeometry(twipsRect(120, 2880, 2775, 3570));
    // Both lists stay hidden until editItineraries or showSavedItineraries fill them, and
    // showLayout hides them again.
    list1_->hide();
    list2_ = new QListWidget(client);
    list2_->setObjectName(QStringLiteral("List2"));
    list2_->setGeometry(twipsRect(3000, 720, 2415, 1035));
    list2_->hide();

    for (const FixedLabel& f : kFixedLabels) {
        label(f.name, QString::fromUtf8(f.caption), twipsPoint(f.left, f.top))->adjustSize();
    }
    findChild<QLabel*>(QStringLiteral("Label1"))->hide();
    auto* label104 = findChild<QLabel*>(QStringLiteral("Label104"));
    // Made bold after the loop, then sized again because the bold face widens its text.
    label104->setFont(designFont(kDesignPointSize, true));
    label104->adjustSize();

    // Captions that the hardware choice changes keep a width that holds the
    // longest of them.
    label19_ = label("Label19", QStringLiteral("Port COM ARDUINO"), twipsPoint(3240, 6360));
    label19_->resize(twipsSize(1740, 375));
    label19_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label39_ = label("Label39", QStringLiteral("Label39"), twipsPoint(12840, 1560));
    label39_->resize(twipsSize(2160, kValueHeight));

    for (const TrainRow& row : kTrainRows) {
        for (int train = 0; train < 4; ++train) {
            // kTrains counts trains from 1, hence train + 1. For example, the speed label of train
            // 3 sits at left 7080, top 3720.
            label(mainLabels::kTrains[train + 1].*row.value, QString(), twipsPoint(kTrainColumns[train], row.top))
                ->resize(twipsSize(kValueWidth, kValueHeight));
        }
    }
    for (int d = 0; d < 16; ++d) {
        const bool first = d < 8;
        // Each column steps down by 360 from 5400. Detector 11 (d = 10) is third in the second
        // column: top 6120, caption at 9480, value at 10680.
        const int top = 5400 + 360 * (d % 8);
        label(kDetectorRows[d].caption, QStringLiteral("Détecteur %1").arg(d + 1), twipsPoint(first ? 7200 : 9480, top))
            ->adjustSize();
        label(kDetectorRows[d].value, QString(), twipsPoint(first ? 8520 : 10680, top))
            ->resize(twipsSize(kValueWidth, kValueHeight));
    }
    for (const ValueLabel& v : kOtherValues) {
        label(v.name, QString(), twipsPoint(v.left, v.top))->resize(twipsSize(v.width, kValueHeight));
    }

    // Which hardware is chosen, at a glance: the choices kept in config.txt,
    // blank without one.
    label("StationTitle", QStringLiteral("Centrale :"), twipsPoint(120, 6600))->adjustSize();
    stationName_ = label("StationName", QString(), twipsPoint(1920, 6600));
    stationName_->resize(twipsSize(1080, kValueHeight));
    label("FeedbackTitle", QStringLiteral("Rétrosignalisation :"), twipsPoint(120, 6960))->adjustSize();
    feedbackName_ = label("FeedbackName", QString(), twipsPoint(1920, 6960));
    feedbackName_->resize(twipsSize(1080, kValueHeight));

    // Every handler runs inside the error boundary: nothing it throws ends the program.
    connect(command1, &QPushButton::clicked, this, guarded(this, [this] { editItineraries(); }));
    // itemClicked passes an item, so this handler calls attempt itself, with the item's row.
    connect(list1_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { attempt(this, [&] { chooseItinerary(list1_->row(item)); }); });
    connect(command6, &QPushButton::clicked, this, guarded(this, [this] { saveItineraries(); }));
    connect(command3, &QPushButton::clicked, this, guarded(this, [this] { showSavedItineraries(); }));
    connect(command4, &QPushButton::clicked, this, guarded(this, [this] { runItineraries(); }));
    connect(command5_, &QPushButton::clicked, this, guarded(this, [this] { showRecordingWindow(); }));
    connect(command2_, &QPushButton::clicked, this, guarded(this, [this] { validateStationPort(); }));
    connect(stop, &QPushButton::clicked, this, guarded(this, [this] { emergencyStop(); }));
}

void Form1::buildMenus()
{
    // parent is auto so that the same lambda adds menus both to the menu bar and to a menu.
    auto menu = [](auto* parent, const char* name, const char* caption) {
        QMenu* m = parent->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromUtf8(name));
        return m;
    };
    // Wrapped in guarded, each entry's action runs inside the error boundary.
    auto entry = [this](QMenu* parent, const char* name, const char* caption, auto action) {
        QAction* a = parent->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        connect(a, &QAction::triggered, this, guarded(this, action));
        return a;
    };

    QMenu* systeme = menu(menuBar(), "Système", "Système");
    QMenu* centrale = menu(systeme, "Centrale", "Centrale");
    for (const StationEntry& e : kStationEntries) {
        // kind is captured by value, one per entry.
        entry(centrale, e.name, e.name, [this, kind = e.kind] { chooseStation(kind); });
    }
    QMenu* retro = menu(systeme, "Rétrosignalisation", "Rétrosignalisation");
    for (const FeedbackEntry& e : kFeedbackEntries) {
        entry(retro, e.name, e.caption, [this, kind = e.kind] { chooseFeedback(kind); });
    }

    QMenu* mode = menu(menuBar(), "Mode", "Mode");
    entry(mode, "TCO", "TCO", [this] { modeTco(); });
    entry(mode, "Enregistrement_smartphone", "Enregistrement_smartphone", [this] { modeSmartphoneRecording(); });
    entry(mode, "Enregistrement_manette", "Enregistrement_manette", [this] { modeHandsetRecording(); });
    entry(mode, "Itinéraires", "Itinéraires", [] {});

    QMenu* outils = menu(menuBar(), "Outils", "Outils");
    entry(outils, "Liste_des_ports_COM", "Liste_des_ports_COM", [this] {
        // Form7, Form6, the editors and the simulation window are made on the first choice and
        // kept for the later ones.
        if (!form7_) form7_ = std::make_unique<Form7>();
        showWindow(form7_.get());
    });
    // The layout workbook dessin_réseau.xls, shown in LibreOffice Calc.
    entry(outils, "Plan_réseau", "Plan_réseau", [this] { openLayoutDrawing(this); });
    entry(outils, "Commandes_manette", "Commandes_manette", [this] { showWindow(handsetCommandsWindow_.get()); });
    // The editors of the files that the run reads, after the design's entries.
    entry(outils, "Editeur_de_trajets", "Éditeur de trajets", [this] {
        if (!routeEditor_) routeEditor_ = std::make_unique<RouteEditor>();
        showWindow(routeEditor_.get());
    });
    entry(outils, "Editeur_d_itineraires", "Éditeur d'itinéraires", [this] {
        if (!itineraryEditor_) itineraryEditor_ = std::make_unique<ItineraryEditor>();
        showWindow(itineraryEditor_.get());
    });
    entry(outils, "Simulation", "Simulation", [this] {
        if (!simulationWindow_) simulationWindow_ = std::make_unique<SimulationWindow>();
        showWindow(simulationWindow_.get());
        // Refreshed each time the entry is chosen, not only when first made.
        simulationWindow_->refresh();
    });

    QMenu* aide = menu(menuBar(), "Aide", "Aide");
    entry(aide, "Manuel", "Manuel", [this] { openManual(); });
    entry(aide, "A_propos", "A_propos", [this] {
        if (!form6_) form6_ = std::make_unique<Form6>();
        showWindow(form6_.get());
    });
    buildLayoutMenu();
}

void Form1::buildLayoutMenu()
{
    // After the design's menus: the layout folder that every other entry works in.
    QMenu* reseau = menuBar()->addMenu(QStringLiteral("Réseau"));
    reseau->setObjectName(QStringLiteral("Réseau"));
    // Not wrapped in guarded: chooseLayout and openRecentLayout run their own failing steps inside
    // attempt.
    auto entry = [this, reseau](const char* name, const char* caption, LayoutChoice choice) {
        QAction* a = reseau->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(name));
        connect(a, &QAction::triggered, this, [this, choice] { chooseLayout(choice); });
    };
    entry("Reseau_Ouvrir", "Ouvrir…", LayoutChoice::open);
    entry("Reseau_Nouveau", "Nouveau…", LayoutChoice::newEmpty);
    entry("Reseau_Nouveau_demo", "Nouveau d'après la démo…", LayoutChoice::newFromDemo);
    reseau->addSeparator();
    recentLayouts_ = reseau->addMenu(QStringLiteral("Réseaux récents"));
    recentLayouts_->setObjectName(QStringLiteral("Reseaux_recents"));
    // Read when shown: another FEROVIA may have opened a layout meanwhile.
    connect(recentLayouts_, &QMenu::aboutToShow, this, [this] {
        recentLayouts_->clear();
        std::error_code ec;
        // With an error_code, current_path fails without throwing and gives an empty path.
        const std::filesystem::path current = std::filesystem::current_path(ec);
        int n = 0;
        for (const std::filesystem::path& folder : rememberedLayouts()) {
            ++n;
            // An entry reads "&1  name  (path)"; the number after & is its keyboard accelerator.
            QAction* a = recentLayouts_->addAction(
                QStringLiteral("&%1  %2  (%3)")
                    .arg(n)
                    .arg(QString::fromStdString(layoutName(folder)), QString::fromStdString(folder.string())));
            a->setObjectName(QStringLiteral("Reseau_recent_%1").arg(n));
            a->setCheckable(true);
            // The folder whose path equals the working directory is checked; paths are compared as
            // values.
            a->setChecked(folder == current);
            connect(a, &QAction::triggered, this, [this, folder] { openRecentLayout(folder); });
        }
        // With no remembered layout, a disabled "(aucun)" keeps the submenu from being empty.
        if (n == 0) recentLayouts_->addAction(QStringLiteral("(aucun)"))->setEnabled(false);
    });
}

// The layout folder is the working directory. Everything from the previous layout is cleared
// before this layout's port number and hardware names are read.
void Form1::showLayout()
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    setWindowTitle(
        QStringLiteral("Commande automatique du réseau — %1").arg(QString::fromStdString(layoutName(folder))));
    layoutPath_->setText(QStringLiteral("Réseau : %1").arg(QString::fromStdString(folder.string())));
    list1_->clear();
    list1_->hide();
    list2_->clear();
    list2_->hide();
    clearRunLabels();
    stationName_->clear();
    feedbackName_->clear();
    loadStationPortNumber();
    showSavedHardwareNames();
}

void Form1::clearRunLabels()
{
    auto clear = [this](std::string_view name) {
        // A label that is not found is skipped.
        if (auto* l = findChild<QLabel*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))))
            l->clear();
    };
    for (const TrainRow& row : kTrainRows) {
        for (int train = 1; train <= 4; ++train) clear(mainLabels::kTrains[train].*row.value);
    }
    for (const DetectorRow& row : kDetectorRows) clear(row.value);
    for (const ValueLabel& v : kOtherValues) clear(v.name);
}

bool Form1::leaveLayout()
{
    // Refused while the station line is in use by an itinerary run or by a handset recording.
    if (lineInUse(LineUse::itineraryRun) || lineInUse(LineUse::handsetRecording)) {
        message(
            QStringLiteral("Le réseau ne change pas pendant une exécution ou un enregistrement : arrêtez-le "
                           "d'abord (bouton « Arrêt d'urgence » ou touche ESC)."));
        return false;
    }
    // The editors ask about changes not saved; one that stays open keeps
    // this layout.
    for (QWidget* w : std::initializer_list<QWidget*>{routeEditor_.get(), itineraryEditor_.get()}) {
        // close() answers false when the editor ignored the close, that is when the user chose to
        // keep its unsaved changes. The layout then stays as it is.
        if (w && w->isVisible() && !w->close()) return false;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Recording windows named Form2 are closed wherever they were opened, and their answer is
        // not checked.
        if (w->objectName() == QLatin1String("Form2") && w->isVisible()) w->close();
    }
    if (form3_) form3_->hide();
    // Made afresh on the next layout's files when next shown.
    routeEditor_.reset();
    itineraryEditor_.reset();
    simulationWindow_.reset();
    return true;
}

void Form1::chooseLayout(LayoutChoice choice)
{
    if (!leaveLayout()) return;
    std::optional<std::filesystem::path> folder;
    // takeLayout may throw, which attempt reports, or give no folder when the user gives up.
    // Either way the window is not shown afresh.
    if (!attempt(this, [&] { folder = ferovia::takeLayout(this, questions_, choice); }) || !folder) return;
    showLayout();
}

void Form1::openRecentLayout(const std::filesystem::path& folder)
{
    if (!leaveLayout()) return;
    if (!attempt(this, [&] { takeRememberedLayout(this, folder); })) return;
    showLayout();
}

void Form1::loadStationPortNumber()
{
    try {
        // With no saved number, Text1 keeps its text.
        if (std::optional<int16_t> n = readStationPortNumber()) text1_->setText(QString::number(*n));
    } catch (...) {
        // Told once the window is up.
        QString error = currentErrorText();
        QTimer::singleShot(0, this, [this, error] {
            message(error +
                    QStringLiteral("\nLe port affiché est celui par défaut ; « valider » remplacera le fichier."));
        });
    }
}

void Form1::showSavedHardwareNames()
{
    // Only the names: the rest of the window keeps its design state until the
    // next menu choice. A config.txt that cannot be read leaves them blank;
    // the next menu choice tells what is wrong with it.
    if (!std::filesystem::exists(kConfigFile)) return;
    InterfaceSettings settings;
    try {
        settings = ReadInterfaceSettings();
    } catch (const UserError&) {
        return;
    }
    // A kind with no entry in the table leaves its name blank.
    for (const StationEntry& e : kStationEntries) {
        if (e.kind == settings.StationKind) stationName_->setText(QString::fromUtf8(e.shortName));
    }
    for (const FeedbackEntry& e : kFeedbackEntries) {
        if (e.kind == settings.FeedbackKind) feedbackName_->setText(QString::fromUtf8(e.shortName));
    }
}

void Form1::setRunHandler(std::function<void(int16_t)> handler)
{
    runHandler_ = std::move(handler);
}

void Form1::setEmergencyStopHandler(std::function<void()> handler)
{
    emergencyStopHandler_ = std::move(handler);
}

void Form1::emergencyStop()
{
    if (!emergencyStopHandler_) {
        message(QStringLiteral("L'arrêt d'urgence n'est pas disponible dans ce programme."));
        return;
    }
    attempt(this, QStringLiteral("L'arrêt d'urgence"), [&] { emergencyStopHandler_(); });
}

void Form1::setCloseGuard(std::function<bool()> mayClose)
{
    closeGuard_ = std::move(mayClose);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The close guard, when set, may refuse; the window then stays open and nothing below runs.
    if (closeGuard_ && !closeGuard_()) {
        event->ignore();
        return;
    }
    // The program does not go on recording without its main window: closing
    // the recording window ends the recording as ESC does, its log kept.
    if (lineInUse(LineUse::handsetRecording)) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("Form2")) w->close();
        }
    }
    QMainWindow::closeEvent(event);
}

// Throws through int16FromText when Text1's text is refused, so callers run it inside attempt. The
// caption of the moment names the field, such as "Port Com SPROG".
int16_t Form1::stationPortNumber() const
{
    // The field is named as its caption shows it.
    return int16FromText(text1_->text().toStdString(), label19_->text().toStdString());
}

void Form1::setRecordingWindowOpener(std::function<QWidget*()> opener)
{
    recordingWindowOpener_ = std::move(opener);
}

Form3& Form1::layoutPlanWindow()
{
    // Made on first use and kept; the recording window's plan callback shows this same window.
    if (!form3_) form3_ = std::make_unique<Form3>();
    return *form3_;
}

void Form1::message(const QString& text)
{
    showUserMessage(this, text);
}

void Form1::validateStationPort()
{
    // stationPortNumber runs first, as the argument, so a refused number writes nothing.
    attempt(this, [&] { writeStationPortNumber(stationPortNumber()); });
}

void Form1::chooseStation(StationKind kind)
{
    // The window changes only after chooseStationKind succeeded.
    if (!attempt(this, [&] { chooseStationKind(kind); })) return;
    for (const StationEntry& e : kStationEntries) {
        if (e.kind != kind) continue;
        const bool hasPort = e.portCaption != nullptr;
        if (hasPort) label19_->setText(QString::fromUtf8(e.portCaption));
        for (QWidget* w : std::initializer_list<QWidget*>{label19_, text1_, command2_}) w->setVisible(hasPort);
        stationName_->setText(QString::fromUtf8(e.shortName));
        stationGroup_->setVisible(hasPort);
    }
}

void Form1::chooseFeedback(FeedbackKind kind)
{
    if (!attempt(this, [&] { chooseFeedbackKind(kind); })) return;
    for (const FeedbackEntry& e : kFeedbackEntries) {
        if (e.kind != kind) continue;
        const bool hasPort = e.portCaption != nullptr;
        // Label39 keeps its last port caption when the new choice has none.
        if (hasPort) label39_->setText(QString::fromUtf8(e.portCaption));
        label39_->setVisible(hasPort);
        feedbackGroup_->setVisible(hasPort);
        command5_->setVisible(hasPort);
        feedbackName_->setText(QString::fromUtf8(e.shortName));
    }
}

void Form1::editItineraries()
{
    std::vector<std::string> names;
    if (!attempt(this, [&] {
            names = readItineraryCatalog();
            // Both steps are in one attempt: if either throws, the lists keep what they showed.
            startNewSelection();
        })) {
        return;
    }
    list2_->clear();
    list2_->show();
    // Emptied first: a catalog listed twice would make a click write the
    // number of the wrong itinerary.
    list1_->clear();
    for (const std::string& name : names) list1_->addItem(QString::fromStdString(name));
    list1_->show();
}

void Form1::chooseItinerary(int row)
{
    if (row < 0) return;
    // List rows count from 0 and itinerary numbers from 1, so the third row adds itinerary 3. When
    // appendToSelection refuses, List2 is left unchanged.
    if (!attempt(this, [&] { appendToSelection(static_cast<int16_t>(row + 1)); })) return;
    list2_->show();
    list2_->addItem(list1_->item(row)->text());
}

void Form1::saveItineraries()
{
    attempt(this, [] { saveSelection(); });
}

void Form1::showSavedItineraries()
{
    std::vector<int16_t> numbers;
    if (!attempt(this, [&] { numbers = readSavedSelection(); })) return;
    list2_->clear();
    for (int16_t n : numbers) list2_->addItem(QString::number(n));
    list2_->show();
}

void Form1::runItineraries()
{
    int16_t port = 0;
    // The port is read first, so a refused Text1 is told even when no run handler is set.
    if (!attempt(this, [&] { port = stationPortNumber(); })) return;
    if (!runHandler_) {
        message(QStringLiteral("L'exécution des itinéraires n'est pas disponible dans ce programme."));
        return;
    }
    attempt(this, QStringLiteral("L'exécution"), [&] { runHandler_(port); });
}

void Form1::showRecordingWindow()
{
    QWidget* window = recordingWindowOpener_ ? recordingWindowOpener_() : nullptr;
    if (!window) {
        message(QStringLiteral("La fenêtre d'enregistrement d'un trajet n'est pas disponible dans ce programme."));
        return;
    }
    showWindow(window);
}

void Form1::modeTco()
{
    InterfaceSettings settings;
    if (!attempt(this, [&] { settings = ReadInterfaceSettings(); })) return;
    // TCO opens only with a SPROG station; with any other, the entry does nothing.
    if (settings.StationKind != StationKind::SPROG) return;
    hideForMode();
    // The recording window, wherever it was opened from.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("Form2")) w->hide();
    }
    showWindow(tcoWindow_.get());
}

void Form1::modeSmartphoneRecording()
{
    InterfaceSettings settings;
    if (!attempt(this, [&] { settings = ReadInterfaceSettings(); })) return;
    StationKind k = settings.StationKind;
    if (!isLenzStation(k)) return;
    hideForMode();
    showWindow(smartphoneRecordingWindow_.get());
    if (form3_) form3_->hide();
}

void Form1::modeHandsetRecording()
{
    InterfaceSettings settings;
    if (!attempt(this, [&] { settings = ReadInterfaceSettings(); })) return;
    StationKind k = settings.StationKind;
    // With SPROG, the recording window comes from the opener; with a LENZ station, the handset
    // recording window is used; with any other station, nothing happens.
    if (k == StationKind::SPROG) {
        QWidget* form2 = recordingWindowOpener_ ? recordingWindowOpener_() : nullptr;
        if (!form2) {
            message(QStringLiteral("La fenêtre d'enregistrement d'un trajet n'est pas disponible dans ce programme."));
            return;
        }
        hideForMode();
        showWindow(form2);
    } else if (isLenzStation(k)) {
        hideForMode();
        showWindow(handsetRecordingWindow_.get());
    } else {
        return;
    }
    if (form3_) form3_->hide();
}

void Form1::hideForMode()
{
    hide();
    // The flag lets eventFilter bring this window back when the mode's window closes.
    hiddenForMode_ = true;
}

void Form1::showWindow(QWidget* window)
{
    // Closing a window that a "Mode" entry showed brings this one back.
    window->installEventFilter(this);
    window->show();
    window->raise();
    window->activateWindow();
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // Shown before the closed window goes away, so that the program never
    // finds itself without a window and quits.
    if (event->type() == QEvent::Close && hiddenForMode_ && watched != this) {
        hiddenForMode_ = false;
        show();
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::openManual()
{
    const std::filesystem::path manual = findProgramFile(kManualPage);
    // An empty path means the manual was not found.
    if (manual.empty()) {
        message(QStringLiteral("Le manuel « %1 » est introuvable : il est livré dans le dossier du programme (%2).")
                    .arg(QString::fromUtf8(kManualPage), QString::fromStdString(programFolder().string())));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(manual.string()));
    // openUrl answers false when no program could open the page.
    if (!QDesktopServices::openUrl(url)) {
        message(QStringLiteral("Le manuel n'a pas pu être ouvert ; ouvrez vous-même le fichier « %1 » dans un "
                               "navigateur.")
                    .arg(url.toLocalFile()));
    }
}

}  // namespace ferovia
