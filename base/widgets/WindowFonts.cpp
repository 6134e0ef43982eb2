#include "base/widgets/WindowFonts.h"

#include <QFont>
#include <QWidget>

namespace ferovia {

QFont designFont(double points, bool bold, FontWidth width)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    // The width of DejaVu's own narrow face, which Qt then draws as it is
    // rather than squeezed.
    if (width == FontWidth::condensed) font.setStretch(QFont::SemiCondensed);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void useDesignFont(QWidget& window, double points)
{
    window.setFont(designFont(points));
}

}  // namespace ferovia
