/*
 * Edits one route's steps in a table backed by RouteTableModel, whose undo stack holds every
 * change. Buttons and shortcuts become edits passed to table_->edit (insert, duplicate, remove,
 * move, add the stop steps), or become undo, redo, open and save. Changes of the undo stack's
 * index or clean state, and model resets, all call routeChanged. That refreshes the title line,
 * the fault summary, the stop-steps offer and the undo buttons. Before another route replaces the
 * one shown, or the window closes, mayLeaveRoute asks what to do with unsaved changes;
 * StepFieldDelegate judges each cell's text as it is typed.
 */
#include "app/editors/RouteEditor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <set>

#include "app/editors/RouteTableModel.h"
#include "base/DataFiles.h"
#include "base/Errors.h"
#include "base/widgets/ErrorBoundary.h"
#include "base/widgets/Messages.h"
#include "base/widgets/Twips.h"
#include "base/widgets/WindowFonts.h"
#include "record/window/RouteSaving.h"
#include "run/RouteFiles.h"

namespace ferovia {

namespace {

// Each field is typed as text, and the text is judged as the table model
// will judge it at each key: the field's range, or why the text is refused,
// shows in the window (show), and a refused text marks the cell's editor.
// Enter on a refused text is refused by the model with the same message and
// changes nothing. The duration also offers its words in a list ("12 s",
// "retour au début", "attendre le détecteur 3"). No spin box: it drops the
// keys that would take it past its range, so 250 typed in a speed of 0 to 19
// would become 2 without a word.
class StepFieldDelegate : public QStyledItemDelegate {
public:
    // show receives the hint or refusal text each time a field is judged; the editor window passes
    // a function that puts it in its hint label.
    StepFieldDelegate(QObject* parent, std::function<void(const QString&)> show)
        : QStyledItemDelegate(parent), show_(std::move(show))
    {
    }

    // The duration field gets an editable combo box suggesting the stop duration, the loop, and
    // the loop plus detectors 1 to 8; NoInsert keeps typed text out of the list. Every other field
    // gets a centred line edit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int field = index.column();
        QLineEdit* line = nullptr;
        QWidget* editor = nullptr;
        if (field == kDurationField) {
            auto* box = new QComboBox(parent);
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            box->addItem(QString::fromStdString(durationText(kStopDurationCode)));
            box->addItem(QString::fromStdString(durationText(kLoopCode)));
            for (int detector = 1; detector <= 8; ++detector) {
                box->addItem(QString::fromStdString(durationText(static_cast<int16_t>(kLoopCode + detector))));
            }
            line = box->lineEdit();
            // Picking a suggestion sets the text without emitting textEdited, so
            // currentTextChanged judges it too.
            connect(box, &QComboBox::currentTextChanged, line, [this, line, field] { judge(*line, field); });
            editor = box;
        } else {
            line = new QLineEdit(parent);
            line->setAlignment(Qt::AlignCenter);
            editor = line;
        }
        connect(line, &QLineEdit::textEdited, line, [this, line, field] { judge(*line, field); });
        return editor;
    }

    // Judged as soon as the editor opens, so the range or the refusal shows before any key.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setEditText(text);
            judge(*box->lineEdit(), index.column());
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(text);
            judge(*line, index.column());
        }
    }

    // For an editable combo box currentText is the typed text, so a duration not in the list
    // reaches setData as typed.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, box->currentText());
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            model->setData(index, line->text());
        }
    }

private:
    // Shows the field's range, or the refusal of the text typed, which also
    // marks the editor.
    void judge(QLineEdit& line, int field) const
    {
        // Starts from the field's hint; a UserError from routeFieldFromText replaces it with the
        // refusal. The palette is reset from the application's each time, so the mark goes once
        // the text is accepted again.
        QString told = QString::fromStdString(routeFieldHint(field));
        bool refused = false;
        try {
            routeFieldFromText(field, line.text().toStdString());
        } catch (const UserError& e) {
            told = QString::fromStdString(e.what());
            refused = true;
        }
        QPalette palette = QApplication::palette(&line);
        if (refused) palette.setColor(QPalette::Base, kFaultyCellColor);
        line.setPalette(palette);
        line.setToolTip(told);
        show_(told);
    }

    std::function<void(const QString&)> show_;
};

