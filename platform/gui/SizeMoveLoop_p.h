#pragma once
// Private to platform/gui: moves and sizes by the window manager (SizeMoveLoop.cpp).
class TWinControl;

namespace gui_glue {

// A window of its own that the window manager moved or sized: when the user drags its frame
// (the pointer on the frame, a mouse button down that the program never saw pressed, or the
// drag already over), the window hears WM_ENTERSIZEMOVE and, once every button is up again,
// WM_EXITSIZEMOVE, as around the platform's own move and size loop; the placing of a window
// being shown, a maximised window and a move of the program's own send neither.
void WindowPlacedByManager(TWinControl* Window);

}  // namespace gui_glue
