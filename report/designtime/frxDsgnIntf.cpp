/*
 * Keeps the designer's registries of palette objects, component editors, property editors, export
 * filters and wizards, and answers look-ups in them. Registration appends to a vector, and the
 * editor look-ups scan that vector, so the order of registration decides which of several matching
 * entries wins. A component's editor is made afresh for each call that opens it, builds its menu
 * or runs a menu item, and is destroyed when the call returns. The property editor look-up gives
 * an index into its registry instead. Part of the palette is registered during static
 * initialisation.
 */
#include "report/designtime/frxDsgnIntf.h"
#include "report/model/frxDCtrl.h"
#include "report/model/frxDMPClass.h"

#include "core/Lists.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/TypInfo.h"
#include "gui/Menus.h"
#include "gui/Pictures.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxComponent.h"
#include "report/designtime/frxPropertyEditors.h"

#include <algorithm>
#include <cassert>

namespace {

// The size is cast to int so that a negative index is compared as negative instead of wrapping to
// a huge unsigned value. The access below the check relies on ListIndexError not returning.
template <class T> const T& At(const std::vector<T>& Items, int Index) {
  if (Index < 0 || Index >= int(Items.size())) ListIndexError(Index);
  return Items[std::size_t(Index)];
}

// Whether Cls is Ancestor or descends from it.
bool IsSameOrDescendant(TClass Cls, TClass Ancestor) { return Cls && Ancestor && Cls->InheritsFrom(Ancestor); }

}  // namespace

// ---------------------------------------------------------------- palette objects

const TfrxObjectItem& TfrxObjectCollection::ItemAt(int Index) const { return At(FItems, Index); }
TfrxObjectItem& TfrxObjectCollection::ItemAt(int Index) {
  return const_cast<TfrxObjectItem&>(std::as_const(*this).ItemAt(Index));
}

// Class and variant flags together are the key: one class with flags 0 and 1 gives two entries,
// while a repeated pair is dropped together with its bitmap, hint and category, so the first
// registration stands.
void TfrxObjectCollection::RegisterPaletteObject(TClass ObjectClass, TBitmap* Bitmap, const String& HintKey,
                                                 const String& Category, int VariantFlags, int ImageIndex) {
  for (const TfrxObjectItem& item : FItems)
    if (item.ObjectClass == ObjectClass && item.VariantFlags == VariantFlags) return;
  RegisterClass(ObjectClass);
  if (Bitmap) Bitmap->Dormant();
  FItems.push_back({ObjectClass, Bitmap, ImageIndex, HintKey, Category, VariantFlags});
}

// A group is an entry whose ObjectClass is null. No duplicate check is made, so registering the
// same group twice lists it twice.
void TfrxObjectCollection::RegisterPaletteGroup(const String& Category, TBitmap* Bitmap, const String& HintKey,
                                                int ImageIndex) {
  if (Bitmap) Bitmap->Dormant();
  FItems.push_back({nullptr, Bitmap, ImageIndex, HintKey, Category, 0});
}

// ---------------------------------------------------------------- component editors

TMenuItem* TfrxComponentEditor::AppendMenuItem(const String& Caption, int Tag, bool Checked) {
  // Needs an editor made with a menu. OpenComponentEditor and RunComponentMenuItem make theirs
  // with a null one, so items are to be appended from BuildMenu only.
  assert(FMenu);
  auto* item = new TMenuItem(FMenu);
  item->SetCaption(Caption);
  item->SetTag(Tag);
  item->SetChecked(Checked);
  FMenu->Items()->Add(item);
  return item;
}

// True only when an editor was found, has its own editor and OpenEditor reported success; the
// designer is flagged as modified in that case alone. Designer may be null.
bool OpenComponentEditor(TfrxCustomDesigner* Designer, TfrxComponent* Component) {
  std::unique_ptr<TfrxComponentEditor> editor = ComponentEditorRegistry().EditorFor(Component, Designer, nullptr);
  if (!editor || !editor->HasOwnEditor() || !editor->OpenEditor()) return false;
  if (Designer) Designer->FlagModified(true);
  return true;
}

