#pragma once
// The desktop's theme: the visual-styles calls (UxTheme.h) answered by the toolkit's style.
// Theme data opens for the classes "Button" (push button, radio button, check box, group
// box), "ComboBox" (drop-down button), "Edit", "Header" (items), "Progress" (bar, chunk),
// "ScrollBar" (arrows, thumbs, tracks), "Spin" (halves), "Tab" (items, pane) and "ToolBar"
// (buttons); other classes do not open, so their callers draw classic. The theme is active
// unless the desktop runs the toolkit's classic style ("windows": the -style option or
// QT_STYLE_OVERRIDE), which is the user's switch to the classic look.
#include "gui/UxTheme.h"

TThemeBackend* DesktopThemeBackend();
// Installs the desktop's theme and tells every window (WM_THEMECHANGED); a later change of the
// toolkit's style or palette is told the same way.
void UseDesktopTheme();
