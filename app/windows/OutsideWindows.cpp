/*
 * Builds plain windows with a name, a title and the design font. The protected three-argument
 * constructor sets only those, for subclasses that lay out their own content. The public
 * constructor delegates to it and adds an explanatory label in a vertical layout. Each make
 * function returns a new window with no parent, so the caller owns it and tells it apart by its
 * object name.
 */
#include "app/windows/OutsideWindows.h"

#include <QLabel>
#include <QVBoxLayout>

#include "base/widgets/WindowFonts.h"

namespace ferovia {

OutsideWindow::OutsideWindow(const QString& objectName, const QString& title, Content)
{
    setObjectName(objectName);
    setWindowTitle(title);
    useDesignFont(*this);
}

OutsideWindow::OutsideWindow(const QString& objectName, const QString& title)
    : OutsideWindow(objectName, title, Content::Own)
{
    // The label and the layout are parented to this window, which deletes them with itself.
    auto* text = new QLabel(QStringLiteral("Cette fenêtre ne fait pas partie de FEROVIA : elle reste vide ici.\n"
                                           "Fermez-la pour revenir à la fenêtre « Commande automatique du réseau »."),
                            this);
    text->setObjectName(QStringLiteral("Explication"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    resize(480, 160);
}

OutsideWindow* makeTcoWindow()
{
    return new OutsideWindow(QStringLiteral("TcoWindow"), QStringLiteral("TCO"));
}

OutsideWindow* makeSmartphoneRecordingWindow()
{
    return new OutsideWindow(QStringLiteral("SmartphoneRecordingWindow"),
                             QStringLiteral("Enregistrement avec smartphone"));
}

OutsideWindow* makeHandsetRecordingWindow()
{
    return new OutsideWindow(QStringLiteral("HandsetRecordingWindow"), QStringLiteral("Enregistrement avec manette"));
}

}  // namespace ferovia