// The result tells whether the component has an editor to open, not whether items were added: a
// menu can be filled and false returned. The editor is gone on return, so items must not point to
// it; a chosen item is carried out through its tag by RunComponentMenuItem.
bool BuildComponentMenu(TfrxCustomDesigner* Designer, TfrxComponent* Component, TMenu* Menu) {
  std::unique_ptr<TfrxComponentEditor> editor = ComponentEditorRegistry().EditorFor(Component, Designer, Menu);
  if (!editor) return false;
  bool hasEditor = editor->HasOwnEditor();
  editor->BuildMenu();
  return hasEditor;
}

bool RunComponentMenuItem(TfrxCustomDesigner* Designer, TfrxComponent* Component, int Tag, bool Checked) {
  std::unique_ptr<TfrxComponentEditor> editor = ComponentEditorRegistry().EditorFor(Component, Designer, nullptr);
  if (!editor || !editor->RunMenuItem(Tag, Checked)) return false;
  if (Designer) Designer->FlagModified(true);
  return true;
}

const TfrxComponentEditorItem& TfrxComponentEditorCollection::ItemAt(int Index) const { return At(FItems, Index); }

void TfrxComponentEditorCollection::RegisterEditorClass(TClass ObjectClass, TfrxComponentEditorClass EditorClass) {
  FItems.push_back({ObjectClass, EditorClass});
}

std::unique_ptr<TfrxComponentEditor> TfrxComponentEditorCollection::EditorFor(TfrxComponent* Component,
                                                                              TfrxCustomDesigner* Designer,
                                                                              TMenu* Menu) const {
  if (!Component) return nullptr;
  TClass cls = Component->ClassType();
  const TfrxComponentEditorItem* chosen = nullptr;
  // The exact class wins at once; otherwise the ancestor registered last, not the nearest.
  for (const TfrxComponentEditorItem& item : FItems) {
    // With two entries for the exact class the first one wins, the reverse of the rule for
    // ancestors.
    if (item.ObjectClass == cls) {
      chosen = &item;
      break;
    }
    // For a class C derived from B, itself derived from A, registering A and then B picks B's
    // editor; registering B and then A picks A's, although B is nearer.
    if (IsSameOrDescendant(cls, item.ObjectClass)) chosen = &item;
  }
  // An entry with a null EditorClass can still be the chosen one, and then the component has no
  // editor, even if an ancestor's entry offers one.
  if (!chosen || !chosen->EditorClass) return nullptr;
  return std::unique_ptr<TfrxComponentEditor>(chosen->EditorClass(Component, Designer, Menu));
}

// ---------------------------------------------------------------- property editors

const TfrxPropertyEditorItem& TfrxPropertyEditorCollection::ItemAt(int Index) const { return At(FItems, Index); }

void TfrxPropertyEditorCollection::RegisterPropertyEditor(const String& PropertyType, TClass OwnerClass,
                                                          const String& PropertyName, TClass EditorClass) {
  FItems.push_back({PropertyType, OwnerClass, PropertyName, EditorClass});
}

// The entry has no type, class or name, so the scan in EditorIndexFor passes over it and it is
// reached only through FEventEditorIndex. A later call moves that index to the newer entry.
void TfrxPropertyEditorCollection::RegisterEventEditor(TClass EditorClass) {
  FItems.push_back({String(), nullptr, String(), EditorClass});
  FEventEditorIndex = Count() - 1;
}

namespace {

// "TfrxNotifyEvent" and the like: a report event type, its name ending at its first "event".
bool IsEventType(const String& TypeName) {
  // "TfrxNotifyEvent" has 15 characters and "event" at 10, and 10 + 5 = 15, so it passes.
  // "TfrxEventList" has 13 with "event" at 4, and 4 + 5 = 9, so it fails.
  String lower = LowerCase(TypeName);
  if (lower.rfind("tfrx", 0) != 0) return false;
  std::size_t at = lower.find("event");
  return at != String::npos && at + 5 == lower.size();
}

}  // namespace

