#pragma once
// The windows' own fonts. Controls are placed in twips, so a caption fits its
// control only in the face and size the window was laid out for: each window
// sets that font on itself, and its controls inherit it, instead of taking the
// desktop's font, which may be any face at any size. The face is DejaVu Sans,
// installed with the program (Debian's fonts-dejavu-core); a machine without
// it falls back on its own sans-serif face. Sizes are in points, which Qt
// enlarges on a dense screen together with the twips.
class QFont;
class QWidget;

namespace ferovia {

// The size every window was laid out for, in points.
inline constexpr double kDesignPointSize = 8.0;

enum class FontWidth { normal, condensed };

// DejaVu Sans at that size; condensed is its narrow face, for the captions
// drawn in a larger bold font within the same buttons.
QFont designFont(double points = kDesignPointSize, bool bold = false, FontWidth width = FontWidth::normal);

// Sets designFont(points) on the window: its controls without a font of their
// own show their captions in it whatever the application's font. Windows it
// opens (message boxes, menus) lay themselves out and keep the desktop's font.
void useDesignFont(QWidget& window, double points = kDesignPointSize);

}  // namespace ferovia
