/*
 * Connects report objects and their properties to the designer's editors, menus and value texts.
 * Component editors open a dialog or build a context menu from tables of entries, and a chosen
 * entry comes back as a tag that is looked up in the same tables. Property editors convert between
 * stored values and the text shown, using the designer's current units. RegisterDesignerEditors
 * ties it together: it merges the texts, then fills the palette, both editor registries and the
 * list of hidden properties, once, as the library loads.
 */
#include "report/designer/inspector/frxDesgnEditors.h"

#include "core/ClassBuilder.h"
#include "core/FloatFormat.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Menus.h"
#include "gui/Pictures.h"
#include "report/designer/code/frxCodeUtils.h"
#include "report/designer/dialogs/frxEditDataBand.h"
#include "report/designer/dialogs/frxEditFrame.h"
#include "report/designer/dialogs/frxEditGroup.h"
#include "report/designer/dialogs/frxEditPage.h"
#include "report/designer/dialogs/frxEditPicture.h"
#include "report/designer/base/frxrcDesgnEditors.h"
#include "report/model/frxBands.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxDMPClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/model/frxShapes.h"
#include "report/common/frxUtils.h"

#include <cmath>

// These classes publish no members of their own; the registrations below pass their StaticClass()
// to the property editor registry.
KELM_PUBLISH(TfrxLocSizeXProperty) {}
KELM_PUBLISH(TfrxLocSizeYProperty) {}
KELM_PUBLISH(TfrxPaperXProperty) {}
KELM_PUBLISH(TfrxPaperYProperty) {}
KELM_PUBLISH(TfrxFrameProperty) {}
KELM_PUBLISH(TfrxDataSetProperty) {}
KELM_PUBLISH(TfrxDataFieldProperty) {}

// Supplies the ruler units of a designer. While it is null, UnitsOf answers centimetres.
TfrxRulerUnits (*DesignerUnitsHook)(TfrxCustomDesigner* Designer) = nullptr;

namespace {

TfrxRulerUnits UnitsOf(TfrxCustomDesigner* Designer) {
  return DesignerUnitsHook && Designer ? DesignerUnitsHook(Designer) : ruCM;
}

// Only the front of the selection is looked at. If it is not a TfrxComponent, the fallback is
// returned even when later selected objects would qualify.
TfrxComponent* FirstSelected(TfrxCustomDesigner* Designer, TfrxComponent* Fallback) {
  if (Designer && !Designer->SelectedObjects().empty())
    if (auto* c = dynamic_cast<TfrxComponent*>(Designer->SelectedObjects().front())) return c;
  return Fallback;
}

// C is dereferenced unchecked, so callers must pass a component.
bool Restricted(const TfrxComponent* C) { return C->Restrictions().Contains(rfDontModify); }

}  // namespace

// ---------------------------------------------------------------- pages

bool TfrxPageEditor::OpenEditor() {
  auto* page = dynamic_cast<TfrxReportPage*>(Component());
  if (!page) return false;
  // A page that belongs to a subreport is not opened for page settings. A page without a parent
  // report skips this search.
  if (TfrxReport* report = page->FindParentReport())
    for (TfrxComponent* c : report->AllObjects())
      if (auto* sub = dynamic_cast<TfrxSubreport*>(c); sub && sub->Page() == page) return false;
  return EditPage(Designer(), page, UnitsOf(Designer()));
}

// ---------------------------------------------------------------- lines, pictures, subreports

