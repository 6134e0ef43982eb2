#pragma once
// A button whose caption wraps onto several lines when it is wider than the
// button, as the long captions of the recording window need; text() stays the
// caption. The caption is drawn within captionRect(), centred, broken between
// words only.
#include <QPushButton>

namespace ferovia {

class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // Where the caption is drawn: the button less its frame.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace ferovia
