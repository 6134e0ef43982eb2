/*
 * Starts the program: command-line work first, then the Qt application with its ESC latch, the
 * layout folder, and the main window with its run, emergency-stop, recording and shutdown hooks.
 * The locals are declared in the order they depend on each other, so the filters, the window and
 * its helpers all live until app.exec() returns and are destroyed in reverse.
 */
#include <QApplication>

#include "app/cli/CommandLine.h"
#include "app/windows/EmergencyStopKey.h"
#include "app/windows/EscapeFilter.h"
#include "app/windows/Form1.h"
#include "app/windows/Form3.h"
#include "app/windows/LayoutChoice.h"
#include "app/windows/ProgramEnd.h"
#include "app/windows/ProgramStart.h"
#include "app/windows/WindowRun.h"
#include "base/qt/ProgramFolder.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "base/qt/QtSoundPlayer.h"
#include "record/window/Form2.h"

int main(int argc, char** argv)
{
    int status = ferovia::runCommandLine(argc, argv);
    // A negative status means the command line did no work of its own. Any other value is the exit
    // status, and no window opens.
    if (status >= 0) return status;

    QApplication app(argc, argv);
    ferovia::prepareApplication(app);
    ferovia::EscapeLatch escape;
    ferovia::EscapeFilter escapeFilter(escape);
    // Installed before any window exists, so ESC is seen in every window from the start.
    app.installEventFilter(&escapeFilter);

    // The layout the windows work in: -C DIR, the last one opened, or the
    // first start's choice; quitting there ends the program.
    if (!ferovia::startLayout(ferovia::layoutFolderArgument(argc, argv), ferovia::dialogQuestions())) return 0;

    ferovia::QtEventPump& pump = ferovia::programEventPump();
    ferovia::QtSoundPlayer sound;

    ferovia::Form1 form1;
    ferovia::WindowRun windowRun(form1, pump, sound, escape);
    // F12 calls form1.emergencyStop, which runs the stop handler inside the error boundary or
    // tells the user that none is set.
    ferovia::EmergencyStopKey stopKey([&form1] { form1.emergencyStop(); });
    app.installEventFilter(&stopKey);
    // The recording window gets the one event pump both as its clock and as its pump, and the same
    // latch and sound player as the run.
    form1.setRecordingWindowOpener(
        ferovia::recordingWindowOpener({.clock = pump,
                                        .pump = pump,
                                        .escape = escape,
                                        .sound = sound,
                                        .openPort = [](int n) -> std::unique_ptr<ferovia::StationPort> {
                                            return ferovia::QtSerialStationPort::open(n);
                                        },
                                        .showLayoutPlan =
                                            [&form1] {
                                                ferovia::Form3& plan = form1.layoutPlanWindow();
                                                plan.show();
                                                plan.raise();
                                            }}));
    // SIGTERM, SIGHUP, SIGINT, SIGQUIT and the session's end stop a run or a
    // recording under way before the program quits.
    ferovia::ProgramEnd programEnd(form1, escape);
    form1.show();
    return app.exec();
}