// Event types are settled before the scan, so no entry for a class or name, hidden ones included,
// affects them. Otherwise the result is -1 when nothing matches, and an index may also lead to an
// entry whose EditorClass is null, which is how HideProperties marks a property.
int TfrxPropertyEditorCollection::EditorIndexFor(const String& PropertyType, const TObject* Object,
                                                 const String& PropertyName) const {
  if (IsEventType(PropertyType)) return FEventEditorIndex;
  TClass cls = Object ? Object->ClassType() : nullptr;
  int result = -1;
  // Runs from the newest entry to the oldest. With type-only entries for one type at 1 and 11,
  // result becomes 11 and then 1, and 1 is returned; a matching named entry at 5 returns 5 before
  // 1 is reached.
  for (int i = Count() - 1; i >= 0; --i) {
    const TfrxPropertyEditorItem& item = FItems[std::size_t(i)];
    if (!item.OwnerClass) {
      if (item.PropertyType.empty() || item.PropertyType != PropertyType) continue;
      // Type-only entries are remembered, so the first registered wins; a named one ends it.
      if (item.PropertyName.empty()) {
        result = i;
      } else if (SameText(item.PropertyName, PropertyName)) {
        // Without a class, both the type and the name have to match. The branch below, for entries
        // with a class, does not compare the type at all, and with a null Object it never matches.
        return i;
      }
    } else if (IsSameOrDescendant(cls, item.OwnerClass) && !item.PropertyName.empty() &&
               SameText(item.PropertyName, PropertyName)) {
      return i;
    }
  }
  return result;
}

// Names is split at semicolons without trimming, so "Left;Top" adds two entries and a space after
// the semicolon would become part of the name. Empty names add entries that match nothing. A null
// OwnerClass hides nothing, since the entries have no type either. An entry registered later for
// the same class and name takes precedence over the hiding one.
void HideProperties(TClass OwnerClass, const String& Names) {
  String rest = Names;
  while (!rest.empty()) {
    std::size_t sep = rest.find(';');
    String name = rest.substr(0, sep);
    PropertyEditorRegistry().RegisterPropertyEditor(String(), OwnerClass, name, nullptr);
    if (sep == String::npos) break;
    rest = rest.substr(sep + 1);
  }
}

// ---------------------------------------------------------------- export filters and wizards

const TfrxExportFilterItem& TfrxExportFilterCollection::ItemAt(int Index) const { return At(FItems, Index); }

void TfrxExportFilterCollection::RegisterExportFilter(TfrxCustomExportFilter* Filter) {
  FItems.push_back({Filter});
}

// Filters are compared by pointer. RegisterExportFilter does not check for duplicates, so this
// removes every entry of the filter; one that is not listed is ignored.
void TfrxExportFilterCollection::UnregisterExportFilter(TfrxCustomExportFilter* Filter) {
  std::erase_if(FItems, [&](const TfrxExportFilterItem& i) { return i.Filter == Filter; });
}

const TfrxWizardItem& TfrxWizardCollection::ItemAt(int Index) const { return At(FItems, Index); }
TfrxWizardItem& TfrxWizardCollection::ItemAt(int Index) {
  return const_cast<TfrxWizardItem&>(std::as_const(*this).ItemAt(Index));
}

// A class already listed keeps its first bitmap and tool bar setting; to change them, unregister
// the class first.
void TfrxWizardCollection::RegisterWizardClass(TClass WizardClass, TBitmap* Bitmap, bool OnToolBar) {
  for (const TfrxWizardItem& item : FItems)
    if (item.WizardClass == WizardClass) return;
  if (Bitmap) Bitmap->Dormant();
  FItems.push_back({WizardClass, Bitmap, -1, OnToolBar});
}

void TfrxWizardCollection::UnregisterWizardClass(TClass WizardClass) {
  std::erase_if(FItems, [&](const TfrxWizardItem& i) { return i.WizardClass == WizardClass; });
}

