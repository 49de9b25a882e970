// The shared routines of the editor framework.
#include "editors/cxEditRoutines.h"

#include "core/Variant.h"
#include "editors/cxClasses.h"
#include "editors/cxRegion.h"
#include "editors/cxVariants.h"
#include "gui/Messages.h"
#include "gui/WinControl.h"
#include <cmath>

TShiftState MouseButtonToShift(TMouseButton Button) {
  switch (Button) {
    case mbLeft: return {ssLeft};
    case mbRight: return {ssRight};
    default: return {ssMiddle};
  }
}

TShiftState ButtonCodeToShift(int Code) {
  static const TShiftState table[] = {{}, {ssLeft}, {ssRight}, {ssMiddle}};
  // Codes outside 0 to 3, negative ones included, give the empty set instead of reading past the
  // table.
  return Code >= 0 && Code < 4 ? table[Code] : TShiftState();
}

WPARAM ShiftToMouseKeyFlags(TShiftState Shift) {
  static const struct {
    TShiftStateItem Flag;
    WPARAM Key;
  } table[] = {{ssShift, MK_SHIFT}, {ssCtrl, MK_CONTROL}, {ssLeft, MK_LBUTTON}, {ssRight, MK_RBUTTON}, {ssMiddle, MK_MBUTTON}};
  WPARAM r = 0;
  for (auto& e : table)
    if (Shift.Contains(e.Flag)) r |= e.Key;
  return r;
}

void SizeAtLeast(TSize& Size, const TSize& Min) {
  if (Size.cx < Min.cx) Size.cx = Min.cx;
  if (Size.cy < Min.cy) Size.cy = Min.cy;
}

TComponent* OwnerComponentOf(TPersistent* APersistent) {
  // The walk starts at the object itself, so a component is its own answer, and a null argument
  // falls straight through to the null return.
  for (TPersistent* p = APersistent; p; p = PersistentOwner(p))
    if (auto* c = dynamic_cast<TComponent*>(p)) return c;
  return nullptr;
}

bool VarEqualsExact(const Variant& A, const Variant& B) {
  const TVarType t = VarType(A);
  // Types are compared first and nothing is converted, so an integer 1 and a double 1.0 count as
  // different.
  if (t != VarType(B)) return false;
  // Two numbers, as every numeric editor compares after each change of its text.
  if (t == varDouble) {
    const double a = A.AsDouble(), b = B.AsDouble();
    // NaN is left to the strict comparison below, because == would call a NaN unequal even to
    // itself.
    if (!std::isnan(a) && !std::isnan(b)) return a == b;
  }
  return VariantsEqualStrict(A, B);
}

bool IsBlankChar(Char C) {
  switch (C) {
    case 0: case 9: case 10: case 12: case 13: case 32: return true;
    default: return false;
  }
}

// A null region counts as empty, so callers need not test the pointer first.
bool IsRegionEmpty(TcxRegion* ARegion) { return !ARegion || ARegion->IsEmpty(); }

void UniteRegion(TcxRegion* Dest, TcxRegion* Source) { Dest->CombineWith(Source, rcmUnion, false); }

// SendMessage returns after the control has handled the key; just the key-down is sent, with no
// key-up after it.
void SendKeyToControl(TWinControl* AControl, Word Key) { SendMessage(AControl->Handle(), WM_KEYDOWN, Key, 0); }

void SendCharToControl(TWinControl* AControl, Char Ch) {
  SendMessage(AControl->Handle(), WM_CHAR, static_cast<WPARAM>(Ch), 0);
}
