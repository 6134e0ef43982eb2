/*
 * Builds the about window, a top-level window with four labels. Each label's text and twips
 * position come from a fixed table: the product's name with its major version, then lines saying
 * that no author, address or web site is published.
 */
#include "app/windows/Form6.h"

#include <QLabel>

#include "base/Version.h"
#include "base/widgets/Twips.h"
#include "base/widgets/WindowFonts.h"

namespace ferovia {

Form6::Form6(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Form6"));
    resize(twipsSize(4680, 3090));
    useDesignFont(*this);
    struct Line {
        const char* name;
        const char* text;
        int left, top;
    };
    // No person or address is published with FEROVIA: the lines say so.
    const Line lines[] = {
        {"Label1", "FEROVIA V" FEROVIA_VERSION_MAJOR, 1440, 240},
        {"Label2", "Auteur: les développeurs de FEROVIA", 1080, 720},
        {"Label3", "e-mail: aucune adresse publiée", 960, 1200},
        {"Label4", "site web: aucun (Aide > Manuel)", 960, 1680},
    };
    // Each label is sized to its own text after it is placed, so only the left and top of each
    // entry matter.
    for (const Line& line : lines) {
        auto* label = new QLabel(QString::fromUtf8(line.text), this);
        label->setObjectName(QString::fromUtf8(line.name));
        label->move(twipsPoint(line.left, line.top));
        label->adjustSize();
    }
}

}  // namespace ferovia