namespace {

// Tags are given explicitly rather than by position, so mvStretch keeps tag 1 whether or not the
// diagonal entry precedes it. StretchMode is not a Boolean, hence the pair of values in its entry.
std::vector<TfrxMenuEntry> LineEntries(const TObject* Object) {
  std::vector<TfrxMenuEntry> entries;
  if (dynamic_cast<const TfrxLineView*>(Object)) entries.push_back({"lvDiagonal", 0, "Diagonal"});
  entries.push_back({"mvStretch", 1, "StretchMode", smMaxHeight, smDontStretch});
  return entries;
}

// The last entry is a separator: it has no property, and its tag of -1 keeps it apart from the
// real commands.
const std::vector<TfrxMenuEntry> kPictureEntries = {
    {"pvAutoSize", 0, "AutoSize"},       {"mvStretch", 1, "Stretched"}, {"pvCenter", 2, "Center"},
    {"pvAspect", 3, "KeepAspectRatio"},  {"-", -1, nullptr},
};

// The view command, then the entry on every selected object of the class that is not restricted.
template <class T>
bool RunOnSelected(TfrxViewEditor* Editor, const std::vector<TfrxMenuEntry>& Entries, int Tag, bool Checked,
                   bool ViewChanged) {
  const TfrxMenuEntry* entry = EntryOfTag(Entries, Tag);
  if (!entry) return ViewChanged;
  // Starts from the outcome of the view command, so a change made there is still reported when
  // every selected object is skipped here.
  bool changed = ViewChanged;
  for (TObject* o : SelectionOf(Editor))
    if (dynamic_cast<T*>(o) && !IsRestricted(o)) {
      ApplyMenuEntry(o, *entry, Checked);
      changed = true;
    }
  return changed;
}

}  // namespace

void TfrxLineEditor::BuildMenu() {
  // The line's own entries go in ahead of those the base view editor adds.
  AppendMenuEntries(this, Component(), LineEntries(Component()));
  TfrxViewEditor::BuildMenu();
}

bool TfrxLineEditor::RunMenuItem(int Tag, bool Checked) {
  // The base class sees every tag first. A tag that is not in the line's table then simply returns
  // the base result.
  bool view = TfrxViewEditor::RunMenuItem(Tag, Checked);
  return RunOnSelected<TfrxCustomLineView>(this, LineEntries(Component()), Tag, Checked, view);
}

bool TfrxPictureEditor::OpenEditor() {
  auto* view = dynamic_cast<TfrxPictureView*>(Component());
  // For a component that is not a picture view the dialog never opens and the result is false.
  return view && EditPicture(Designer(), view->Picture());
}

void TfrxPictureEditor::BuildMenu() {
  AppendMenuEntries(this, Component(), kPictureEntries);
  TfrxViewEditor::BuildMenu();
}

bool TfrxPictureEditor::RunMenuItem(int Tag, bool Checked) {
  bool view = TfrxViewEditor::RunMenuItem(Tag, Checked);
  return RunOnSelected<TfrxPictureView>(this, kPictureEntries, Tag, Checked, view);
}

namespace {
const std::vector<TfrxMenuEntry> kSubreportEntries = {{"srParent", 0, "PrintOnParent"}};
}

bool TfrxSubreportEditor::OpenEditor() {
  auto* sub = dynamic_cast<TfrxSubreport*>(Component());
  // Opening a subreport means switching the designer to its page. That changes no property, so the
  // result is false even when the switch happens.
  if (sub && sub->Page() && Designer()) Designer()->ChangePage(sub->Page());
  return false;
}

// Unlike the line and picture editors, this one does not call the base view menu, so the subreport
// entry is the only one it adds. RunMenuItem likewise acts on the edited component alone, not on
// the whole selection.
void TfrxSubreportEditor::BuildMenu() { AppendMenuEntries(this, Component(), kSubreportEntries); }

bool TfrxSubreportEditor::RunMenuItem(int Tag, bool Checked) {
  const TfrxMenuEntry* entry = EntryOfTag(kSubreportEntries, Tag);
  if (!entry || IsRestricted(Component())) return false;
  ApplyMenuEntry(Component(), *entry, Checked);
  return true;
}

// ---------------------------------------------------------------- bands

bool TfrxBandEditor::SingleSelection() const {
  // Without a designer there is no selection to consult, which counts as single; so does an empty
  // selection.
  return !Designer() || Designer()->SelectedObjects().size() <= 1;
}

// Builds the entries that suit the band's kind and direction. A horizontal band of kind 2 gets
// tags 10 and 13, one of kind 3 gets 10, 12 and 13, and one of kind 5 gets 10 to 13. A vertical
// band loses 10, 11 and 12 whatever its kind, so a vertical one of kind 5 keeps only 13.
std::vector<TfrxMenuEntry> TfrxBandEditor::BandEntries() const {
  auto* band = dynamic_cast<TfrxBand*>(Component());
  if (!band) return {};
  const int kind = band->KindIndex();
  auto isKind = [kind](std::initializer_list<int> kinds) {
    for (int k : kinds)
      if (k == kind) return true;
    return false;
  };
  std::vector<TfrxMenuEntry> entries;
  if (!band->Vertical()) {
    entries.push_back({"mvStretch", 10, "Stretched"});
    if (!isKind({2, 3, 15, 16})) entries.push_back({"bvSplit", 11, "AllowSplit"});
    if (!isKind({2, 15})) entries.push_back({"bvKeepChild", 12, "KeepChild"});
  }
  entries.push_back({"bvPrintChild", 13, "PrintChildIfInvisible"});
  if (!isKind({2, 3, 5, 13, 15, 16})) entries.push_back({"bvStartPage", 14, "StartNewPage"});
  return entries;
}

