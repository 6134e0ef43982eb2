#pragma once
// A message for the user in a box over the window that asked, in French
// typography (frenchSpacing). The box does not block: a run or a recording
// that lets events run goes on behind it. The box is a child of parent and
// goes away when closed.
class QString;
class QWidget;

namespace ferovia {

void showUserMessage(QWidget* parent, const QString& text);

}  // namespace ferovia
