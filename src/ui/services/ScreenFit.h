#pragma once
// A window keeps the size it was made for wherever the screen has room for it. On a smaller or
// scaled screen it is shown inside the screen's free area instead, and its content, still at
// its own size, scrolls: every control stays reachable. The check runs at each showing, since
// a window that is made once may later show on another screen; a window that scrolls opens at
// its top left each time, as it first did.
class QSize;
class QWidget;

namespace kovra {

// Call once the window is built: a fixed size (minimum = maximum) is its design size,
// otherwise the size it has when it is shown.
void FitToScreen(QWidget* window);

// The largest size the window may take with its frame inside its screen's free area: for a
// window that sizes itself to its content before it is shown.
QSize RoomOnScreen(const QWidget* window);

}  // namespace kovra
