// The font preview window, the installed families and the recent fonts of the font boxes.
#include "gui/FontPreview.h"

#include "core/ClassBuilder.h"
#include "core/Registry.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/ExtCtrls.h"
#include "gui/GdiDC.h"
#include "gui/GdiText.h"
#include "gui/Screen.h"

#include <cstdint>

namespace {

// The font type is stored as the pointer value itself, so a row's object must never be
// dereferenced or freed; TypeOf turns it back into the number.
TObject* TypeObject(Integer FontType) { return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(FontType)); }
Integer TypeOf(const TStrings* Items, int Index) {
  return static_cast<Integer>(reinterpret_cast<std::intptr_t>(Items->Objects(Index)));
}

String FontValue(int N) { return "Font" + IntToStr(N); }
String TypeValue(int N) { return "FontType" + IntToStr(N); }

}  // namespace

// ================================================================ TFontPreview

KELM_PUBLISH(TFontPreview) {}

TFontPreview::TFontPreview(TComponent* AOwner) : TWinControl(AOwner) {
  SetVisible(false);
  SetBounds(0, 0, 200, 50);
  FPanel = new TPanel(this);
  FPanel->SetParent(this);
  FPanel->SetAlign(alClient);
  FPanel->SetBevelInner(bvNone);
  FPanel->SetBevelOuter(bvNone);
  FPanel->SetBorderStyle(bsSingle);
  FPanel->SetColor(clWindow);
  FPanel->Font()->SetColor(clWindowText);
  FPanel->Font()->SetSize(18);
}

void TFontPreview::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // The style is assigned rather than added to, so the flags the base class set, the child style
  // among them, are dropped and the window can extend past its parent's edges.
  Params.Style = WS_POPUP | WS_CLIPCHILDREN;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

void TFontPreview::ShowFont(const String& Name) {
  FPanel->Font()->SetName(Name);
  FPanel->SetCaption(Name);
}

void TFontPreview::ShowBeside(TControl* Box, bool Above) {
  TPoint p = Box->ClientToScreen({Box->Width(), Box->Height()});
  // With a 1920-wide screen and a 150-wide box at 1800, the right edge would be 1950 + 200 = 2150,
  // so the window goes to 1800 - 200 - 1 = 1599.
  if (Screen && p.X + Width() > Screen->Width()) p.X = Box->ClientToScreen({0, 0}).X - Width() - 1;
  if (Above) p.Y = Box->ClientToScreen({0, 0}).Y - Height();
  SetBounds(p.X, p.Y, Width(), Height());
  SetVisible(true);
}

// ================================================================ families and recent fonts

void ListFontFamilies(TStringList* Families) {
  Families->Clear();
  Families->SetSorted(true);
  Families->SetDuplicates(dupIgnore);
  for (const TFontFamilyEntry& f : EnumFontFamilies(GetScreenDC())) {
    const String name = Length(f.FaceName) > 32 ? Copy(f.FaceName, 1, 32) : f.FaceName;
    // Long names can become equal once cut to 32 characters; the first one met keeps its row and
    // font type.
    if (Families->IndexOf(name) < 0) Families->AddObject(name, TypeObject(static_cast<Integer>(f.FontType)));
  }
}

int InsertRecentFonts(TStrings* Items, const TStringList& Families, const String& Key) {
  int last = -1;
  TRegistry reg;
  if (!reg.OpenKey(Key, true)) return last;
  // Each insertion goes to row 0, so reading from the oldest slot to the newest leaves Font0 on
  // top. Skipped slots leave no gap: with only Font0 and Font2 usable, they become rows 0 and 1
  // and the result is 1.
  for (int n = RecentFontCount - 1; n >= 0; --n) {
    const String face = reg.ValueExists(FontValue(n)) ? reg.ReadString(FontValue(n)) : String();
    if (!face.empty() && Families.IndexOf(face) >= 0) {
      const Integer type = reg.ValueExists(TypeValue(n)) ? reg.ReadInteger(TypeValue(n)) : 0;
      Items->InsertObject(0, face, TypeObject(type));
      ++last;
    } else {
      // A face no longer installed, or none: the slot is emptied.
      reg.WriteString(FontValue(n), "");
      reg.WriteInteger(TypeValue(n), 0);
    }
  }
  reg.CloseKey();
  return last;
}

int PromoteRecentFont(TStrings* Items, int Index, int Last) {
  // Name and type are taken before any row moves, because Index no longer fits after an insertion
  // or deletion.
  const String name = Items->Strings(Index);
  TObject* type = Items->Objects(Index);
  // Picking a recent face from its family row still finds the recent row, which lies above it.
  const int first = Items->IndexOf(name);  // the first row of that face: a recent one, if it is
  Items->BeginUpdate();
  if (first > Last) {
    Items->InsertObject(0, name, type);
    // With Last at 4, the insertion pushes the oldest recent font to row 5, which is deleted, and
    // Last stays 4. The face's family row remains in the list.
    if (Last >= RecentFontCount - 1) Items->Delete(RecentFontCount);
    else ++Last;
  } else {
    Items->Delete(first);
    Items->InsertObject(0, name, type);
  }
  Items->EndUpdate();
  return Last;
}

void WriteRecentFonts(const TStrings* Items, int Last, const String& Key) {
  TRegistry reg;
  if (!reg.OpenKey(Key, true)) return;
  for (int n = 0; n < RecentFontCount; ++n) {
    // Slots past Last are overwritten too, so no older entry survives; a Last of -1 empties all
    // five.
    const bool recent = n <= Last && n < Items->Count();
    reg.WriteString(FontValue(n), recent ? Items->Strings(n) : String());
    reg.WriteInteger(TypeValue(n), recent ? TypeOf(Items, n) : 0);
  }
  reg.CloseKey();
}
