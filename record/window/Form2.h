#pragma once
// "Enregistrement d'un trajet", the recording window: the recording port
// field with "Valider", "Test sono", "Plan du réseau", the buttons of the
// chain (recording, "Création du trajet", then "Transférer dans FEROVIA" into
// a workbook or "Enregistrer comme trajet…" straight into temp/), the
// live values the recorder keeps up to date, and the seven "Canton" frames.
// Every control carries its name as objectName ("Command7", "Label43",
// "Frame7", "Option22"); the recorder and the tests find them by it.
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/Captions.h"
#include "base/Clock.h"
#include "base/EscapeKey.h"
#include "base/Sound.h"
#include "base/StationPort.h"
#include "base/widgets/Questions.h"
#include "link/board/k8055d.h"
#include "run/Settings.h"

namespace ferovia {

// What the window needs from the program around it.
struct RecordingWindowServices {
    Clock& clock;
    EventPump& pump;
    EscapeKey& escape;  // ESC in any window of the program
    SoundPlayer& sound;
    StationPortOpener openPort;
    // The recording port number kept in portcomb.txt: read when the window
    // loads (nothing when there is none yet), written by "Valider".
    std::function<std::optional<int16_t>()> readPortNumber = readRecordingPortNumber;
    std::function<void(int16_t)> writePortNumber = writeRecordingPortNumber;
    std::function<void()> showLayoutPlan;  // "Plan du réseau": Form3
    // The VM110 outputs that drops on "Canton 4" and "Canton 7" switch;
    // nullptr for the board of this computer.
    k8055d* board = nullptr;
    // "Enregistrer comme trajet…" asks the route name, and asks again before
    // it replaces a route.
    Questions questions = dialogQuestions();
};

class Form2 : public QWidget {
public:
    explicit Form2(RecordingWindowServices services, QWidget* parent = nullptr);
    ~Form2() override;

    // The window's own captions by label name, for the operations it starts.
    Captions& captions();

protected:
    // Loading: the port number is read from portcomb.txt at the first showing
    // and again after the window was closed.
    void showEvent(QShowEvent* event) override;
    // Closing the window ends a recording going on, as ESC would.
    void closeEvent(QCloseEvent* event) override;

private:
    class StopKey;

    void buildControls();
    void load();
    // The buttons' handlers; what they throw is shown by the error boundary.
    void validate();     // Command4 "Valider"
    void testSound();    // Command1 "Test sono"
    void record();       // Command7
    void buildRoute();   // Command2 "Création du trajet"
    void transfer();     // Command3 "Transférer dans FEROVIA"
    void saveAsRoute();  // Command8 "Enregistrer comme trajet…"
    void message(const QString& text);

    RecordingWindowServices services_;
    std::unique_ptr<Captions> captions_;  // the window's labels
    std::unique_ptr<StopKey> stopKey_;
    bool loaded_ = false;
};

// The recording window of the program, made at its first opening and kept
// until the opener is destroyed: what Form1::setRecordingWindowOpener takes.
std::function<QWidget*()> recordingWindowOpener(RecordingWindowServices services);

}  // namespace ferovia
