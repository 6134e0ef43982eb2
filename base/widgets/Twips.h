#pragma once
// The windows are laid out in twips; Qt places widgets in pixels, 15 twips
// each at 96 dpi (Qt scales on screens of higher density). A size rounds to
// the nearest pixel.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace ferovia {

constexpr int fromTwips(int twips)
{
    return (twips + 7) / 15;
}

inline QPoint twipsPoint(int left, int top)
{
    return {fromTwips(left), fromTwips(top)};
}
inline QSize twipsSize(int width, int height)
{
    return {fromTwips(width), fromTwips(height)};
}
inline QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsPoint(left, top), twipsSize(width, height)};
}

}  // namespace ferovia
