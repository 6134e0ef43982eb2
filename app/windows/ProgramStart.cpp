/*
 * Sets the application name and installs Qt's French translation. The translator is parented to
 * app, so it lives as long as the application.
 */
#include "app/windows/ProgramStart.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtDebug>

namespace ferovia {

void prepareApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("ferovia"));
    installQtFrenchTexts(app);
}

bool installQtFrenchTexts(QCoreApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // Either failure, load or install, logs the warning and deletes the translator, which app
    // would otherwise keep.
    if (!translator->load(QStringLiteral("qtbase_fr"), folder) || !QCoreApplication::installTranslator(translator)) {
        qWarning(
            "Traduction française de Qt introuvable (qtbase_fr.qm dans %s) : les textes de Qt restent en "
            "anglais. Elle est dans le paquet qt6-translations-l10n.",
            qUtf8Printable(folder));
        delete translator;
        return false;
    }
    return true;
}

}  // namespace ferovia
