#include "app/ListRow.h"

#include "data/DB.h"

TListRowScope::TListRowScope(TDataSet* List) : FList(List) {
  if (FList && FList->Active() && !FList->IsEmpty()) FRow = FList->Bookmark();
}

TListRowScope::~TListRowScope() {
  if (!FList || FRow.empty() || !FList->Active() || FList->State() != dsBrowse) return;
  // Runs while a failure is on its way: a row that cannot be reached keeps the list where it is.
  try {
    if (FList->Bookmark() != FRow && FList->BookmarkValid(FRow)) FList->GotoBookmark(FRow);
  } catch (...) {
  }
}

void RequeryListOn(TDataSet* List, const char* KeyField, const String& Key) {
  // The list's controls take the new rows once, where they end, not at the close and the open.
  TControlsHold hold(List);
  List->Close();
  List->Open();
  if (!Key.empty() && List->Locate(KeyField, Key, {})) return;
  List->First();
}

String KeyToKeep(TDataSet* List, const char* KeyField, const String& Noted) {
  return List->Active() ? CurrentKeyOf(List, KeyField) : Noted;
}

String CurrentKeyOf(TDataSet* List, const char* KeyField) {
  return List->Active() && !List->IsEmpty() ? List->FieldByName(KeyField)->AsString() : String();
}