// ---------------------------------------------------------------- the process-wide registries

// Made on first use, so registrations from any start-up code find them.
TfrxObjectCollection& ObjectRegistry() {
  static TfrxObjectCollection registry;
  return registry;
}
TfrxComponentEditorCollection& ComponentEditorRegistry() {
  static TfrxComponentEditorCollection registry;
  return registry;
}
namespace {

// The library's own editors, registered as the registry is made.
void RegisterLibraryPropertyEditors(TfrxPropertyEditorCollection& R) {
  // These come first in the registry. As the first type-only entry wins, a later one for "TColor"
  // does not replace the editor given here, whereas one naming a class and property does.
  R.RegisterPropertyEditor("TComponentName", nullptr, "Name", TfrxNameProperty::StaticClass());
  R.RegisterPropertyEditor("TColor", nullptr, "", TfrxColorProperty::StaticClass());
  R.RegisterPropertyEditor("TFont", nullptr, "", TfrxFontProperty::StaticClass());
  R.RegisterPropertyEditor("String", TFont::StaticClass(), "Name", TfrxFontNameProperty::StaticClass());
  R.RegisterPropertyEditor("Integer", TFont::StaticClass(), "Charset", TfrxFontCharsetProperty::StaticClass());
  R.RegisterPropertyEditor("TModalResult", nullptr, "", TfrxModalResultProperty::StaticClass());
  R.RegisterPropertyEditor("TShortCut", nullptr, "", TfrxShortCutProperty::StaticClass());
  R.RegisterPropertyEditor("TCursor", nullptr, "", TfrxCursorProperty::StaticClass());
  R.RegisterPropertyEditor("TDateTime", nullptr, "", TfrxDateTimeProperty::StaticClass());
  R.RegisterPropertyEditor("TDate", nullptr, "", TfrxDateProperty::StaticClass());
  R.RegisterPropertyEditor("TTime", nullptr, "", TfrxTimeProperty::StaticClass());
}

}  // namespace

TfrxPropertyEditorCollection& PropertyEditorRegistry() {
  // The entries are added to a local collection passed as a parameter. Calling
  // PropertyEditorRegistry() from inside this initialiser would re-enter the static's own
  // construction, which is undefined behaviour.
  static TfrxPropertyEditorCollection registry = [] {
    TfrxPropertyEditorCollection r;
    RegisterLibraryPropertyEditors(r);
    return r;
  }();
  return registry;
}
TfrxExportFilterCollection& ExportFilterRegistry() {
  static TfrxExportFilterCollection registry;
  return registry;
}
TfrxWizardCollection& WizardRegistry() {
  static TfrxWizardCollection registry;
  return registry;
}

// ---------------------------------------------------------------- the library's own objects

namespace {

// The palette offers the dialog controls on dialog pages and the dot-matrix objects on
// dot-matrix pages, each with its picture of the object strip; the designer adds the others.
const bool kLibraryObjectsRegistered = [] {
  const TClass controls[] = {TfrxLabelControl::StaticClass(),  TfrxEditControl::StaticClass(),
                             TfrxMemoControl::StaticClass(),   TfrxButtonControl::StaticClass(),
                             TfrxCheckBoxControl::StaticClass(), TfrxComboBoxControl::StaticClass()};
  int picture = 12;  // the strip's pictures of the six, in this order
  // The label control gets picture 12 and the combo box control 17, so a class inserted in the
  // middle of the array shifts the pictures of those after it.
  for (TClass c : controls) ObjectRegistry().RegisterPaletteObject(c, nullptr, "", "", 0, picture++);
  ObjectRegistry().RegisterPaletteObject(TfrxDMPMemoView::StaticClass(), nullptr, "", "", 0, 2);
  ObjectRegistry().RegisterPaletteObject(TfrxDMPLineView::StaticClass(), nullptr, "", "", 0, 5);
  ObjectRegistry().RegisterPaletteObject(TfrxDMPCommand::StaticClass(), nullptr, "", "", 0, 53);
  return true;
}();

}  // namespace