void TfrxBandEditor::BuildMenu() {
  // With several objects selected the menu gets no band entries at all.
  if (!SingleSelection()) return;
  std::vector<TfrxMenuEntry> entries = BandEntries();
  for (const TfrxMenuEntry& e : OwnEntries()) entries.push_back(e);
  AppendMenuEntries(this, Component(), entries);
}

bool TfrxBandEditor::ApplyEntry(const std::vector<TfrxMenuEntry>& Entries, int Tag, bool Checked) {
  // The target is the first selected component, which need not be the one this editor was created
  // for.
  TfrxComponent* target = FirstSelected(Designer(), Component());
  if (Restricted(target)) return false;
  // The property is looked up on the target before writing, because the entry table may describe a
  // different component. A property the target lacks leaves it unchanged and returns false.
  for (const TfrxMenuEntry& e : Entries)
    if (e.Tag == Tag && GetPropInfo(target, e.Property)) {
      SetOrdProp(target, e.Property, Checked ? 1 : 0);
      return true;
    }
  return false;
}

// The entry lists are built afresh for each command, so a tag the band's kind or direction rules
// out finds no entry and does nothing.
bool TfrxBandEditor::RunMenuItem(int Tag, bool Checked) {
  // Band tags (10-14) and the kind's own (0-4) never overlap.
  if (Tag >= 10) return ApplyEntry(BandEntries(), Tag, Checked);
  return ApplyEntry(OwnEntries(), Tag, Checked);
}

std::vector<TfrxMenuEntry> TfrxDataBandEditor::OwnEntries() const {
  std::vector<TfrxMenuEntry> entries = {{"bvPrintIfEmpty", 0, "PrintIfDetailEmpty"},
                                        {"bvFooterAfterEach", 1, "FooterAfterEach"}};
  auto* band = dynamic_cast<TfrxBand*>(Component());
  // A vertical data band keeps only tags 0 and 1. A horizontal one also gets 2 to 4, where the
  // bvKeepDetail text stands for the KeepTogether property.
  if (band && !band->Vertical()) {
    entries.push_back({"bvKeepDetail", 2, "KeepTogether"});
    entries.push_back({"bvKeepFooter", 3, "KeepFooter"});
    entries.push_back({"bvKeepHeader", 4, "KeepHeader"});
  }
  return entries;
}

bool TfrxDataBandEditor::OpenEditor() {
  TfrxDataBandEditorForm form(Designer());
  form.InitForm();
  // The band must be set before ShowModal, since the form has no other source for it here. The
  // static_cast relies on this editor being registered for TfrxDataBand.
  form.DataBand = static_cast<TfrxDataBand*>(Component());
  return form.ShowModal() == mrOk;
}

bool TfrxGroupHeaderEditor::OpenEditor() {
  TfrxGroupEditorForm form(Designer());
  form.InitForm();
  // The same order as for the data band: the header is handed over before the form is shown, and
  // the cast relies on the registration for TfrxGroupHeader.
  form.GroupHeader = static_cast<TfrxGroupHeader*>(Component());
  return form.ShowModal() == mrOk;
}

namespace {
const std::vector<TfrxMenuEntry> kPageFooterEntries = {{"bvOnFirst", 0, "PrintOnFirstPage"},
                                                       {"bvOnLast", 1, "PrintOnLastPage"}};
}

void TfrxPageFooterEditor::BuildMenu() {
  // The general band entries are left out for a page footer. RunMenuItem matches this by searching
  // only the footer table, so tags 10 to 14 have no effect there.
  if (!SingleSelection()) return;
  AppendMenuEntries(this, Component(), kPageFooterEntries);
}

bool TfrxPageFooterEditor::RunMenuItem(int Tag, bool Checked) { return ApplyEntry(kPageFooterEntries, Tag, Checked); }

