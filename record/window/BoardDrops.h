#pragma once
// The recording window's two track sections wired to the VM110 outputs:
// dropping a control on "Canton 4" (Frame7) switches output 4 off, on
// "Canton 7" (Frame10) switches output 7 on, whatever was dropped and where.
// The controls that can be dragged are the "ON" and "OFF" buttons of the
// seven "Canton" frames; drags from outside the program are not taken.
#include <QString>
#include <functional>

#include "link/board/k8055d.h"

class QMimeData;
class QWidget;

namespace ferovia {

// board: nullptr for the VM110 of this computer. tell shows a refusal (no
// board, board unplugged) or any other failure of a drop to the user.
void installBoardDrops(QWidget& form2, k8055d* board, std::function<void(const QString&)> tell);

// What a drag of one of the window's controls carries.
QMimeData* controlDragData(const QWidget& control);

}  // namespace ferovia
