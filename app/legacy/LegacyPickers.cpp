/*
 * Keeps one process-wide table from picker and mode to a function that finds the receiving edit.
 * The function runs at each delivery, so the edit is resolved when the choice is made.
 */
#include "app/legacy/LegacyPickers.h"

#include "gui/Edit.h"

#include <map>
#include <utility>

namespace {

std::map<std::pair<TLegacyPicker, int>, std::function<TCustomEdit*()>>& Targets() {
  // Built on the first call, so other units can add rows from their static initialisers in
  // whatever order those run.
  static std::map<std::pair<TLegacyPicker, int>, std::function<TCustomEdit*()>> targets;
  return targets;
}

}  // namespace

void RegisterLegacyPickTarget(TLegacyPicker Picker, int Mode, std::function<TCustomEdit*()> Edit) {
  Targets()[{Picker, Mode}] = std::move(Edit);
}

void UnregisterLegacyPickTarget(TLegacyPicker Picker, int Mode) { Targets().erase({Picker, Mode}); }

const std::function<TCustomEdit*()>* FindLegacyPickTarget(TLegacyPicker Picker, int Mode) {
  auto it = Targets().find({Picker, Mode});
  return it == Targets().end() ? nullptr : &it->second;
}

bool DeliverLegacyPick(TLegacyPicker Picker, int Mode, const String& Value) {
  auto it = Targets().find({Picker, Mode});
  if (it == Targets().end()) return false;
  TCustomEdit* edit = it->second();
  if (!edit) return false;
  edit->SetText(Value);
  return true;
}