// ---------------------------------------------------------------- units

String UnitsValueText(Extended Value) {
  // 96 pixels in 9.6-pixel cells is 10 give or take the last bit: that counts as whole.
  const Extended whole = std::round(Value);
  // Whole values drop their decimals and others get exactly two: 3 shows as 3, while 12.5 gets two
  // decimals, the second a zero. The tolerance of 1e-9 only absorbs floating point noise, so 9.999
  // still takes the two-decimal way.
  if (std::fabs(Value - whole) < 1e-9) return FloatToStr(whole);
  return FloatToStrF(Value, ffFixed, 15, 2);
}

// Paper measures are stored in millimetres, the others in pixels at 96 to the inch. A paper width
// of 210 shows as 21 in centimetres, and a component width of 96 as 2.54. For ruChars, r is the
// size of a character cell in pixels and must not be zero.
Extended ShownFromStored(TfrxRulerUnits Units, Extended v, Extended r, bool Paper) {
  if (Paper) {
    switch (Units) {
      case ruCM: return v / 10;
      case ruInches: return v / 25.4;
      case ruPixels: return v * 96 / 25.4;
      case ruChars: return v * 96 / 25.4 / r;
    }
  }
  // A Paper call gets this far only with a unit outside the four cases, and then the value is
  // returned unconverted.
  switch (Units) {
    case ruCM: return v / 96 * 2.54;
    case ruInches: return v / 96;
    case ruPixels: return v;
    case ruChars: return v / r;
  }
  return v;
}

// The exact inverse of ShownFromStored, case by case, so the two must change together. 21
// centimetres of paper give 210 millimetres, and 2.54 centimetres elsewhere give 96 pixels.
Extended StoredFromShown(TfrxRulerUnits Units, Extended a, Extended r, bool Paper) {
  if (Paper) {
    switch (Units) {
      case ruCM: return a * 10;
      case ruInches: return a * 25.4;
      case ruPixels: return a * 25.4 / 96;
      case ruChars: return a * 25.4 / 96 * r;
    }
  }
  switch (Units) {
    case ruCM: return a * 96 / 2.54;
    case ruInches: return a * 96;
    case ruPixels: return a;
    case ruChars: return a * r;
  }
  return a;
}

// Units are asked for on each call, so the text follows a change of the designer's units while the
// stored value stays the same.
String TfrxLocSizeXProperty::ValueText() const {
  return UnitsValueText(ShownFromStored(UnitsOf(Designer()), ReadFloat(), CharCell(), IsPaper()));
}

void TfrxLocSizeXProperty::ApplyValueText(const String& Value) {
  // The text is taken to be in the units the designer uses now. With centimetres, entering 2.54
  // for a component stores 96.
  WriteFloat(StoredFromShown(UnitsOf(Designer()), StrToFloatAnySep(Value), CharCell(), IsPaper()));
}

// ---------------------------------------------------------------- frames, data sets, fields

bool TfrxFrameProperty::RunEdit() {
  auto* frame = dynamic_cast<TfrxFrame*>(ReadObject());
  if (!frame) return false;
  // The dialog works on a local copy, so cancelling leaves every selected object's frame as it
  // was.
  TfrxFrame copy;
  copy.Assign(frame);
  if (!EditFrame(Designer(), &copy)) return false;
  // The whole edited frame is assigned to each instance, so settings that differed between the
  // objects become equal even if they were not touched in the dialog. PropInfos() runs parallel to
  // Instances().
  for (std::size_t i = 0; i < Instances().size(); ++i)
    if (auto* f = dynamic_cast<TfrxFrame*>(PropInfos()[i]->Access->GetObj(Instances()[i]))) f->Assign(&copy);
  return true;
}

// Makes a memo's text follow its data binding. With data set Orders and field City the text
// becomes [Orders."City"]. An object that is no memo, or a memo lacking the data set or the field,
// keeps its text.
void BindMemoToField(TObject* Object) {
  auto* memo = dynamic_cast<TfrxCustomMemoView*>(Object);
  if (!memo || !memo->DataSet() || memo->DataField().empty()) return;
  memo->SetText("[" + memo->DataSet()->UserName() + ".\"" + memo->DataField() + "\"]");
}