// Adds a named push button to layout and returns it, so callers can connect it.
QPushButton* button(QWidget* parent, QLayout* layout, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    // Room beside the caption, which the style's own size leaves too tight.
    b->setMinimumWidth(b->sizeHint().width() + 12);
    layout->addWidget(b);
    return b;
}

// The address a new step takes: the one of the step it stands beside.
constexpr int16_t kFirstHandsetAddress = 3;

}  // namespace

// table_ is parented to this window. routeChanged runs once at the end because no undo-stack
// signal has fired yet to fill the title and status.
RouteEditor::RouteEditor(Questions questions, QWidget* parent)
    : QWidget(parent, Qt::Window), questions_(std::move(questions)), table_(new RouteTableModel(this))
{
    setObjectName(QStringLiteral("RouteEditor"));
    setWindowTitle(QStringLiteral("Éditeur de trajets"));
    resize(twipsSize(13500, 7200));
    useDesignFont(*this);
    buildControls();
    // Texts the model refuses on Enter are shown to the user as a message from this window.
    table_->setRefusalHandler([this](const QString& text) { showUserMessage(this, text); });
    routeChanged();
}

RouteEditor::~RouteEditor() = default;

void RouteEditor::buildControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* openRow = new QHBoxLayout;
    auto* chooseLabel = new QLabel(QStringLiteral("Trajet à ouvrir :"), this);
    chooseLabel->setObjectName(QStringLiteral("RouteChoiceLabel"));
    openRow->addWidget(chooseLabel);
    routeChoice_ = new QComboBox(this);
    routeChoice_->setObjectName(QStringLiteral("RouteChoice"));
    // A width of its own, not the longest name's: the window keeps one layout
    // whatever the routes of temp/ (the list shows names whole).
    routeChoice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The same 32-character width as the itinerary editor's route lists.
    routeChoice_->setMinimumContentsLength(32);
    chooseLabel->setBuddy(routeChoice_);
    openRow->addWidget(routeChoice_);
    QPushButton* open = button(this, openRow, "OpenRoute", "Ouvrir");
    QPushButton* fresh = button(this, openRow, "NewRoute", "Nouveau trajet");
    openRow->addStretch();
    layout->addLayout(openRow);

    routeName_ = new QLabel(this);
    routeName_->setObjectName(QStringLiteral("RouteName"));
    QFont bold = routeName_->font();
    bold.setBold(true);
    routeName_->setFont(bold);
    layout->addWidget(routeName_);

    auto* editRow = new QHBoxLayout;
    QPushButton* insert = button(this, editRow, "InsertStep", "Insérer");
    QPushButton* duplicate = button(this, editRow, "DuplicateStep", "Dupliquer");
    QPushButton* remove = button(this, editRow, "DeleteStep", "Supprimer");
    QPushButton* up = button(this, editRow, "MoveStepUp", "Monter");
    QPushButton* down = button(this, editRow, "MoveStepDown", "Descendre");
    editRow->addSpacing(16);
    undo_ = button(this, editRow, "Undo", "Annuler");
    redo_ = button(this, editRow, "Redo", "Rétablir");
    editRow->addStretch();
    QPushButton* save = button(this, editRow, "SaveRoute", "Enregistrer");
    QPushButton* saveAsButton = button(this, editRow, "SaveRouteAs", "Enregistrer sous…");
    layout->addLayout(editRow);

    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("Steps"));
    view_->setModel(table_);
    // Parented to the view, so it lives as long as the table; its show function writes into
    // fieldHint_, which is created just after it.
    auto* delegate = new StepFieldDelegate(view_, [this](const QString& text) {
        fieldHint_->setText(text);
        fieldHint_->show();
    });
    view_->setItemDelegate(delegate);
    // With AnyKeyPressed, typing on a cell starts editing it, as the double click and the edit key
    // do.
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_->horizontalHeader()->setMinimumSectionSize(fromTwips(450));
    layout->addWidget(view_, 1);

    // While a cell is edited: its field's range, or why the text is refused.
    fieldHint_ = new QLabel(this);
    fieldHint_->setObjectName(QStringLiteral("FieldHint"));
    fieldHint_->setWordWrap(true);
    fieldHint_->hide();
    layout->addWidget(fieldHint_);
    // The hint goes away whenever an editor closes, whether its text was accepted or refused.
    connect(delegate, &QAbstractItemDelegate::closeEditor, fieldHint_, &QWidget::hide);

    stopStepsOffer_ = new QWidget(this);
    stopStepsOffer_->setObjectName(QStringLiteral("StopStepsOffer"));
    auto* offerRow = new QHBoxLayout(stopStepsOffer_);
    offerRow->setContentsMargins(0, 0, 0, 0);
    auto* offerText =
        new QLabel(QStringLiteral("Le trajet ne se termine pas par les deux séquences d'arrêt."), stopStepsOffer_);
    offerText->setObjectName(QStringLiteral("StopStepsText"));
    offerRow->addWidget(offerText);
    QPushButton* addStops = button(stopStepsOffer_, offerRow, "AddStopSteps", "Ajouter les séquences d'arrêt");
    offerRow->addStretch();
    layout->addWidget(stopStepsOffer_);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("RouteStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status_);

    connect(open, &QPushButton::clicked, this, guarded(this, [this] { openChosen(); }));
    connect(fresh, &QPushButton::clicked, this, guarded(this, [this] { newRoute(); }));
    connect(insert, &QPushButton::clicked, this, guarded(this, [this] { insertStep(); }));
    connect(duplicate, &QPushButton::clicked, this, guarded(this, [this] { duplicateStep(); }));
    connect(remove, &QPushButton::clicked, this, guarded(this, [this] { deleteSteps(); }));
    connect(up, &QPushButton::clicked, this, guarded(this, [this] { moveStep(-1); }));
    connect(down, &QPushButton::clicked, this, guarded(this, [this] { moveStep(1); }));
    connect(undo_, &QPushButton::clicked, this, guarded(this, [this] { table_->undoStack().undo(); }));
    connect(redo_, &QPushButton::clicked, this, guarded(this, [this] { table_->undoStack().redo(); }));
    connect(save, &QPushButton::clicked, this, guarded(this, [this] { this->save(); }));
    connect(saveAsButton, &QPushButton::clicked, this, guarded(this, [this] { saveAs(); }));
    connect(addStops, &QPushButton::clicked, this, guarded(this, [this] { addStopSteps(); }));

    // WindowShortcut makes the keys work while any widget of this window has focus, the table
    // included; each action belongs to the window.
    auto shortcut = [this](QKeySequence::StandardKey key, auto work) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, guarded(this, work));
        addAction(action);
    };
    shortcut(QKeySequence::Undo, [this] { table_->undoStack().undo(); });
    shortcut(QKeySequence::Redo, [this] { table_->undoStack().redo(); });
    shortcut(QKeySequence::Save, [this] { this->save(); });

    QUndoStack& stack = table_->undoStack();
    // Every undo, redo, edit, save (clean change) and route replacement (model reset) refreshes
    // the window's texts and buttons.
    connect(&stack, &QUndoStack::indexChanged, this, [this] { routeChanged(); });
    connect(&stack, &QUndoStack::cleanChanged, this, [this] { routeChanged(); });
    connect(table_, &QAbstractItemModel::modelReset, this, [this] { routeChanged(); });
}

