#pragma once
// "Commande automatique du réseau", the main window: the itinerary selection
// and run buttons, the station port field, the train and detector panels that
// a run fills, and the menus. Every control carries its name as objectName
// ("Command4", "Label17", "List1", menu entries "Centrale", "TCO" ...), so that
// the run's captions and the tests find it.
//
// The window works in the current folder, the layout's: its name stands in
// the title after the design's caption, its path in the status bar
// ("LayoutPath"). The "Réseau" menu opens or creates another layout
// (LayoutChoice.h) when no run or recording goes on: the windows of the
// layout left are closed first (an editor may keep its route by refusing),
// then the window shows the new layout as a fresh start does.
#include <QMainWindow>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/windows/LayoutChoice.h"
#include "base/widgets/Questions.h"
#include "run/Settings.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;

namespace ferovia {

class Form3;
class Form6;
class Form7;
class ItineraryEditor;
class OutsideWindow;
class RouteEditor;
class SimulationWindow;

class Form1 : public QMainWindow {
public:
    // The questions of the "Réseau" menu (the folders) go through questions.
    explicit Form1(Questions questions = dialogQuestions());
    ~Form1() override;

    // "Exécuter le ou les itinéraires" (Command4): called with the station port
    // number of Text1. What it throws is shown in a message box.
    void setRunHandler(std::function<void(int16_t portNumber)> handler);
    // "Arrêt d'urgence" (ArretUrgence) and F12: called at any time, also while
    // a run or a recording lets events run. A UserError it throws is shown in
    // a message box.
    void setEmergencyStopHandler(std::function<void()> handler);
    void emergencyStop();
    // Asked when the window is about to close: false keeps it open for now
    // (whoever answers closes it later).
    void setCloseGuard(std::function<bool()> mayClose);
    // The station port number of Text1; throws UserError when it is not one.
    int16_t stationPortNumber() const;

    // Gives the recording window Form2 (creating it or not); Form1 shows it and
    // does not own it. Used by Command5 and "Enregistrement_manette". The
    // window's objectName is "Form2": "TCO" hides the window of that name.
    void setRecordingWindowOpener(std::function<QWidget*()> opener);

    // The layout plan window: the recording window shows it, the "Mode"
    // entries hide it.
    Form3& layoutPlanWindow();

    // The windows outside the system, shown by the menus.
    OutsideWindow& tcoWindow() { return *tcoWindow_; }
    OutsideWindow& smartphoneRecordingWindow() { return *smartphoneRecordingWindow_; }
    OutsideWindow& handsetRecordingWindow() { return *handsetRecordingWindow_; }
    OutsideWindow& handsetCommandsWindow() { return *handsetCommandsWindow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void buildLayoutMenu();

    // Layouts
    void showLayout();
    void chooseLayout(LayoutChoice choice);
    void openRecentLayout(const std::filesystem::path& folder);
    // Closes the windows that show files of the layout; false when one
    // stays open or a run or a recording goes on (told to the user).
    bool leaveLayout();
    void clearRunLabels();
    void loadStationPortNumber();
    // StationName and FeedbackName show the kinds kept in config.txt.
    void showSavedHardwareNames();

    // Settings
    void validateStationPort();  // Command2 "valider"
    void chooseStation(StationKind kind);
    void chooseFeedback(FeedbackKind kind);

    // Itinerary selection
    void editItineraries();         // Command1
    void chooseItinerary(int row);  // click in List1
    void saveItineraries();         // Command6
    void showSavedItineraries();    // Command3

    void runItineraries();  // Command4
    void showRecordingWindow();

    // Mode entries
    void modeTco();
    void modeSmartphoneRecording();
    void modeHandsetRecording();
    void hideForMode();

    void showWindow(QWidget* window);
    void openManual();
    void message(const QString& text);

    std::function<void(int16_t)> runHandler_;
    std::function<void()> emergencyStopHandler_;
    std::function<bool()> closeGuard_;
    std::function<QWidget*()> recordingWindowOpener_;
    Questions questions_;
    bool hiddenForMode_ = false;  // a "Mode" entry hid this window

    QLineEdit* text1_ = nullptr;
    QListWidget* list1_ = nullptr;
    QListWidget* list2_ = nullptr;
    QLabel* label19_ = nullptr;
    QLabel* label39_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command5_ = nullptr;
    QLabel* stationName_ = nullptr;
    QGroupBox* stationGroup_ = nullptr;
    QLabel* feedbackName_ = nullptr;
    QLabel* layoutPath_ = nullptr;
    QMenu* recentLayouts_ = nullptr;
    QGroupBox* feedbackGroup_ = nullptr;

    std::unique_ptr<Form3> form3_;
    std::unique_ptr<Form6> form6_;
    std::unique_ptr<Form7> form7_;
    std::unique_ptr<RouteEditor> routeEditor_;
    std::unique_ptr<ItineraryEditor> itineraryEditor_;
    std::unique_ptr<OutsideWindow> tcoWindow_;
    std::unique_ptr<OutsideWindow> smartphoneRecordingWindow_;
    std::unique_ptr<OutsideWindow> handsetRecordingWindow_;
    std::unique_ptr<OutsideWindow> handsetCommandsWindow_;
    std::unique_ptr<SimulationWindow> simulationWindow_;
};

}  // namespace ferovia