// Shows the report's alias for the data set. Without a data set, or without a parent report to ask
// for the alias, the not assigned text is shown.
String TfrxDataSetProperty::ValueText() const {
  auto* ds = dynamic_cast<TfrxDataSet*>(ReadObject());
  TfrxComponent* first = FirstReportComponent();
  TfrxReport* report = first ? first->FindParentReport() : nullptr;
  if (ds && report) return report->AliasOfDataSet(ds);
  return ReportResources()->TextOf("prNotAssigned");
}

void TfrxDataSetProperty::FillValueList() {
  TfrxPropertyEditor::FillValueList();
  TfrxComponent* first = FirstReportComponent();
  TfrxReport* report = first ? first->FindParentReport() : nullptr;
  if (!report) return;
  TStringList names;
  report->ListDataSets(&names);
  // An entry whose object is the edited instance itself is left out, so a data set is not offered
  // as its own source.
  for (int i = 0; i < names.Count(); ++i)
    if (names.Objects(i) != FirstInstance()) AddValue(names.Strings(i));
}

void TfrxDataSetProperty::ApplyValueText(const String& Value) {
  // An empty text clears the reference and needs no report.
  if (Value.empty()) {
    WriteObject(nullptr);
  } else {
    TfrxComponent* first = FirstReportComponent();
    TfrxReport* report = first ? first->FindParentReport() : nullptr;
    TfrxDataSet* ds = report ? report->GetDataset(Value) : nullptr;
    // A name the report does not know, or a missing report, must stop here. If the raise returned,
    // the next line would write null and clear the property.
    if (!ds) RaiseInvalidPropertyValue();
    WriteObject(ds);
  }
  // Runs after the write, since it reads the new data set back from the object. Only the first
  // instance has its text updated.
  BindMemoToField(FirstInstance());
}

void TfrxDataFieldProperty::FillValueList() {
  TfrxPropertyEditor::FillValueList();
  auto* view = dynamic_cast<TfrxView*>(FirstInstance());
  // Field names come from the view's current data set; without one, the list holds only what the
  // base class put there.
  if (view && view->DataSet()) view->DataSet()->GetFieldList(Values());
}

void TfrxDataFieldProperty::ApplyValueText(const String& Value) {
  WriteText(Value);
  // The field must be written first, because the memo's text is built from the stored DataField.
  BindMemoToField(FirstInstance());
}

// ---------------------------------------------------------------- registrations