void RouteEditor::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) refreshRouteChoice();
    QWidget::showEvent(event);
}

// Keeps the selection: the open route's name when it has one, otherwise the item chosen before. A
// name no longer in temp/ is not found, and the list stays on its first item, the draft.
void RouteEditor::refreshRouteChoice()
{
    // The route shown stays the one chosen, if it has a name.
    const std::optional<std::string>& shown = table_->route().routeName();
    const QVariant chosen = shown ? QVariant(QString::fromStdString(*shown)) : routeChoice_->currentData();
    routeChoice_->clear();
    routeChoice_->addItem(QStringLiteral("Brouillon (%1)").arg(QString::fromUtf8(kDraftRouteFile)), QVariant());
    std::vector<std::string> names;
    try {
        names = routeNamesInTemp();
    } catch (const UserError&) {
        // No folder temp yet: only the draft can be opened.
    }
    for (const std::string& name : names) {
        const QString n = QString::fromStdString(name);
        routeChoice_->addItem(n, n);
    }
    const int again = routeChoice_->findData(chosen);
    if (again >= 0) routeChoice_->setCurrentIndex(again);
}

// The draft item carries an invalid QVariant, so it opens the draft rather than a named route.
void RouteEditor::openChosen()
{
    const QVariant chosen = routeChoice_->currentData();
    if (chosen.isValid()) {
        openRoute(chosen.toString().toStdString());
    } else {
        openDraft();
    }
}

