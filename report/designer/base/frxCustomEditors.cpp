/*
 * Builds the context menus of visible objects and of text objects from tables of entries, and
 * carries a chosen command out on the selection. Showing and running read the same tables:
 * AppendMenuEntries adds an entry with its check mark, and the tag later leads EntryOfTag back to
 * it so that ApplyMenuEntry can write its property. The memo editor extends the view editor in
 * both directions, so the tags of the two tables have to stay distinct.
 */
#include "report/designer/base/frxCustomEditors.h"

#include "core/TypInfo.h"
#include "gui/Menus.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDMPClass.h"
#include "report/model/frxMemoView.h"
#include "report/common/frxRes.h"
#include "report/model/frxView.h"

bool (*EditDisplayFormatHook)(TComponent* Owner, TfrxFormat* Format) = nullptr;

void AppendMenuEntries(TfrxComponentEditor* Editor, TObject* Object, const std::vector<TfrxMenuEntry>& Entries) {
  for (const TfrxMenuEntry& e : Entries) {
    // Wrapped in a String so that the characters are compared, not the pointers.
    if (String(e.CaptionKey) == "-") {
      Editor->AppendMenuItem("-", e.Tag, false);
      continue;
    }
    bool checked = false;
    if (e.Property) {
      if (!GetPropInfo(Object, e.Property)) continue;
      // Entries can share a property: with ShiftMode at smWhenOverlapped, tag 51 shows checked and
      // tag 50 does not; at smDontShift neither does.
      checked = GetOrdProp(Object, e.Property) == e.On;
    }
    Editor->AppendMenuItem(ReportResources()->TextOf(e.CaptionKey), e.Tag, checked);
  }
}

// Entries without a property, such as tags 1 and 2, give nullptr; their commands need code of
// their own. The result points into Entries, so the vector has to outlive it.
const TfrxMenuEntry* EntryOfTag(const std::vector<TfrxMenuEntry>& Entries, int Tag) {
  for (const TfrxMenuEntry& e : Entries)
    if (e.Tag == Tag && e.Property) return &e;
  return nullptr;
}

void ApplyMenuEntry(TObject* Object, const TfrxMenuEntry& Entry, bool Checked) {
  if (GetPropInfo(Object, Entry.Property)) SetOrdProp(Object, Entry.Property, Checked ? Entry.On : Entry.Off);
}

// Returns a copy of the pointers, so a loop over it does not depend on the designer's own list
// staying unchanged.
std::vector<TObject*> SelectionOf(TfrxComponentEditor* Editor) {
  if (Editor->Designer()) {
    const auto& selected = Editor->Designer()->SelectedObjects();
    return std::vector<TObject*>(selected.begin(), selected.end());
  }
  return {Editor->Component()};
}

bool IsRestricted(const TObject* Object) {
  auto* c = dynamic_cast<const TfrxComponent*>(Object);
  return c && c->Restrictions().Contains(rfDontModify);
}

// ---------------------------------------------------------------- views

const std::vector<TfrxMenuEntry>& TfrxViewEditor::Entries() {
  static const std::vector<TfrxMenuEntry> entries = {
      {"mvShift", 50, "ShiftMode", smAlways, smDontShift},
      {"mvShiftOver", 51, "ShiftMode", smWhenOverlapped, smDontShift},
      {"mvVisible", 52, "Visible"},
      {"mvPrintable", 53, "Printable"},
  };
  return entries;
}

void TfrxViewEditor::BuildMenu() { AppendMenuEntries(this, Component(), Entries()); }

bool TfrxViewEditor::RunMenuItem(int Tag, bool Checked) {
  const TfrxMenuEntry* entry = EntryOfTag(Entries(), Tag);
  // Tags of the memo table end here with false, which lets the memo editor call this handler first
  // for any tag.
  if (!entry) return false;
  bool changed = false;
  for (TObject* o : SelectionOf(this))
    if (dynamic_cast<TfrxView*>(o) && !IsRestricted(o)) {
      ApplyMenuEntry(o, *entry, Checked);
      changed = true;
    }
  return changed;
}

// ---------------------------------------------------------------- text objects

namespace {

// Built anew for each call because the last option depends on the object's class.
std::vector<TfrxMenuEntry> MemoEntries(const TObject* Object) {
  std::vector<TfrxMenuEntry> entries = {
      {"mvFormat", 1, nullptr},           {"mvClear", 2, nullptr},
      {"-", -1, nullptr},                 {"mvAutoWidth", 3, "AutoWidth"},
      {"mvWWrap", 4, "WordWrap"},         {"mvSuppress", 5, "SuppressRepeated"},
      {"mvHideZ", 6, "HideZeros"},        {"mvExpr", 7, "AllowExpressions"},
  };
  // Dot-matrix text has no markup.
  if (!dynamic_cast<const TfrxDMPMemoView*>(Object)) entries.push_back({"mvHTML", 8, "AllowHTMLTags"});
  entries.push_back({"-", -1, nullptr});
  entries.push_back({"mvStretch", 40, "StretchMode", smActualHeight, smDontStretch});
  entries.push_back({"mvStretchToMax", 41, "StretchMode", smMaxHeight, smDontStretch});
  return entries;
}

}  // namespace

void TfrxCustomMemoEditor::BuildMenu() {
  AppendMenuEntries(this, Component(), MemoEntries(Component()));
  TfrxViewEditor::BuildMenu();
}

bool TfrxCustomMemoEditor::RunMenuItem(int Tag, bool Checked) {
  bool changed = TfrxViewEditor::RunMenuItem(Tag, Checked);
  auto* edited = dynamic_cast<TfrxCustomMemoView*>(Component());
  TfrxFormat chosen;
  if (Tag == 1) {
    if (!edited) return changed;
    // The dialog starts from the edited object's format; once confirmed, that one result goes to
    // each unrestricted memo selected.
    chosen.Assign(edited->DisplayFormat());
    if (!EditDisplayFormatHook || !EditDisplayFormatHook(Designer(), &chosen)) return changed;
  }
  const std::vector<TfrxMenuEntry> entries = MemoEntries(Component());
  // For tags 50 to 53 this is nullptr: the view handler has already written the property, and the
  // loop changes nothing more.
  const TfrxMenuEntry* entry = EntryOfTag(entries, Tag);
  for (TObject* o : SelectionOf(this)) {
    auto* memo = dynamic_cast<TfrxCustomMemoView*>(o);
    if (!memo || IsRestricted(o)) continue;
    if (Tag == 1) memo->SetDisplayFormat(&chosen);
    else if (Tag == 2) memo->Memo()->Clear();
    else if (entry) ApplyMenuEntry(o, *entry, Checked);
    changed = true;
  }
  return changed;
}
