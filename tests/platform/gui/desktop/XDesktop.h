#pragma once
// A desktop of the tests' own: an X server (Xvfb) with a small window manager (openbox), started
// once per test process, and what the window manager sees of the program's windows (their X
// properties, the stacking, the active window), read over a connection of the test's own.
#include <cstdint>
#include <string>
#include <vector>

class QImage;
class QWidget;

namespace xdesktop {

// Starts the server and the window manager and points the program at them (DISPLAY and the
// toolkit's X platform). False, with the reason on standard error, when either cannot start.
bool Start();
// Ends both (the processes started by Start only).
void Stop();

using XWindow = std::uint32_t;

// The X window of a top-level widget (the program's own window, inside the manager's frame).
XWindow WindowOf(QWidget* TopLevel);
// A property's 32-bit values (CARDINAL, WINDOW, ATOM, WM_SIZE_HINTS ...); empty when unset.
std::vector<std::uint32_t> Property32(XWindow Window, const char* Name);
// The names of the atoms a property lists.
std::vector<std::string> AtomNames(XWindow Window, const char* Name);
XWindow Root();
// The window manager's frame around a client window (the client itself when unframed).
XWindow FrameOf(XWindow Client);
// The client windows in the manager's stacking order, bottom first.
std::vector<XWindow> Stacking();
XWindow ActiveWindow();
// The size hints a client set: minimum and maximum size (0 when not given).
struct TSizeHints {
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};
TSizeHints SizeHints(XWindow Window);
// The icons a window gives the manager, one picture per size.
std::vector<QImage> Icons(XWindow Window);
// Asks the manager to raise and activate a window, as a click on its frame would.
void RequestActivate(XWindow Window);
// Asks the manager to maximise a window, as its title bar's button would.
void RequestMaximize(XWindow Window);
// Asks the manager to close a window, as its close button does.
void RequestClose(XWindow Window);
// The mouse as the user moves it, through the X server's input (the window manager sees it
// as it sees a real mouse): the pointer to a point of the screen, a button pressed or released
// where the pointer is (1 left, 2 middle, 3 right).
void MovePointer(int X, int Y);
void PressButton(int Button);
void ReleaseButton(int Button);
// The wheel turned by notches where the pointer is: positive away from the user (up), negative
// towards the user (down), one notch a press and release of button 4 or 5.
void TurnWheel(int Notches);
// Keys as the user's keyboard gives them, by their X key symbols (0x63 for c, 0xFFE3 for the
// left Ctrl): pressed or released, or a key pressed and released while the others are held.
void PressKey(std::uint32_t KeySym);
void ReleaseKey(std::uint32_t KeySym);
void TypeKey(std::uint32_t KeySym, const std::vector<std::uint32_t>& Held = {});
// Where the pointer is on the screen.
void PointerAt(int& X, int& Y);
// Where a window lies on the screen: its left, top, width and height in screen pixels.
struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
TScreenRect Geometry(XWindow Window);
// Waits until everything asked of the desktop so far has had its effect, in the order things
// happen rather than by a time: the server has taken every request and input, the window
// manager has acted on all it was sent until then (it answers a request of its own, sent last,
// only after those), and the program has dispatched every event the server sent it until then
// and what those posted. False when the manager or the program does not answer at all.
bool Sync();
// What Sync keeps in the program (a hidden window, an event filter) goes before the program ends.
void LeaveProgram();
// The screen as the user sees it.
QImage Screenshot();
// Saves a screenshot into $KELM_SCREENSHOT_DIR/<Name>.png when that variable is set.
void SaveScreenshot(const std::string& Name);

}  // namespace xdesktop
