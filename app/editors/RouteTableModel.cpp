/*
 * Wraps a RouteModel as a Qt table model and sends every change through apply(), which checks the
 * rows, brackets the RouteModel edit with the matching begin/end notifications and returns the
 * inverse edit. edit() applies first and only then pushes a RouteEditCommand holding both edits,
 * so an edit that throws leaves the undo stack as it was. Later undo and redo calls swap the two
 * edits by calling apply() again, each time keeping the fresh inverse. setData turns typed text
 * into a SetField edit inside attemptTelling, with the refusal handler as the teller.
 */
#include "app/editors/RouteTableModel.h"

#include <stdexcept>

#include "base/widgets/ErrorBoundary.h"

namespace ferovia {

namespace {

// An edit and the edit that undoes it. The edit is already made when the
// command is pushed, so that an edit that does not fit is never kept: the
// first redo, which the stack runs at once, does nothing.
class RouteEditCommand : public QUndoCommand {
public:
    RouteEditCommand(RouteTableModel& table, RouteEdit edit, RouteEdit inverse, const QString& description)
        : QUndoCommand(description), table_(table), edit_(std::move(edit)), inverse_(std::move(inverse))
    {
    }
    void redo() override
    {
        // made_ starts true and is cleared on the first call. QUndoStack::push calls redo() at
        // once, and edit() has already applied the edit, so that call must not apply it a second
        // time. Every later redo applies edit_ again and keeps the inverse that apply returns.
        if (std::exchange(made_, false)) return;
        inverse_ = table_.apply(edit_);
    }
    // Undo applies the inverse and keeps what apply returns as the edit to redo, so each edit
    // always matches the route as it stands after the previous swap.
    void undo() override { edit_ = table_.apply(inverse_); }

private:
    // A reference is enough: the undo stack that owns the commands is a member of this same table,
    // so no command outlives it.
    RouteTableModel& table_;
    RouteEdit edit_;
    RouteEdit inverse_;
    bool made_ = true;
};

}  // namespace

RouteTableModel::RouteTableModel(QObject* parent) : QAbstractTableModel(parent) {}

RouteTableModel::~RouteTableModel()
{
    undoStack_.blockSignals(true);
}

// The reset brackets both the swap and the clear, so views ask for every row and column again
// once. Clearing also drops commands whose rows belong to the old route.
void RouteTableModel::setRoute(RouteModel route)
{
    beginResetModel();
    route_ = std::move(route);
    undoStack_.clear();
    endResetModel();
}

void RouteTableModel::edit(const RouteEdit& edit, const QString& description)
{
    // Applying before pushing is what keeps a refused edit off the stack: a throw from checkFits
    // or RouteModel leaves here before push. The stack takes ownership of the new command.
    RouteEdit inverse = apply(edit);
    undoStack_.push(new RouteEditCommand(*this, edit, std::move(inverse), description));
}

void RouteTableModel::saveAs(const std::string& routeName, ExistingRoute existing)
{
    // When RouteModel::saveAs throws, the clean mark and the headers are left unchanged.
    route_.saveAs(routeName, existing);
    undoStack_.setClean();
    // max(0, …) keeps the range valid on an empty route, where it names section 0.
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
}

// The allowed ranges, for a route of 3 steps. An insert may land at rows 0 to 3, 3 meaning append.
// A remove needs row + count ≤ 3, so removing 2 steps from row 2 is refused. A move needs both
// ends among rows 0 to 2. Any other edit, SetField among them, must name one existing row.
void RouteTableModel::checkFits(const RouteEdit& edit) const
{
    const int count = route_.stepCount();
    auto fits = [&](bool ok) {
        if (!ok) throw std::out_of_range("route edit outside the route");
    };
    std::visit(
        [&](const auto& e) {
            using Edit = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Edit, InsertSteps>) {
                fits(e.row >= 0 && e.row <= count);
            } else if constexpr (std::is_same_v<Edit, RemoveSteps>) {
                fits(e.row >= 0 && e.count >= 0 && e.row + e.count <= count);
            } else if constexpr (std::is_same_v<Edit, MoveStep>) {
                fits(e.from >= 0 && e.from < count && e.to >= 0 && e.to < count);
            } else {
                fits(e.row >= 0 && e.row < count);
            }
        },
        edit);
}