// A clean stack means nothing to lose. Otherwise answer 0 saves and leaves only if the save
// succeeds; save returns false when the save-as question is given up. Answer 1 leaves without
// saving, and any other answer keeps the route.
bool RouteEditor::mayLeaveRoute()
{
    if (table_->undoStack().isClean()) return true;
    const QString question =
        QStringLiteral("Le trajet « %1 » a des modifications non enregistrées. Les enregistrer ?")
            .arg(QString::fromStdString(table_->route().routeName().value_or(table_->route().fileName())));
    const int answer = questions_.choose(
        this, question,
        {QStringLiteral("Enregistrer"), QStringLiteral("Ne pas enregistrer"), QStringLiteral("Annuler")});
    if (answer == 0) return save();
    return answer == 1;
}

// If reading the route throws, setRoute is never reached and the route shown stays. On success the
// list follows the opened route when its name is listed, and the first fault's cell becomes
// current.
bool RouteEditor::openRoute(const std::string& routeName)
{
    if (!mayLeaveRoute()) return false;
    table_->setRoute(RouteModel::openRoute(routeName));
    const int chosen = routeChoice_->findData(QString::fromStdString(routeName));
    if (chosen >= 0) routeChoice_->setCurrentIndex(chosen);
    showFirstFault();
    return true;
}

bool RouteEditor::openDraft()
{
    if (!mayLeaveRoute()) return false;
    table_->setRoute(RouteModel::openDraft());
    showFirstFault();
    return true;
}

// A new route gets no fault search, unlike the opened ones.
bool RouteEditor::newRoute()
{
    if (!mayLeaveRoute()) return false;
    table_->setRoute(RouteModel());
    return true;
}

// A route with no name, new or the draft, goes through saveAs; a named one is replaced in place,
// and routeChanged updates the title at once.
bool RouteEditor::save()
{
    const std::optional<std::string>& name = table_->route().routeName();
    if (!name) return saveAs();
    table_->saveAs(*name, ExistingRoute::replace);
    routeChanged();
    return true;
}

// saveRouteAsAsked asks for the name and returns no value when given up. The list is rebuilt
// because the name may be new to temp/, then it selects the saved route.
bool RouteEditor::saveAs()
{
    const RouteModel& route = table_->route();
    const QString initial = QString::fromStdString(route.routeName().value_or(std::string()));
    const std::optional<std::string> saved =
        saveRouteAsAsked(this, questions_, route, initial,
                         [this](const std::string& name, ExistingRoute existing) { table_->saveAs(name, existing); });
    if (!saved) return false;
    refreshRouteChoice();
    const int index = routeChoice_->findData(QString::fromStdString(*saved));
    if (index >= 0) routeChoice_->setCurrentIndex(index);
    routeChanged();
    return true;
}

void RouteEditor::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    // An exception from mayLeaveRoute, such as a failed save, keeps the window open, as a cancel
    // does.
    if (!attempt(this, [&] { mayClose = mayLeaveRoute(); }) || !mayClose) {
        event->ignore();
        return;
    }
    // Changes given up are gone: the window opens next time on a new route.
    if (!table_->undoStack().isClean()) table_->setRoute(RouteModel());
    QWidget::closeEvent(event);
}

void RouteEditor::showFirstFault()
{
    // Faults with a step below 1 match no row and are skipped, and a field below 0 goes to column
    // 0; a fault on step 3 with field -1 makes cell (2, 0) current.
    for (const RouteFault& fault : table_->route().faults()) {
        if (fault.step < 1) continue;
        // Current but not selected, so that its mark shows.
        const QModelIndex cell = table_->index(fault.step - 1, std::max(fault.field, 0));
        view_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        view_->scrollTo(cell);
        return;
    }
}

