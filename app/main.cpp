#include <QApplication>

#include "app/CommandLine.h"
#include "app/EmergencyStopKey.h"
#include "app/EscapeFilter.h"
#include "app/Form1.h"
#include "app/Form3.h"
#include "app/ProgramFolder.h"
#include "app/ProgramStart.h"
#include "app/Settings.h"
#include "app/WindowRun.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "base/qt/QtSoundPlayer.h"
#include "record/window/Form2.h"

int main(int argc, char** argv)
{
    int status = ferovia::runCommandLine(argc, argv);
    if (status >= 0) return status;

    QApplication app(argc, argv);
    ferovia::prepareApplication(app);
    ferovia::EscapeLatch escape;
    ferovia::EscapeFilter escapeFilter(escape);
    app.installEventFilter(&escapeFilter);

    ferovia::QtEventPump& pump = ferovia::programEventPump();
    ferovia::QtSoundPlayer sound;

    ferovia::Form1 form1;
    ferovia::WindowRun windowRun(form1, pump, sound, escape);
    ferovia::EmergencyStopKey stopKey([&form1] { form1.emergencyStop(); });
    app.installEventFilter(&stopKey);
    form1.setRecordingWindowOpener(ferovia::recordingWindowOpener(
        {pump, pump, escape, sound,
         [](int n) -> std::unique_ptr<ferovia::StationPort> { return ferovia::QtSerialStationPort::open(n); },
         ferovia::readRecordingPortNumber, ferovia::writeRecordingPortNumber,
         [&form1] {
             ferovia::Form3& plan = form1.layoutPlanWindow();
             plan.show();
             plan.raise();
         },
         ferovia::programFolder()}));
    form1.show();
    return app.exec();
}