void RegisterDesignerEditors() {
  // The static makes repeated calls harmless: a second run would add the same palette entries and
  // editors again.
  static const bool done = [] {
    // The texts go in first, as the palette entries below refer to keys from this block, such as
    // obCatDraw and obRect.
    MergeDesignerEditorsTexts();
    // Handler stubs are written from the templates in the text table.
    RegisterScriptTemplates();
    TfrxObjectCollection& palette = ObjectRegistry();
    palette.RegisterPaletteObject(TfrxMemoView::StaticClass(), nullptr, "", "", 0, 2);
    palette.RegisterPaletteObject(TfrxPictureView::StaticClass(), nullptr, "", "", 0, 3);
    palette.RegisterPaletteObject(TfrxSubreport::StaticClass(), nullptr, "", "", 0, 4);
    palette.RegisterPaletteObject(TfrxLineView::StaticClass(), nullptr, "", "", 0, 5);
    palette.RegisterPaletteObject(TfrxSysMemoView::StaticClass(), nullptr, "", "", 0, 32);
    // The group names Draw and Other are plain identifiers; the text shown comes from the obCat
    // keys. The shape entries below refer to the Draw group by that name, so the spelling must
    // match.
    palette.RegisterPaletteGroup("Draw", nullptr, "obCatDraw", 6);
    palette.RegisterPaletteGroup("Other", nullptr, "obCatOther", 21);
    // The line class is registered a second time, now inside the Draw group and with 1 instead of
    // 0 as the argument before the image number.
    palette.RegisterPaletteObject(TfrxLineView::StaticClass(), nullptr, "obDiagLine", "Draw", 1, 7);
    // The two arrays are parallel, and the index is passed on with each entry: obRect goes with 0
    // and image 8, obDiamond with 4 and image 31. Moving a name therefore also changes the number
    // its object is registered with.
    const char* shapes[] = {"obRect", "obRoundRect", "obEllipse", "obTrian", "obDiamond"};
    const int shapeImages[] = {8, 9, 10, 11, 31};
    for (int k = 0; k < 5; ++k)
      palette.RegisterPaletteObject(TfrxShapeView::StaticClass(), nullptr, shapes[k], "Draw", k, shapeImages[k]);

    TfrxComponentEditorCollection& editors = ComponentEditorRegistry();
    editors.RegisterEditorClass(TfrxReportPage::StaticClass(), ComponentEditorClassOf<TfrxPageEditor>());
    editors.RegisterEditorClass(TfrxView::StaticClass(), ComponentEditorClassOf<TfrxViewEditor>());
    editors.RegisterEditorClass(TfrxMemoView::StaticClass(), ComponentEditorClassOf<TfrxMemoEditor>());
    editors.RegisterEditorClass(TfrxSysMemoView::StaticClass(), ComponentEditorClassOf<TfrxSysMemoEditor>());
    editors.RegisterEditorClass(TfrxDMPMemoView::StaticClass(), ComponentEditorClassOf<TfrxMemoEditor>());
    editors.RegisterEditorClass(TfrxLineView::StaticClass(), ComponentEditorClassOf<TfrxLineEditor>());
    editors.RegisterEditorClass(TfrxDMPLineView::StaticClass(), ComponentEditorClassOf<TfrxLineEditor>());
    editors.RegisterEditorClass(TfrxPictureView::StaticClass(), ComponentEditorClassOf<TfrxPictureEditor>());
    // The general band editor covers bands without an editor of their own. The kinds that add
    // entries or a dialog are registered separately after it.
    editors.RegisterEditorClass(TfrxBand::StaticClass(), ComponentEditorClassOf<TfrxBandEditor>());
    editors.RegisterEditorClass(TfrxDataBand::StaticClass(), ComponentEditorClassOf<TfrxDataBandEditor>());
    editors.RegisterEditorClass(TfrxHeader::StaticClass(), ComponentEditorClassOf<TfrxHeaderEditor>());
    editors.RegisterEditorClass(TfrxPageHeader::StaticClass(), ComponentEditorClassOf<TfrxPageHeaderEditor>());
    editors.RegisterEditorClass(TfrxPageFooter::StaticClass(), ComponentEditorClassOf<TfrxPageFooterEditor>());
    editors.RegisterEditorClass(TfrxGroupHeader::StaticClass(), ComponentEditorClassOf<TfrxGroupHeaderEditor>());
    editors.RegisterEditorClass(TfrxDialogControl::StaticClass(), ComponentEditorClassOf<TfrxDialogControlEditor>());
    editors.RegisterEditorClass(TfrxSubreport::StaticClass(), ComponentEditorClassOf<TfrxSubreportEditor>());

    TfrxPropertyEditorCollection& props = PropertyEditorRegistry();
    TClass component = TfrxComponent::StaticClass(), page = TfrxReportPage::StaticClass();
    // Horizontal measures use the X editor and vertical ones the Y editor. The page's size and
    // margins take the paper variants instead, because they are stored in millimetres and not in
    // pixels.
    props.RegisterPropertyEditor("Extended", component, "Left", TfrxLocSizeXProperty::StaticClass());
    props.RegisterPropertyEditor("Extended", component, "Top", TfrxLocSizeYProperty::StaticClass());
    props.RegisterPropertyEditor("Extended", component, "Width", TfrxLocSizeXProperty::StaticClass());
    props.RegisterPropertyEditor("Extended", component, "Height", TfrxLocSizeYProperty::StaticClass());
    props.RegisterPropertyEditor("Extended", page, "PaperWidth", TfrxPaperXProperty::StaticClass());
    props.RegisterPropertyEditor("Extended", page, "PaperHeight", TfrxPaperYProperty::StaticClass());
    props.RegisterPropertyEditor("Extended", page, "LeftMargin", TfrxPaperXProperty::StaticClass());
    props.RegisterPropertyEditor("Extended", page, "RightMargin", TfrxPaperXProperty::StaticClass());
    props.RegisterPropertyEditor("Extended", page, "TopMargin", TfrxPaperYProperty::StaticClass());
    props.RegisterPropertyEditor("Extended", page, "BottomMargin", TfrxPaperYProperty::StaticClass());
    props.RegisterEventEditor(TfrxEventProperty::StaticClass());
    // A null class with an empty property name ties the editor to the type alone, so it serves
    // that type on whichever object has it.
    props.RegisterPropertyEditor("Boolean", nullptr, "", TfrxBooleanProperty::StaticClass());
    props.RegisterPropertyEditor("TfrxFrame", nullptr, "", TfrxFrameProperty::StaticClass());
    props.RegisterPropertyEditor("TPicture", nullptr, "", TfrxPictureProperty::StaticClass());
    props.RegisterPropertyEditor("TBitmap", nullptr, "", TfrxBitmapProperty::StaticClass());
    props.RegisterPropertyEditor("TfrxDataSet", nullptr, "", TfrxDataSetProperty::StaticClass());
    // DataField is an ordinary String, so it is registered by class and name; registering the type
    // alone would offer field names for unrelated texts.
    props.RegisterPropertyEditor("String", TfrxView::StaticClass(), "DataField", TfrxDataFieldProperty::StaticClass());
    props.RegisterPropertyEditor("TStrings", nullptr, "", TfrxStringsProperty::StaticClass());
    props.RegisterPropertyEditor("TWideStrings", TfrxCustomMemoView::StaticClass(), "Memo",
                                 TfrxMemoProperty::StaticClass());
    props.RegisterPropertyEditor("TBrushStyle", nullptr, "", TfrxBrushProperty::StaticClass());
    props.RegisterPropertyEditor("TfrxFrameStyle", nullptr, "", TfrxFrameStyleProperty::StaticClass());
    props.RegisterPropertyEditor("String", TfrxMemoView::StaticClass(), "DisplayFormat",
                                 TfrxDisplayFormatProperty::StaticClass());
    // Column width and gap are horizontal pixel measures of the band, so they share the X editor
    // with Left and Width.
    props.RegisterPropertyEditor("Extended", TfrxDataBand::StaticClass(), "ColumnWidth",
                                 TfrxLocSizeXProperty::StaticClass());
    props.RegisterPropertyEditor("Extended", TfrxDataBand::StaticClass(), "ColumnGap",
                                 TfrxLocSizeXProperty::StaticClass());
    props.RegisterPropertyEditor("String", TfrxPrintOptions::StaticClass(), "Printer",
                                 TfrxPrinterProperty::StaticClass());

    // Each list is one string with semicolons between the property names. Where a list spans two
    // literals, the first must end in a semicolon, or two names would run together.
    HideProperties(TfrxReport::StaticClass(),
                   "DefaultLanguage;IniFile;Name;Preview;ScriptLanguage;ScriptText;Tag;Variables;DataSetName;"
                   "DotMatrixReport;OldStyleProgress;ShowProgress;StoreInDFM");
    HideProperties(TfrxEngineOptions::StaticClass(), "NewSilentMode;MaxMemSize;PrintIfEmpty;SilentMode;TempDir;UseFileCache");
    HideProperties(TfrxPreviewOptions::StaticClass(),
                   "AllowEdit;Buttons;DoubleBuffered;Maximized;MDIChild;Modal;ShowCaptions;Zoom;ZoomMode");
    HideProperties(TfrxReportOptions::StaticClass(), "CreateDate;LastChange;Compressed");
    HideProperties(TfrxReportOptions::StaticClass(), "Password");
    HideProperties(TfrxReportPage::StaticClass(),
                   "Bin;BinOtherPages;ColumnWidth;ColumnPositions;PaperSize;DataSetName;HGuides;VGuides");
    HideProperties(TfrxDMPPage::StaticClass(), "BackPicture;Color;Font;Frame");
    HideProperties(TfrxReportComponent::StaticClass(), "GroupIndex");
    HideProperties(TfrxView::StaticClass(), "DataSetName");
    HideProperties(TfrxBand::StaticClass(), "Vertical");
    HideProperties(TfrxDataBand::StaticClass(), "DataSetName");
    HideProperties(TFont::StaticClass(), "Height;Pitch");
    HideProperties(TfrxHighlight::StaticClass(), "Active");
    // The value itself has no use; returning it completes the static's initialization, which is
    // what blocks a second run.
    return true;
  }();
  (void)done;
}

namespace {
// The designer library registers its editors as it loads.
[[maybe_unused]] const bool kRegistered = (RegisterDesignerEditors(), true);
}  // namespace