// The title shows a named route's file name, the draft's file marked as draft, or a new route not
// yet saved, with "(modifié)" while the undo stack is not clean.
void RouteEditor::routeChanged()
{
    const RouteModel& route = table_->route();
    QString shown;
    if (route.routeName()) {
        shown = QString::fromStdString(route.fileName());
    } else if (route.fileName() == kDraftRouteFile) {
        shown = QStringLiteral("%1 (brouillon)").arg(QString::fromUtf8(kDraftRouteFile));
    } else {
        shown = QStringLiteral("nouveau trajet, pas encore enregistré");
    }
    const bool changed = !table_->undoStack().isClean();
    routeName_->setText(QStringLiteral("Trajet : ") + shown + (changed ? QStringLiteral(" (modifié)") : QString()));

    const std::vector<RouteFault>& faults = route.faults();
    if (faults.empty()) {
        status_->setText(
            QStringLiteral("Le trajet est prêt pour l'exécution : %1 séquence(s).").arg(route.stepCount()));
        status_->setStyleSheet(QString());
    } else {
        status_->setText(QStringLiteral("L'exécution refuserait ce trajet (%1 défaut(s), cases en rose) : %2")
                             .arg(faults.size())
                             .arg(QString::fromStdString(faults.front().message)));
        status_->setStyleSheet(QStringLiteral("color: #a00000;"));
    }
    // The offer shows only when the route can take the stop steps, that is when stopStepsEdit
    // gives an edit.
    stopStepsOffer_->setVisible(route.stopStepsEdit().has_value());
    undo_->setEnabled(table_->undoStack().canUndo());
    redo_->setEnabled(table_->undoStack().canRedo());
}

// -1 when the view has no current cell, which the step actions read as nothing chosen.
int RouteEditor::currentRow() const
{
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Inserts a stop step before the current row, or at the end when there is none. Its address copies
// that row's step, or the last step when inserting at the end, and is 3 in an empty route: with 5
// steps and no current cell, row 5 takes row 4's address.
void RouteEditor::insertStep()
{
    const RouteModel& route = table_->route();
    const int row = currentRow() >= 0 ? currentRow() : route.stepCount();
    int16_t address = kFirstHandsetAddress;
    if (route.stepCount() > 0)
        address = route.rows()[static_cast<std::size_t>(std::min(row, route.stepCount() - 1))].step.Address;
    RouteRow step;
    step.step = routeStopStep(address);
    table_->edit(InsertSteps{row, {step}}, QStringLiteral("Insérer une séquence"));
    // The new step becomes current in the same column, or column 0 when none was current.
    view_->setCurrentIndex(table_->index(row, std::max(view_->currentIndex().column(), 0)));
}

void RouteEditor::duplicateStep()
{
    const int row = currentRow();
    if (row < 0) throw UserError("Choisissez d'abord la séquence à dupliquer.");
    // The copy goes right below, at row+1, and becomes current.
    table_->edit(table_->route().duplicateEdit(row), QStringLiteral("Dupliquer la séquence %1").arg(row + 1));
    view_->setCurrentIndex(table_->index(row + 1, view_->currentIndex().column()));
}

// Rows come from the selection, or else from the current cell. A run such as {2,3,4} removes 3
// steps from row 2, while {1,3} spans 3 rows with only 2 selected, so only the current row's step
// goes.
void RouteEditor::deleteSteps()
{
    std::set<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedIndexes()) rows.insert(index.row());
    if (rows.empty() && currentRow() >= 0) rows.insert(currentRow());
    if (rows.empty()) throw UserError("Choisissez d'abord les séquences à supprimer.");
    const int first = *rows.begin();
    const int count = *rows.rbegin() - first + 1;
    // A selection with holes removes only the step of the current cell.
    if (count != static_cast<int>(rows.size())) {
        table_->edit(RemoveSteps{currentRow(), 1}, QStringLiteral("Supprimer la séquence %1").arg(currentRow() + 1));
        return;
    }
    table_->edit(RemoveSteps{first, count}, count == 1 ? QStringLiteral("Supprimer la séquence %1").arg(first + 1)
                                                       : QStringLiteral("Supprimer %1 séquences").arg(count));
}

// A move past either end of the route changes nothing, without a message.
void RouteEditor::moveStep(int by)
{
    const int row = currentRow();
    if (row < 0) throw UserError("Choisissez d'abord la séquence à déplacer.");
    const int to = row + by;
    if (to < 0 || to >= table_->route().stepCount()) return;
    const int column = view_->currentIndex().column();
    table_->edit(MoveStep{row, to}, by < 0 ? QStringLiteral("Monter la séquence %1").arg(row + 1)
                                           : QStringLiteral("Descendre la séquence %1").arg(row + 1));
    view_->setCurrentIndex(table_->index(to, column));
}

// Does nothing when the route needs no stop steps.
void RouteEditor::addStopSteps()
{
    if (std::optional<RouteEdit> stops = table_->route().stopStepsEdit()) {
        table_->edit(*stops, QStringLiteral("Ajouter les séquences d'arrêt"));
    }
}

}  // namespace ferovia
