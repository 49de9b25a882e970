/*
 * Keeps one process-wide table from paint device to the sharer set for it, which Set changes and
 * Of reads under the same mutex. It owns neither pointer, so an entry has to be removed with null
 * before its device or sharer goes.
 */
#include "gui/KeptDrawing_p.h"

#include <map>
#include <mutex>

namespace {

struct TSharers {
  std::mutex Mutex;
  std::map<const QPaintDevice*, TDrawingSharer*> ByDevice;
};

TSharers& Sharers() {
  static auto* sharers = new TSharers;  // never freed: reached from destructors after main
  return *sharers;
}

}  // namespace

TDrawingSharer* TDrawingSharer::Of(const QPaintDevice* Device) {
  TSharers& s = Sharers();
  std::lock_guard lock(s.Mutex);
  auto it = s.ByDevice.find(Device);
  return it == s.ByDevice.end() ? nullptr : it->second;
}

void TDrawingSharer::Set(const QPaintDevice* Device, TDrawingSharer* Sharer) {
  TSharers& s = Sharers();
  std::lock_guard lock(s.Mutex);
  if (Sharer) s.ByDevice[Device] = Sharer;
  else s.ByDevice.erase(Device);
}
