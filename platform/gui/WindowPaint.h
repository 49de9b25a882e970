#pragma once
// The window whose paint runs now, marked by a TWindowPaintScope that the platform sets around
// each paint of a window. What such a paint would take long to draw (a metafile's play) is not
// drawn there but handed to a background job (gui/Background.h), whose answer repaints the
// window WindowBeingPainted names. The platform's drawing functions count what is drawn
// straight onto a window's pixels inside its paints, so a test sees whether a view paints from
// images drawn off the thread.
#include <cstdint>

// The window whose paint runs on this thread now (its handle; 0 outside a window's paint, and
// on every thread but the user-interface thread's). What a paint draws that takes long (a
// metafile's play) is not done there but by a job, whose answer repaints this window.
std::uintptr_t WindowBeingPainted();

// For tests: how many texts, bitmaps and recorded pages were drawn straight onto Window's
// pixels inside its paints so far (what a view that paints from images drawn off the thread
// never does: copying an image it was given is not counted).
long DrawingsInWindowPaints(std::uintptr_t Window);
// The platform's drawing functions count such a drawing.
void CountDrawingInWindowPaint();

// Set by the platform around a window's paint, for its duration (scopes nest: the innermost
// window is the one painted).
class TWindowPaintScope {
public:
  explicit TWindowPaintScope(std::uintptr_t Window);
  ~TWindowPaintScope();
  TWindowPaintScope(const TWindowPaintScope&) = delete;
  TWindowPaintScope& operator=(const TWindowPaintScope&) = delete;

private:
  std::uintptr_t FBefore;
};
