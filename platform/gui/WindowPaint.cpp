#include "gui/WindowPaint.h"

#include <unordered_map>

namespace {

// The window whose paint runs on this thread.
thread_local std::uintptr_t tWindowPainted = 0;

// Window paints run on the user-interface thread alone.
std::unordered_map<std::uintptr_t, long>& DrawingsByWindow() {
  static auto* drawings = new std::unordered_map<std::uintptr_t, long>;
  return *drawings;
}

}  // namespace

std::uintptr_t WindowBeingPainted() { return tWindowPainted; }

long DrawingsInWindowPaints(std::uintptr_t Window) {
  auto it = DrawingsByWindow().find(Window);
  return it == DrawingsByWindow().end() ? 0 : it->second;
}

void CountDrawingInWindowPaint() {
  if (tWindowPainted) ++DrawingsByWindow()[tWindowPainted];
}

TWindowPaintScope::TWindowPaintScope(std::uintptr_t Window) : FBefore(tWindowPainted) { tWindowPainted = Window; }

TWindowPaintScope::~TWindowPaintScope() { tWindowPainted = FBefore; }
