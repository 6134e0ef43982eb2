#pragma once
// The steps of a route as a table for the route editor: one row a step, one
// column a field in file order, titled as the command line titles them
// ("Adresse" … "Son"). The route itself, its checks and its edits are
// RouteModel's; this class only shows them and turns each edit into an undo
// command.
//
// A cell shows its field as routeFieldText does ("?" for a value the file did
// not give), and takes typed text as routeFieldFromText reads it. A cell that
// the run would refuse, or a step refused whole (past the capacity), has a
// pink background and the loader's message as its tooltip.
//
// Every edit goes through edit(): it is made at once, then kept on the undo
// stack with the edit that undoes it. An edit that does not fit the route
// (std::out_of_range) changes nothing and is not kept.
#include <QAbstractTableModel>
#include <QColor>
#include <QUndoStack>
#include <functional>

#include "run/RouteModel.h"

namespace ferovia {

// The background of a faulty cell.
inline const QColor kFaultyCellColor{255, 205, 205};

class RouteTableModel : public QAbstractTableModel {
public:
    explicit RouteTableModel(QObject* parent = nullptr);
    // The undo stack says nothing while it goes: its listeners, such as the
    // window that owns this model, may already be half gone.
    ~RouteTableModel() override;

    // Shows another route; the undo stack is emptied, and clean.
    void setRoute(RouteModel route);
    const RouteModel& route() const { return route_; }
    QUndoStack& undoStack() { return undoStack_; }

    // Makes the edit and keeps it on the undo stack under that description
    // ("Insérer une séquence").
    void edit(const RouteEdit& edit, const QString& description);
    // Saves the route under that name (RouteModel::saveAs); the undo stack is
    // then clean. Throws as saveAs does.
    void saveAs(const std::string& routeName, ExistingRoute existing);

    // What typed text the model refuses is told here; by default nothing.
    void setRefusalHandler(std::function<void(const QString&)> tell) { tell_ = std::move(tell); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes the cell's text (EditRole); a text the field refuses is told and
    // answers false, with nothing changed.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Makes the edit with the table's notifications and returns the edit that
    // undoes it; not kept for undo. For the undo commands.
    RouteEdit apply(const RouteEdit& edit);

private:
    void checkFits(const RouteEdit& edit) const;

    RouteModel route_;
    QUndoStack undoStack_;
    std::function<void(const QString&)> tell_;
};

}  // namespace ferovia
