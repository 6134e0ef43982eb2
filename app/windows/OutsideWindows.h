#pragma once
// The four windows that the "Mode" and "Outils" menus show but that FEROVIA
// does not provide: the TCO, the smartphone recording, the handset recording
// and the handset commands windows. Each is a plain window with its title and
// a line saying so; closing it brings the main window back (Form1 watches it).
#include <QWidget>

namespace ferovia {

class OutsideWindow : public QWidget {
public:
    OutsideWindow(const QString& objectName, const QString& title);

protected:
    // For a window of the program that takes the place: its own content
    // instead of the line (the handset commands window, HandsetCommandsWindow.h).
    enum class Content { Own };
    OutsideWindow(const QString& objectName, const QString& title, Content);
};

OutsideWindow* makeTcoWindow();
OutsideWindow* makeSmartphoneRecordingWindow();
OutsideWindow* makeHandsetRecordingWindow();
OutsideWindow* makeHandsetCommandsWindow();  // the manual command panel, HandsetCommandsWindow.cpp

}  // namespace ferovia
