/*
 * Paints a push button's frame through the style with no text, then draws the caption itself so
 * that it can wrap.
 */
#include "base/widgets/WrappingButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace ferovia {

QRect WrappingButton::captionRect() const
{
    return rect().adjusted(4, 2, -4, -2);
}

void WrappingButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Clearing the text keeps the style from drawing a one-line caption underneath the wrapped
    // one.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(captionRect(), Qt::AlignCenter | Qt::TextWordWrap, text());
}

}  // namespace ferovia