RouteEdit RouteTableModel::apply(const RouteEdit& edit)
{
    // The rows are checked first: once a begin…() is called, the edit must be made.
    checkFits(edit);
    RouteEdit inverse;
    // Empty inserts, removes of 0 steps and moves onto the same row fall through to the last
    // branch with no row notifications, since begin…Rows would get an empty or invalid range.
    if (const auto* insert = std::get_if<InsertSteps>(&edit); insert && !insert->rows.empty()) {
        beginInsertRows({}, insert->row, insert->row + static_cast<int>(insert->rows.size()) - 1);
        inverse = route_.apply(edit);
        endInsertRows();
    } else if (const auto* remove = std::get_if<RemoveSteps>(&edit); remove && remove->count > 0) {
        beginRemoveRows({}, remove->row, remove->row + remove->count - 1);
        inverse = route_.apply(edit);
        endRemoveRows();
    } else if (const auto* move = std::get_if<MoveStep>(&edit); move && move->from != move->to) {
        // Qt takes the destination as the row, counted before the move, above which the step
        // lands, so a move down needs to + 1. Moving row 1 to row 3 passes 4, while moving row 3
        // to row 1 passes 1.
        beginMoveRows({}, move->from, move->from, {}, move->to > move->from ? move->to + 1 : move->to);
        inverse = route_.apply(edit);
        endMoveRows();
    } else {
        inverse = route_.apply(edit);
    }
    // A fault may come or go on any step (the capacity, the stop steps), so
    // every cell is shown again.
    if (rowCount() > 0) {
        // index() is only valid on a table that has rows, hence the check above.
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
    return inverse;
}

int RouteTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : route_.stepCount();
}

int RouteTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kRouteStepFields;
}

QVariant RouteTableModel::data(const QModelIndex& index, int role) const
{
    // Rows past stepCount answer nothing, so an index kept from before a removal shows empty.
    if (!index.isValid() || index.row() >= route_.stepCount()) return {};
    const RouteRow& row = route_.rows()[static_cast<std::size_t>(index.row())];
    const int field = index.column();
    switch (role) {
        case Qt::DisplayRole:
            // A field the file did not give shows "?", while EditRole below still gives
            // routeFieldText, so the cell editor opens on that text rather than on "?".
            if (!row.unread[static_cast<std::size_t>(field)].empty()) return QStringLiteral("?");
            return QString::fromStdString(routeFieldText(row.step, field));
        case Qt::EditRole:
            return QString::fromStdString(routeFieldText(row.step, field));
        case Qt::BackgroundRole:
            // Column -1 is a fault of the step as a whole, such as a step past the capacity. It
            // colours every cell of the row, and the tooltip prefers the field's own fault.
            if (route_.faultAt(index.row(), field) || route_.faultAt(index.row(), -1)) return kFaultyCellColor;
            return {};
        case Qt::ToolTipRole: {
            std::optional<std::string> fault = route_.faultAt(index.row(), field);
            if (!fault) fault = route_.faultAt(index.row(), -1);
            if (fault) return QString::fromStdString(*fault);
            return {};
        }
        case Qt::TextAlignmentRole:
            // The duration column is left-aligned; every other column is centred.
            return field == kDurationField ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
        default:
            return {};
    }
}

QVariant RouteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= kRouteStepFields) return {};
        return QString::fromUtf8(routeFieldTitle(section));
    }
    return QString::number(section + 1);  // steps count from 1, as messages name them
}

Qt::ItemFlags RouteTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every valid cell is editable, fields the file did not give included.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool RouteTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= route_.stepCount()) return false;
    const int row = index.row();
    const int field = index.column();
    // A text that routeFieldFromText refuses, or an edit that does not fit, reaches tell_ through
    // attemptTelling, and setData answers false with nothing changed.
    return attemptTelling(
        [this](const QString& text) {
            if (tell_) tell_(text);
        },
        kUnnamedOperation,
        [&] {
            const int16_t typed = routeFieldFromText(field, value.toString().toStdString());
            const RouteRow& current = route_.rows()[static_cast<std::size_t>(row)];
            const bool unread = !current.unread[static_cast<std::size_t>(field)].empty();
            // Retyping the value already there, such as 5 over 5, makes no undo entry. A field the
            // file did not give is always written, even when the typed value matches the one it
            // shows.
            if (!unread && routeStepFields(current.step)[static_cast<std::size_t>(field)] == typed) return;
            // The description names the field and the step counted from 1: an edit on row index 2
            // reads "… de la séquence 3".
            edit(SetField{row, field, typed},
                 QStringLiteral("%1 de la séquence %2").arg(QString::fromUtf8(routeFieldTitle(field))).arg(row + 1));
        });
}

}  // namespace ferovia
