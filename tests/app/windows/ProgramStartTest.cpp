// What the windowed program sets up at start: Qt's own texts in French
// whatever the system's language.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>
#include <memory>

#include "WindowTestSupport.h"
#include "app/windows/ProgramStart.h"

namespace ferovia::test {
namespace {

// A caption as the user reads it: without its shortcut's mark or key.
QString plain(const QString& caption)
{
    return QString(caption).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
}

std::string actionTexts(QMenu& menu)
{
    QStringList texts;
    for (QAction* a : menu.actions()) {
        if (!a->isSeparator()) texts << plain(a->text());
    }
    return texts.join(QStringLiteral(", ")).toStdString();
}

TEST(ProgramStart, QtsOwnTextsReadInFrenchWhateverTheSystemLanguage)
{
    const QLocale systemLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        QLineEdit before;
        std::unique_ptr<QMenu> menu(before.createStandardContextMenu());
        ASSERT_EQ(actionTexts(*menu), "Undo, Redo, Cut, Copy, Paste, Delete, Select All");
    }

    prepareApplication(*qApp);

    QLineEdit field;
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    EXPECT_EQ(actionTexts(*menu), "Annuler, Rétablir, Couper, Copier, Coller, Supprimer, Tout sélectionner");
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(plain(buttons.button(QDialogButtonBox::Cancel)->text()).toStdString(), "Annuler");
    EXPECT_EQ(plain(buttons.button(QDialogButtonBox::Close)->text()).toStdString(), "Fermer");

    // The other tests of this program see Qt's texts as they were.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(systemLocale);
}

}  // namespace
}  // namespace ferovia::test
