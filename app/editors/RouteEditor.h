#pragma once
// "Éditeur de trajets": the steps of one route of temp/ or of the draft
// "trajettemp1.txt" in a table, edited field by field within the values the
// run takes, with steps inserted, duplicated, deleted and moved, undo and
// redo, and the route saved into temp/. A file that does not load opens all
// the same, its faulty cells marked with the loader's message, so that it can
// be mended here. Every control carries its name as objectName ("Steps",
// "RouteChoice", "SaveRoute" …) for the tests. While a cell is edited, the
// label "FieldHint" shows its field's range, or why the text typed is refused
// (the editor then marked); such a text is refused on Enter, never cut.
#include <QWidget>
#include <string>

#include "base/widgets/Questions.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace ferovia {

class RouteTableModel;

class RouteEditor : public QWidget {
public:
    explicit RouteEditor(Questions questions = dialogQuestions(), QWidget* parent = nullptr);
    ~RouteEditor() override;

    RouteTableModel& table() { return *table_; }
    QTableView& view() { return *view_; }

    // Opens temp/<routeName>.txt, the draft, or a new empty route, once the
    // changes of the route shown are saved or given up (the user is asked).
    // False when the user keeps the route shown. Throw UserError when the
    // file cannot be read.
    bool openRoute(const std::string& routeName);
    bool openDraft();
    bool newRoute();

    // "Enregistrer": a route of temp/ is replaced in place; the draft and a
    // new route are saved as a route whose name is asked. "Enregistrer
    // sous…": the name is always asked. True once saved; a refusal throws
    // UserError with nothing written.
    bool save();
    bool saveAs();

protected:
    // The list of routes is read again each time the window is shown.
    void showEvent(QShowEvent* event) override;
    // Unsaved changes are saved, given up or kept open, as the user answers.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void refreshRouteChoice();
    void openChosen();
    bool mayLeaveRoute();
    void routeChanged();
    void showFirstFault();

    // The steps the buttons act on.
    int currentRow() const;
    void insertStep();
    void duplicateStep();
    void deleteSteps();
    void moveStep(int by);
    void addStopSteps();

    Questions questions_;
    RouteTableModel* table_;
    QTableView* view_;
    QComboBox* routeChoice_;
    QLabel* routeName_;
    QLabel* status_;
    QLabel* fieldHint_;
    QWidget* stopStepsOffer_;
    QPushButton* undo_;
    QPushButton* redo_;
};

}  // namespace ferovia
