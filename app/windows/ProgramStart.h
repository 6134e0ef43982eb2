#pragma once
// What the windowed program sets in its QApplication before the first window:
// its name, and Qt's own texts (a text field's context menu, the standard
// buttons of a dialog) in French whatever the system's language.
class QApplication;
class QCoreApplication;

namespace ferovia {

void prepareApplication(QApplication& app);

// Installs Qt's French translation, qtbase_fr.qm from Qt's translations
// folder, in a translator that app owns. Without that file Qt's texts stay in
// English: false, with a warning on the Qt channel.
bool installQtFrenchTexts(QCoreApplication& app);

}  // namespace ferovia
