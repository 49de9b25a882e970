// The object model: defaults, script properties and methods of every view, the designer's
// popup items, the factory and the registries.
#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_ClassShared_p.h"

#include "report_legacy/FR_Intrp.h"
#include "report_legacy/FR_Pars.h"
#include "report_legacy/FR_Utils.h"

#include "core/Coord.h"
#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "data/Fields.h"
#include "gui/Controls.h"
#include "gui/Forms.h"
#include "gui/GraphicsObjects.h"
#include "gui/Menus.h"
#include "gui/Pictures.h"

#include <cassert>
#include <cmath>

// Never freed: a report a host keeps until exit clears itself from it in its destructor.
TfrEngineState& frState() {
  static auto* state = new TfrEngineState;
  return *state;
}

// ================================================================ TfrObject

TfrObject::TfrObject() = default;
TfrObject::~TfrObject() = default;

// The base answers for objects without a script side: writes are dropped and reads give an empty
// Variant instead of an error. TfrView ends its own chains of names in the same way.
void TfrObject::SetScriptProp(const String&, const Variant&) {}
Variant TfrObject::GetScriptProp(const String&) { return Variant(); }
Variant TfrObject::CallScriptMethod(const String&, const Variant&, const Variant&, const Variant&) { return Variant(); }
void TfrObject::RegisterScriptProps() {}

void TfrObject::AddScriptProp(const String& Name, Word Kind, std::function<void()> EditorProc, TObject* EditorObject) {
  auto p = std::make_unique<TfrPropRec>();
  // Names are cut to 32 bytes, and FindScriptProp compares with the cut form, so a longer name
  // would not be found again.
  p->Name = Name.substr(0, 32);
  p->Kind = Kind;
  p->EditorProc = std::move(EditorProc);
  // EditorObject is kept as a plain pointer and not owned. The views pass themselves, and their
  // editor lambdas capture this, which holds because the record lives inside the same object.
  p->EditorObject = EditorObject;
  // Each record is allocated on its own, so a pointer from FindScriptProp stays valid while the
  // list grows. ClearScriptProps ends its life.
  FScriptProps.push_back(std::move(p));
}

void TfrObject::AddEnumScriptProp(const String& Name, const String& Names, const Variant& Values) {
  AddScriptProp(Name, frkind::Enumeration);
  // AddScriptProp appends, so the last record is the one just made; nothing may be added between
  // the two steps.
  TfrPropRec* p = FScriptProps.back().get();
  // EnumNames and EnumValues run in parallel: in "psSolid;psDash;psDot" with Range values, psDot
  // is the third name and has the value 2.
  p->EnumNames = SplitList(Names);
  p->EnumValues = Values;
}

// An empty list makes EnsureScriptProps register again. This is the way to refresh properties
// whose choices depend on the object's state, such as the child bands of a band.
void TfrObject::ClearScriptProps() { FScriptProps.clear(); }

namespace {

// Gives the values 0 to count - 1, for enumerations whose value equals the position of the name.
Variant Range(int count) {
  std::vector<Variant> v;
  for (int i = 0; i < count; ++i) v.emplace_back(i);
  return VarArrayOf(v);
}

// Null and empty count as false. Text is trimmed and matched in any case against TRUE and FALSE,
// and other text is read as a number, so "1" is true and "0" false. With numbers, any value but
// zero is true, including -1.
bool IsBoolTrue(const Variant& v) {
  if (VarIsNull(v) || VarIsEmpty(v)) return false;
  if (VarType(v) == varBoolean) return v.AsBoolean();
  if (VarIsStr(v)) {
    String s = UpperCase(Trim(v.AsString()));
    if (s == "TRUE") return true;
    if (s == "FALSE" || s.empty()) return false;
  }
  return v.AsDouble() != 0;
}

// The casts are needed because the operators work on int after promotion, and ~bit sets the bits
// above a Word.
void SetBit(Word& flags, Word bit, bool on) { flags = on ? Word(flags | bit) : Word(flags & ~bit); }


}  // namespace

// Name must already be in upper case. A false result means that the name is no font property and
// nothing was changed, so the caller goes on with its own names.
bool TfrObject::SetFontScriptProp(TFont* Font, const String& Name, const Variant& Value) {
  if (Name == "FONT.NAME") Font->SetName(VarToStr(Value));
  else if (Name == "FONT.SIZE") Font->SetSize(Value.AsInteger());
  else if (Name == "FONT.STYLE") StyleFromStream(Font, static_cast<Word>(Value.AsInteger()));
  else if (Name == "FONT.COLOR") Font->SetColor(Value.AsInteger());
  else return false;
  return true;
}

// On false Value is left as it was, and the caller must not return it as the answer.
bool TfrObject::GetFontScriptProp(TFont* Font, const String& Name, Variant& Value) {
  if (Name == "FONT.NAME") Value = Variant(Font->Name());
  else if (Name == "FONT.SIZE") Value = Variant(Font->Size());
  else if (Name == "FONT.STYLE") Value = Variant(int(StyleToStream(Font)));
  else if (Name == "FONT.COLOR") Value = Variant(Font->Color());
  else return false;
  return true;
}

// Method and ListName must come in upper case. The index methods take the list's name in p1 and
// use p2 and p3 as finished values, whereas ADD, DELETE and INDEXOF take p1 as expression source
// and evaluate it here. Handled is reported apart from the result because a handled call may also
// return an empty Variant.
Variant TfrObject::CallListMethod(TStrings* List, const String& Method, const Variant& p1, const Variant& p2,
                                  const Variant& p3, const String& ListName, bool& Handled) {
  Handled = true;
  const String arg1 = UpperCase(Trim(VarToStr(p1)));
  if (Method == "SETINDEXPROPERTY" && arg1 == ListName) {
    int i = p2.AsInteger();
    // An index outside the list is ignored and the list is not extended. With three lines, 0 to 2
    // can be replaced and 3 does nothing.
    if (i >= 0 && i < List->Count()) List->SetStrings(i, VarToStr(p3));
    return Variant();
  }
  if (Method == "GETINDEXPROPERTY" && arg1 == ListName) {
    int i = p2.AsInteger();
    // Reading outside the list gives an empty Variant, not an error.
    return i >= 0 && i < List->Count() ? Variant(List->Strings(i)) : Variant();
  }
  if (Method == ListName + ".ADD") {
    List->Add(VarToStr(GlobalParser()->Evaluate(VarToStr(p1))));
    return Variant();
  }
  if (Method == ListName + ".CLEAR") {
    List->Clear();
    return Variant();
  }
  if (Method == ListName + ".DELETE") {
    int i = GlobalParser()->Evaluate(VarToStr(p1)).AsInteger();
    if (i >= 0 && i < List->Count()) List->Delete(i);
    return Variant();
  }
  if (Method == ListName + ".INDEXOF") return Variant(List->IndexOf(VarToStr(GlobalParser()->Evaluate(VarToStr(p1)))));
  // Also reached by an index call that names another list, so a caller with several list names can
  // try the next one.
  Handled = false;
  return Variant();
}

// Italic is 1, bold 2, underline 4 and strikeout 8, so bold italic is 3. StyleFromStream must use
// the same bits, and so must the fs constants scripts see, because Font.Style passes this number
// in both directions.
Word StyleToStream(TFont* Font) {
  TFontStyles s = Font->Style();
  return Word((s.Contains(fsItalic) ? 1 : 0) | (s.Contains(fsBold) ? 2 : 0) | (s.Contains(fsUnderline) ? 4 : 0) |
              (s.Contains(fsStrikeOut) ? 8 : 0));
}

void StyleFromStream(TFont* Font, Word Bits) {
  // The style is built from nothing and replaces the old one, so a bit that is absent switches its
  // style off. Bits above 8 are ignored.
  TFontStyles s;
  if (Bits & 1) s.Include(fsItalic);
  if (Bits & 2) s.Include(fsBold);
  if (Bits & 4) s.Include(fsUnderline);
  if (Bits & 8) s.Include(fsStrikeOut);
  Font->SetStyle(s);
}

// ================================================================ TfrView

TfrView::TfrView()
    : FillColor(clNone), FormatCode(static_cast<unsigned char>(FormatSettings().DecimalSeparator) + 0x200) {}

TfrView::~TfrView() = default;

// The list tells which properties exist and how they are edited; it does not read or write them.
// SetScriptProp and GetScriptProp match names on their own, so a new property needs an entry here
// and a branch in both. GapX, for one, is accepted by them without being listed here.
void TfrView::RegisterScriptProps() {
  AddScriptProp("Name", frkind::Named | frkind::Text);
  for (const char* n : {"Left", "Top", "Width", "Height"}) AddScriptProp(n, frkind::Geometry);
  AddScriptProp("Flags", 0);
  // Without frame properties the fill colour, Tag and BandAlign are left out as well.
  if (HasFrameProps()) {
    AddScriptProp("FrameTyp", frkind::Whole);
    AddScriptProp("FrameWidth", frkind::Geometry | frkind::Fraction);
    AddScriptProp("FrameColor", frkind::Color);
    AddEnumScriptProp("FrameStyle", "psSolid;psDash;psDot;psDashDot;psDashDotDot;psDouble", Range(6));
    AddScriptProp("FillColor", frkind::Color);
    AddScriptProp("Tag", frkind::Named | frkind::Editor, [this] { OpenEditor(); }, this);
    // Eight names go with the values 0 to 7, so baWidth is 4, the same number as the script
    // constant of that name.
    AddEnumScriptProp("BandAlign", "baNone;baLeft;baRight;baCenter;baWidth;baBottom;baTop;baRest", Range(8));
  }
  AddScriptProp("Visible", frkind::Boolean);
  AddScriptProp("Memo", frkind::Named | frkind::Editor, [this] { OpenEditor(); }, this);
  AddScriptProp("Memo.Count", 0);
  AddScriptProp("Restrictions", frkind::Editor);
}

// Returns 0 when the name is no flag, which Set and GetScriptProp take as an unknown property.
// Views with more flags answer from their own table.
Word TfrView::FlagBit(const String& UpperName) const { return UpperName == "STRETCHED" ? 1 : 0; }

// Names match in any case, and an unknown one is ignored. Flag names are tried last, so a fixed
// property comes before a flag of the same name. Visible is stored as 0xFFFF or 0. MEMO and
// DATAFIELD both replace the whole memo, although reading DATAFIELD gives just its first line.
void TfrView::SetScriptProp(const String& AName, const Variant& Value) {
  const String n = UpperCase(AName);
  if (n == "NAME") Name = VarToStr(Value);
  else if (n == "LEFT") Left = ClampCoord(Value.AsInteger());
  else if (n == "TOP") Top = ClampCoord(Value.AsInteger());
  else if (n == "WIDTH") Width = ClampCoord(Value.AsInteger());
  else if (n == "HEIGHT") Height = ClampCoord(Value.AsInteger());
  else if (n == "FLAGS") Flags = static_cast<Word>(Value.AsInteger());
  else if (n == "FRAMETYP") FrameTyp = static_cast<Word>(Value.AsInteger());
  else if (n == "FRAMESTYLE") FrameStyle = static_cast<Word>(Value.AsInteger());
  else if (n == "FRAMEWIDTH") FrameWidth = static_cast<float>(Value.AsDouble());
  else if (n == "FRAMECOLOR") FrameColor = Value.AsInteger();
  else if (n == "FILLCOLOR") FillColor = Value.AsInteger();
  else if (n == "GAPX") GapX = ClampCoord(Value.AsInteger());
  else if (n == "GAPY") GapY = ClampCoord(Value.AsInteger());
  else if (n == "VISIBLE") Visible = IsBoolTrue(Value) ? 0xFFFF : 0;
  else if (n == "MEMO" || n == "DATAFIELD") Memo.SetText(VarToStr(Value));
  else if (n == "BANDALIGN") BandAlign = static_cast<Byte>(Value.AsInteger());
  else if (n == "TAG") Tag = VarToStr(Value);
  else if (Word bit = FlagBit(n)) SetBit(Flags, bit, IsBoolTrue(Value));
}

Variant TfrView::GetScriptProp(const String& AName) {
  const String n = UpperCase(AName);
  if (n == "NAME") return Variant(Name);
  if (n == "LEFT") return Variant(Left);
  if (n == "TOP") return Variant(Top);
  if (n == "WIDTH") return Variant(Width);
  if (n == "HEIGHT") return Variant(Height);
  if (n == "FLAGS") return Variant(int(Flags));
  if (n == "FRAMETYP") return Variant(int(FrameTyp));
  if (n == "FRAMESTYLE") return Variant(int(FrameStyle));
  if (n == "FRAMEWIDTH") return Variant(double(FrameWidth));
  if (n == "FRAMECOLOR") return Variant(FrameColor);
  if (n == "FILLCOLOR") return Variant(FillColor);
  if (n == "GAPX") return Variant(GapX);
  if (n == "GAPY") return Variant(GapY);
  // Read through IsVisible(), so scripts do not see the stored 0xFFFF.
  if (n == "VISIBLE") return Variant(IsVisible());
  if (n == "MEMO") return Variant(Memo.Text());
  if (n == "DATAFIELD") return Variant(Memo.Count() > 0 ? Memo.Strings(0) : String());
  if (n == "MEMO.COUNT") return Variant(Memo.Count());
  if (n == "BANDALIGN") return Variant(int(BandAlign));
  if (n == "TAG") return Variant(Tag);
  if (Word bit = FlagBit(n)) return Variant((Flags & bit) != 0);
  return Variant();
}

Variant TfrView::CallScriptMethod(const String& AName, const Variant& p1, const Variant& p2, const Variant& p3) {
  const String n = UpperCase(AName);
  if (n == "HIDE") {
    // Goes through SetScriptProp and not straight to the field, so that TfrControl can pass the
    // change on to its hosted control.
    SetScriptProp("Visible", Variant(false));
    return Variant();
  }
  if (n == "SHOW") {
    SetScriptProp("Visible", Variant(true));
    return Variant();
  }
  bool handled;
  // The handled flag is not needed here, as this is the last stop: an unknown method gives the
  // empty Variant that CallListMethod returns.
  return CallListMethod(&Memo, n, p1, p2, p3, "MEMO", handled);
}

void TfrView::LoadFromBlobField(TField*) {}

void TfrView::OpenEditor() {}

// The values are stored as given, without the ClampCoord step of SetScriptProp, so the caller has
// to supply coordinates already in range.
void TfrView::SetViewBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  Left = ALeft;
  Top = ATop;
  Width = AWidth;
  Height = AHeight;
}

void TfrView::MakeUniqueName() {
  // Cleared first so that the view does not collide with its own old name: a lone Memo1 gets Memo1
  // again.
  Name.clear();
  TfrReport* report = frState().CurrentReport;
  // Controls must also differ from the components on the dialog form, which is created here if it
  // does not exist yet. For other views the report alone is checked.
  TForm* dialog = dynamic_cast<TfrControl*>(this) ? TfrGlobals::Instance()->DialogForm() : nullptr;
  // The lowest free number is taken, so with Memo1 and Memo3 in use the result is Memo2. If all
  // 10000 are taken, the name stays empty.
  for (int i = 1; i <= 10000; ++i) {
    const String candidate = String(NamePrefix) + IntToStr(i);
    if (report && report->FindObject(candidate)) continue;
    if (dialog && dialog->FindComponent(candidate)) continue;
    SetScriptProp("Name", Variant(candidate));
    return;
  }
}

// ---- designer popup items

namespace {

// The views a popup toggle applies to: the selected ones of the page, or this one alone.
std::vector<TfrView*> Selection(TfrView* view) {
  std::vector<TfrView*> r;
  if (view->OwnerPage)
    for (const auto& v : view->OwnerPage->Objects)
      if (v->IsSelected) r.push_back(v.get());
  // The result is never empty. When other views are selected and this one is not, this one is not
  // in it.
  if (r.empty()) r.push_back(view);
  return r;
}

// The menu owns the item, and the returned pointer just allows further settings. An empty click
// leaves OnClick unset.
TMenuItem* AddItem(TPopupMenu* menu, const String& caption, bool checked, std::function<void()> click) {
  auto* item = new TMenuItem(menu);
  item->SetCaption(caption);
  item->SetChecked(checked);
  if (click) item->OnClick = TNotifyEvent::Lambda([click](TObject*) { click(); });
  menu->Items()->Add(item);
  return item;
}

// A caption of a single dash is what a menu draws as a separator line.
void AddSeparator(TPopupMenu* menu) { AddItem(menu, "-", false, {}); }

}  // namespace

void TfrView::ToggleFlagOnSelection(Word Bit, bool ForEverySelected) {
  // The new state is taken from this view once, before the loop, and given to all targets. If the
  // bit is off here and on in another selected view, both end up on instead of swapping.
  const bool on = (Flags & Bit) == 0;
  std::vector<TfrView*> targets = ForEverySelected ? Selection(this) : std::vector<TfrView*>{this};
  // A view with restriction bit 8 keeps its flags, and that includes the view whose menu was used.
  for (TfrView* v : targets)
    if (!(v->Restrictions & 8)) SetBit(v->Flags, Bit, on);
}

void TfrView::FillPopupMenu(TPopupMenu* Menu) {
  AddSeparator(Menu);
  // The check mark shows the flag when the menu is built, while the click works out the new state
  // from the flag at that later time.
  AddItem(Menu, LocaleText(55190), Flags & frmemo::Stretched, [this] { ToggleFlagOnSelection(frmemo::Stretched, true); });
}

// ================================================================ TfrControl

TfrControl::TfrControl() {
  FillColor = clBtnFace;
  FrameTyp = 0;
  // 10 is the code for which CreateViewByType looks the class up by name among the add-in objects.
  TypeCode = 10;
}

// Replaces the list of TfrView instead of extending it, so frame, fill, memo and tag are not
// offered for controls.
void TfrControl::RegisterScriptProps() {
  AddScriptProp("Name", frkind::Named | frkind::Text);
  for (const char* n : {"Left", "Top", "Width", "Height"}) AddScriptProp(n, frkind::Geometry);
  AddScriptProp("Visible", frkind::Boolean);
  AddScriptProp("Restrictions", frkind::Editor);
}

void TfrControl::SetScriptProp(const String& AName, const Variant& Value) {
  // The base runs first because IsVisible() below has to see the new value.
  TfrView::SetScriptProp(AName, Value);
  // HostedControl may be null; the new state is then just stored in the view.
  if (UpperCase(AName) == "VISIBLE" && HostedControl) HostedControl->SetVisible(IsVisible());
}

// ================================================================ TfrStretcheable

Variant TfrStretcheable::CallScriptMethod(const String& AName, const Variant& p1, const Variant& p2,
                                          const Variant& p3) {
  if (UpperCase(AName) == "CALCHEIGHT") return Variant(CalcHeight());
  return TfrView::CallScriptMethod(AName, p1, p2, p3);
}

// ================================================================ TfrMemoView

TfrMemoView::TfrMemoView()
    : Font(std::make_unique<TFont>("Arial", 10, clBlack, static_cast<TFontCharset>(frState().DefaultCharset))) {
  // TypeCode must match the case in CreateViewByType that makes this class, and NamePrefix is the
  // stem MakeUniqueName adds a number to.
  TypeCode = 0;
  NamePrefix = "Memo";
  Flags = 3;
}

TfrMemoView::~TfrMemoView() = default;

// This table is used in place of the one in TfrView, so STRETCHED has to be listed here again.
// Names must come in upper case, as the comparison is exact.
Word TfrMemoView::FlagBit(const String& n) const {
  static const struct { const char* Name; Word Bit; } kFlags[] = {
      {"STRETCHED", frmemo::Stretched}, {"WORDWRAP", frmemo::WordWrap},     {"WORDBREAK", frmemo::WordBreak},
      {"AUTOWIDTH", frmemo::AutoWidth}, {"TEXTONLY", frmemo::TextOnly},     {"SUPPRESS", frmemo::Suppress},
      {"HIDEZEROS", frmemo::HideZeros}, {"UNDERLINES", frmemo::Underlines}, {"RTLREADING", frmemo::RTLReading},
  };
  for (const auto& f : kFlags)
    if (n == f.Name) return f.Bit;
  return 0;
}

void TfrMemoView::RegisterScriptProps() {
  TfrView::RegisterScriptProps();
  for (const char* n : {"Font.Name", "Font.Size", "Font.Style", "Font.Color"}) AddScriptProp(n, 0);
  // ResolveScriptName depends on this entry too. For a bare Font.Size it looks up "Font" among the
  // current view's properties to tell that the text before the dot is not an object's name.
  AddScriptProp("Font", frkind::Editor, [this] { OpenEditor(); }, this);
  AddScriptProp("Alignment", 0);
  AddScriptProp("DisplayFormat", frkind::Editor, [this] { OpenEditor(); }, this);
  AddScriptProp("Highlight", frkind::Editor, [this] { OpenEditor(); }, this);
  for (const char* n : {"LineSpacing", "CharSpacing", "GapX", "GapY"}) AddScriptProp(n, frkind::Whole);
  for (const char* n : {"Stretched", "WordWrap", "WordBreak", "AutoWidth", "TextOnly", "Suppress", "HideZeros"})
    AddScriptProp(n, frkind::Boolean);
  AddScriptProp("Lines.Count", 0);
  AddScriptProp("Underlines", frkind::Boolean);
  AddScriptProp("RTLReading", frkind::Boolean);
}

void TfrMemoView::SetScriptProp(const String& AName, const Variant& Value) {
  const String n = UpperCase(AName);
  // Font names are tried first and take the upper-case form. What is left goes to TfrView under
  // its original name, as the base converts it itself.
  if (SetFontScriptProp(Font.get(), n, Value)) return;
  if (n == "ALIGNMENT") Alignment = Value.AsInteger();
  else if (n == "LINESPACING") LineSpacing = ClampCoord(Value.AsInteger());
  else if (n == "CHARSPACING") CharSpacing = ClampCoord(Value.AsInteger());
  else TfrView::SetScriptProp(AName, Value);
}

Variant TfrMemoView::GetScriptProp(const String& AName) {
  const String n = UpperCase(AName);
  Variant v;
  if (GetFontScriptProp(Font.get(), n, v)) return v;
  if (n == "ALIGNMENT") return Variant(Alignment);
  if (n == "LINESPACING") return Variant(LineSpacing);
  if (n == "CHARSPACING") return Variant(CharSpacing);
  // Lines and Memo are two names for the same list, so Lines.Count and Memo.Count agree.
  if (n == "LINES.COUNT") return Variant(Memo.Count());
  return TfrView::GetScriptProp(AName);
}

Variant TfrMemoView::CallScriptMethod(const String& AName, const Variant& p1, const Variant& p2, const Variant& p3) {
  bool handled;
  // LINES is tried first, then CALCHEIGHT, then HIDE, SHOW and MEMO in TfrView. The flag decides
  // and not the result, since a completed LINES.CLEAR also returns an empty Variant.
  Variant r = CallListMethod(&Memo, UpperCase(AName), p1, p2, p3, "LINES", handled);
  return handled ? r : TfrStretcheable::CallScriptMethod(AName, p1, p2, p3);
}

// The text goes into ExpandedMemo and leaves Memo, the view's own text, unchanged. A null field
// empties it, so no text of an earlier load remains.
void TfrMemoView::LoadFromBlobField(TField* Field) { ExpandedMemo.SetText(Field ? Field->AsString() : String()); }

void TfrMemoView::OpenEditor() {}

void TfrMemoView::FillPopupMenu(TPopupMenu* Menu) {
  AddItem(Menu, LocaleText(55191), false, {});
  AddItem(Menu, LocaleText(55334), false, {});
  // Clears the text and the event script of the selected views at the moment of the click, passing
  // over those with restriction bit 4.
  AddItem(Menu, LocaleText(55347), false, [this] {
    for (TfrView* v : Selection(this))
      if (!(v->Restrictions & 4)) {
        v->Memo.Clear();
        v->EventScript.Clear();
      }
  });
  TfrView::FillPopupMenu(Menu);
  // Returns the item so that the caller can disable it. The click handler copies id-specific bit
  // and this, as it runs long after this lambda is gone; the view must outlive the menu.
  auto toggle = [this, Menu](int id, Word bit) {
    return AddItem(Menu, LocaleText(id), Flags & bit, [this, bit] { ToggleFlagOnSelection(bit, true); });
  };
  toggle(55192, frmemo::WordWrap);
  // Offered where the locale has a caption for it, and enabled if word wrap is on when the menu is
  // built.
  if (!LocaleText(55193).empty()) toggle(55193, frmemo::WordBreak)->SetEnabled(Flags & frmemo::WordWrap);
  toggle(55335, frmemo::AutoWidth);
  toggle(55433, frmemo::TextOnly);
  toggle(55434, frmemo::Suppress);
  toggle(55438, frmemo::HideZeros);
  toggle(55441, frmemo::Underlines);
}

// ================================================================ TfrBandView

TfrBandView::TfrBandView() {
  TypeCode = 2;
  NamePrefix = "Band";
  // Overrides the value the TfrView constructor derives from the decimal separator.
  FormatCode = 0;
  Flags = 48;
}

// Used in place of the table in TfrView. A name missing here gives 0, so setting it on a band has
// no effect.
Word TfrBandView::FlagBit(const String& n) const {
  static const struct { const char* Name; Word Bit; } kFlags[] = {
      {"STRETCHED", frband::Stretched},        {"FORMNEWPAGE", frband::FormNewPage},
      {"PRINTIFSUBSETEMPTY", frband::PrintIfSubsetEmpty}, {"BREAKED", frband::Breaked},
      {"ONFIRSTPAGE", frband::OnFirstPage},    {"ONLASTPAGE", frband::OnLastPage},
      {"REPEATHEADER", frband::RepeatHeader},  {"PRINTCHILDIFINVISIBLE", frband::PrintChildIfInvisible},
  };
  for (const auto& f : kFlags)
    if (n == f.Name) return f.Bit;
  return 0;
}

namespace {

bool In(int t, std::initializer_list<int> set) {
  for (int s : set)
    if (s == t) return true;
  return false;
}

// Which band types have which property.
bool HasStretched(int t) { return In(t, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18, 21}); }
// The excluded types and the upper limit leave 0, 1, 5, 6, 8, 9, 11, 12 and 16.
bool HasFormNewPage(int t) { return !In(t, {2, 3, 4, 7, 10, 13, 14, 15}) && t < 17; }
// Two of the three data band types; the third, 11, has no such property.
bool HasPrintIfSubsetEmpty(int t) { return t == 5 || t == 8; }
bool HasBreaked(int t) { return In(t, {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 21}); }
bool HasRepeatHeader(int t) { return In(t, {4, 7, 10, 16, 18}); }
bool IsDataBand(int t) { return t == 5 || t == 8 || t == 11; }

// The names of the page's bands of the given types, joined by ";", with their indexes as values.
void BandsOfPage(TfrView* self, std::initializer_list<int> types, String& names, Variant& values) {
  // Both results are rebuilt from nothing, so whatever the caller had in them is lost.
  names.clear();
  std::vector<Variant> v;
  // Built from the designer's page; while a report runs the list is empty.
  if (frState().EngineMode == 0 && self->OwnerPage) {
    for (const auto& obj : self->OwnerPage->Objects) {
      auto* b = dynamic_cast<TfrBandView*>(obj.get());
      // A band is never offered as its own child or master, and objects that are not bands are
      // passed over.
      if (!b || b == self || !In(b->BandType(), types)) continue;
      if (!names.empty()) names += ";";
      names += b->Name;
      // The value is the band's name and not a number, because ChildBand and Master store names.
      // For bands A and B the names are "A;B" and the values are "A" and "B".
      v.emplace_back(b->Name);
    }
  }
  // An array even when no band matched, so names and values always have the same length.
  values = VarArrayOf(v);
}

}  // namespace

void TfrBandView::RegisterScriptProps() {
  // The list depends on the band's type and on the page's other bands at the time of registration.
  // EnsureScriptProps does not rebuild a filled list, so after a change of either it has to be
  // cleared with ClearScriptProps.
  const int t = BandType();
  AddScriptProp("Name", frkind::Named | frkind::Text);
  for (const char* n : {"Left", "Top", "Width", "Height"}) AddScriptProp(n, frkind::Geometry);
  AddScriptProp("Flags", 0);
  AddScriptProp("Visible", frkind::Boolean);
  AddScriptProp("OnBeforePrint", frkind::Named | frkind::Editor, [this] { OpenEditor(); }, this);
  AddScriptProp("Memo.Count", 0);
  AddScriptProp("Restrictions", frkind::Editor);
  // A page footer takes no child band, so the choice of one and the flag that goes with it are
  // both left out.
  if (t != btPageFooter) {
    String names;
    Variant values;
    BandsOfPage(this, {btChild}, names, values);
    AddEnumScriptProp("ChildBand", names, values);
    AddScriptProp("PrintChildIfInvisible", frkind::Boolean);
  }
  if (HasStretched(t)) AddScriptProp("Stretched", frkind::Boolean);
  if (HasFormNewPage(t)) AddScriptProp("FormNewPage", frkind::Boolean);
  if (HasPrintIfSubsetEmpty(t)) AddScriptProp("PrintIfSubsetEmpty", frkind::Boolean);
  if (HasBreaked(t)) AddScriptProp("Breaked", frkind::Boolean);
  if (t == btPageHeader || t == btPageFooter) AddScriptProp("OnFirstPage", frkind::Boolean);
  if (t == btPageFooter) AddScriptProp("OnLastPage", frkind::Boolean);
  if (HasRepeatHeader(t)) AddScriptProp("RepeatHeader", frkind::Boolean);
  if (t == btCrossData) AddScriptProp("DataSource", frkind::Editor, [this] { OpenEditor(); }, this);
  // The column settings belong to data bands alone. DataSource is shared with the cross data band
  // above, which has no columns.
  if (IsDataBand(t)) {
    AddScriptProp("Columns", frkind::Whole);
    AddScriptProp("ColumnWidth", frkind::Geometry);
    AddScriptProp("ColumnGap", frkind::Geometry);
    AddScriptProp("DataSource", frkind::Editor, [this] { OpenEditor(); }, this);
  }
  if (t == btGroupHeader) {
    AddScriptProp("Condition", frkind::Text);
    String names;
    Variant values;
    // The master of a group can be chosen from the page's master, detail and subdetail data bands.
    BandsOfPage(this, {btMasterData, btDetailData, btSubDetailData}, names, values);
    AddEnumScriptProp("Master", names, values);
  }
  AddScriptProp("EOF", 0);
}

// CONDITION and DATASOURCE share FormatText, so setting one overwrites the other; the band's type
// decides which of them RegisterScriptProps lists. ONBEFOREPRINT is kept in Memo, so the base's
// MEMO property reaches the same text.
void TfrBandView::SetScriptProp(const String& AName, const Variant& Value) {
  const String n = UpperCase(AName);
  if (n == "CHILDBAND") ChildBand = VarToStr(Value);
  else if (n == "MASTER") Master = VarToStr(Value);
  else if (n == "CONDITION") FormatText = VarToStr(Value);
  else if (n == "COLUMNS") Columns = Value.AsInteger();
  else if (n == "COLUMNGAP") ColumnGap = Value.AsInteger();
  else if (n == "COLUMNWIDTH") ColumnWidth = Value.AsInteger();
  else if (n == "NEWCOLUMNAFTER") NewColumnAfter = Value.AsInteger();
  else if (n == "DATASOURCE") FormatText = VarToStr(Value);
  else if (n == "ONBEFOREPRINT") Memo.SetText(VarToStr(Value));
  else TfrView::SetScriptProp(AName, Value);
}

Variant TfrBandView::GetScriptProp(const String& AName) {
  const String n = UpperCase(AName);
  if (n == "CHILDBAND") return Variant(ChildBand);
  if (n == "MASTER") return Variant(Master);
  // One field answers for both names, whatever the band's type is.
  if (n == "CONDITION" || n == "DATASOURCE") return Variant(FormatText);
  if (n == "COLUMNS") return Variant(Columns);
  if (n == "COLUMNGAP") return Variant(ColumnGap);
  if (n == "COLUMNWIDTH") return Variant(ColumnWidth);
  if (n == "NEWCOLUMNAFTER") return Variant(NewColumnAfter);
  if (n == "ONBEFOREPRINT") return Variant(Memo.Text());
  return TfrView::GetScriptProp(AName);
}

Variant TfrBandView::CallScriptMethod(const String& AName, const Variant& p1, const Variant& p2, const Variant& p3) {
  // NEXT, PRIOR and FIRST move the data set of a band while it prints; outside a run there
  // is no such band.
  const String n = UpperCase(AName);
  if (n == "NEXT" || n == "PRIOR" || n == "FIRST") return Variant();
  return TfrView::CallScriptMethod(AName, p1, p2, p3);
}

void TfrBandView::FillPopupMenu(TPopupMenu* Menu) {
  const int t = BandType();
  // The page footer gets just the separator. The base adds a separator and the Stretched item, and
  // the types listed below get neither.
  if (t == btPageFooter) AddSeparator(Menu);
  else if (!In(t, {13, 14, 15, 19, 20, 22})) TfrView::FillPopupMenu(Menu);
  // The last argument tells whether a click changes all selected views or this band alone. The
  // property tests are those of RegisterScriptProps, so the menu and the property list agree on
  // what a type has.
  auto toggle = [this, Menu](int id, Word bit, bool every) {
    AddItem(Menu, LocaleText(id), Flags & bit, [this, bit, every] { ToggleFlagOnSelection(bit, every); });
  };
  if (HasFormNewPage(t)) toggle(55194, frband::FormNewPage, true);
  if (HasPrintIfSubsetEmpty(t)) toggle(55195, frband::PrintIfSubsetEmpty, true);
  if (HasBreaked(t)) toggle(55196, frband::Breaked, true);
  if (t == btPageHeader || t == btPageFooter) toggle(55231, frband::OnFirstPage, false);
  if (t == btPageFooter) toggle(55232, frband::OnLastPage, false);
  if (HasRepeatHeader(t)) toggle(55233, frband::RepeatHeader, false);
  if (t != btPageFooter) toggle(55440, frband::PrintChildIfInvisible, false);
}

// ================================================================ sub-report, picture, line

TfrSubReportView::TfrSubReportView() {
  TypeCode = 3;
  NamePrefix = "SubReport";
}

TfrPictureView::TfrPictureView() : Picture(std::make_unique<TPicture>()) {
  TypeCode = 1;
  NamePrefix = "Picture";
  // By FlagBit below this is STRETCHED (1) plus KEEPASPECT (4), so a new picture is not centred.
  Flags = 5;
  TfrVariables* constants = TfrGlobals::Instance()->ScriptConstants.get();
  const char* names[] = {"btBMP", "btJPG", "btICO", "btWMF"};
  // The names are defined in the current globals whenever a picture view is made, with the values
  // 0 to 3. Repeating it changes nothing, but until the first picture view exists the names do not
  // resolve.
  for (int i = 0; i < 4; ++i) constants->SetVariable(names[i], Variant(i));
}

TfrPictureView::~TfrPictureView() = default;

// Bits 2 and 4 have a meaning of their own here, so a flag number must be read with the table of
// the view's class.
Word TfrPictureView::FlagBit(const String& n) const {
  if (n == "STRETCHED") return 1;
  if (n == "CENTER") return 2;
  if (n == "KEEPASPECT") return 4;
  return 0;
}

void TfrPictureView::RegisterScriptProps() {
  TfrView::RegisterScriptProps();
  AddScriptProp("Picture", frkind::Editor, [this] { OpenEditor(); }, this);
  for (const char* n : {"Stretched", "Center", "KeepAspect"}) AddScriptProp(n, frkind::Boolean);
  AddScriptProp("DataField", frkind::Named | frkind::Editor | frkind::Text, [this] { OpenEditor(); }, this);
  // The order must follow the constants set in the constructor: btBMP is 0 and btWMF is 3.
  AddEnumScriptProp("BlobType", "btBMP;btJPG;btICO;btWMF", Range(4));
}

namespace {
// Scripts pass pictures by reference; only a picture of a view of the running report is
// accepted, so that no number a script makes up is taken for an object.
TPicture* KnownPicture(const Variant& v) {
  if (!VarIsOrdinal(v)) return nullptr;
  // The number is read as 64 bits because it carries an address, which may not fit in an int.
  const auto handle = static_cast<std::intptr_t>(v.AsInt64());
  TfrReport* r = frState().CurrentReport;
  if (!r) return nullptr;
  // The number is compared with the addresses of existing pictures and never used as a pointer
  // itself; the result comes from the view that matched. Without a current report nothing can
  // match.
  for (int p = 0; p < r->Pages()->Count(); ++p)
    for (const auto& obj : r->Pages()->Page(p)->Objects)
      if (auto* pv = dynamic_cast<TfrPictureView*>(obj.get()))
        if (reinterpret_cast<std::intptr_t>(pv->Picture.get()) == handle) return pv->Picture.get();
  return nullptr;
}
}  // namespace

void TfrPictureView::SetScriptProp(const String& AName, const Variant& Value) {
  const String n = UpperCase(AName);
  if (n == "BLOBTYPE") {
    BlobType = static_cast<Byte>(Value.AsInteger());
  } else if (n == "PICTURE") {
    // A number that is no known picture leaves this one unchanged. Assigning the picture to itself
    // is skipped too, which keeps RawGraphic.
    if (TPicture* p = KnownPicture(Value); p && p != Picture.get()) {
      Picture->Assign(p);
      // RawGraphic and its kind belong to the picture that was just replaced, so they are dropped
      // together with it. LoadFromBlobField and the LOADFROMFILE method do the same.
      RawGraphic.clear();
      RawGraphicKind = 0;
    }
  } else {
    TfrView::SetScriptProp(AName, Value);
  }
}

Variant TfrPictureView::GetScriptProp(const String& AName) {
  const String n = UpperCase(AName);
  if (n == "BLOBTYPE") return Variant(int(BlobType));
  // The address of the picture serves as its handle, and KnownPicture accepts it in SetScriptProp.
  // It means something only in this process and while the view exists.
  if (n == "PICTURE") return Variant(static_cast<Int64>(reinterpret_cast<std::intptr_t>(Picture.get())));
  return TfrView::GetScriptProp(AName);
}

Variant TfrPictureView::CallScriptMethod(const String& AName, const Variant& p1, const Variant& p2,
                                         const Variant& p3) {
  if (UpperCase(AName) == "LOADFROMFILE") {
    // The argument is expression source, so a file name has to be given as an expression that
    // yields it.
    String file = VarToStr(GlobalParser()->Evaluate(VarToStr(p1)));
    RawGraphic.clear();
    RawGraphicKind = 0;
    // A file that does not exist empties the picture instead of raising an error, so the image
    // shown before does not remain.
    if (FileExists(file)) Picture->LoadFromFile(file);
    else Picture->SetGraphic(nullptr);
    return Variant();
  }
  return TfrView::CallScriptMethod(AName, p1, p2, p3);
}

// Picture itself changes for a blob field only. With a null field or one of another kind just the
// raw data is dropped and the picture stays.
void TfrPictureView::LoadFromBlobField(TField* Field) {
  RawGraphic.clear();
  RawGraphicKind = 0;
  if (!Field) return;
  if (auto* blob = dynamic_cast<TBlobField*>(Field)) {
    TBytes bytes = blob->AsBytes();
    TMemoryStream s;
    // Skipped for an empty blob, whose data pointer may be null.
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    // Writing leaves the position at the end, and loading would find nothing there without going
    // back to the start.
    s.SetPosition(0);
    // An empty blob clears the picture, so a record without an image does not show that of the
    // record before.
    if (s.Size() > 0) Picture->LoadFromStream(&s);
    else Picture->SetGraphic(nullptr);
  }
}

void TfrPictureView::OpenEditor() {}

void TfrPictureView::FillPopupMenu(TPopupMenu* Menu) {
  TfrView::FillPopupMenu(Menu);
  AddItem(Menu, LocaleText(55197), Flags & 2, [this] { ToggleFlagOnSelection(2, true); });
  // Keeping the proportions matters just for a stretched picture, so the item is disabled while
  // bit 1 is off.
  AddItem(Menu, LocaleText(55198), Flags & 4, [this] { ToggleFlagOnSelection(4, true); })->SetEnabled(Flags & 1);
}

TfrLineView::TfrLineView() {
  TypeCode = 4;
  NamePrefix = "Line";
  // 4 is the value scripts know as frftLeft, so a new line is drawn as the left edge of its
  // rectangle.
  FrameTyp = 4;
  FillColor = clWhite;
}

void TfrLineView::RegisterScriptProps() {
  TfrView::RegisterScriptProps();
  AddScriptProp("Stretched", frkind::Boolean);
}

// ================================================================ factory and registries

namespace {
// The list is a static inside a function, so it exists by the time of the first registration, even
// if that runs while other files are still initialising.
std::vector<TfrAddInObjectInfo>& AddIns() {
  static std::vector<TfrAddInObjectInfo> list;
  return list;
}
// Owns the libraries. Function descriptions point into it without owning, so an entry may go only
// after its descriptions have.
std::vector<std::pair<String, std::unique_ptr<TfrFunctionLibrary>>>& Libraries() {
  static std::vector<std::pair<String, std::unique_ptr<TfrFunctionLibrary>>> list;
  return list;
}
}  // namespace

// The caller owns the view that is returned. ClassName matters for code 10 alone.
TfrView* CreateViewByType(int TypeCode, const String& ClassName) {
  TfrView* v = nullptr;
  switch (TypeCode) {
    case 0: v = new TfrMemoView; break;
    case 1: v = new TfrPictureView; break;
    case 2: v = new TfrBandView; break;
    case 3: v = new TfrSubReportView; break;
    case 4: v = new TfrLineView; break;
    case 10:
      for (const TfrAddInObjectInfo& a : AddIns())
        if (a.ClassName == ClassName) {
          v = a.Create();
          // Set here and not left to the registered factory, so an add-in view carries the code
          // and class name it was looked up by.
          v->TypeCode = 10;
          v->AddInClassName = a.ClassName;
          break;
        }
      if (!v) {
        TfrEngineState& s = frState();
        s.ErrorFlag = true;
        // Names pile up, each followed by a carriage return. If A failed earlier and B fails now,
        // the text and the exception read A and B.
        s.ErrorText += ClassName + "\r";
        throw EClassNotFound(s.ErrorText);
      }
      break;
    // An unknown code gives null instead of an exception and uses up no object number, so callers
    // have to test the result.
    default: return nullptr;
  }
  v->ObjectNumber = frState().ObjectCounter++;
  return v;
}

// Takes ownership of ButtonBitmap in both cases: it is stored with the entry, or deleted when the
// class name is already registered. The first registration stays in force.
void RegisterAddInObject(const String& ClassName, std::function<TfrView*()> Create, TBitmap* ButtonBitmap,
                         const String& Hint) {
  for (const TfrAddInObjectInfo& a : AddIns())
    if (a.ClassName == ClassName) {
      delete ButtonBitmap;
      return;
    }
  AddIns().push_back({ClassName, std::move(Create), ButtonBitmap, Hint, 0});
}

const std::vector<TfrAddInObjectInfo>& AddInObjects() { return AddIns(); }

void ClearAddInObjects() {
  // The entries hold the bitmaps as plain pointers, so clearing the list alone would leak them.
  // Copies of an entry made earlier must not use their bitmap after this.
  for (TfrAddInObjectInfo& a : AddIns()) delete a.ButtonBitmap;
  AddIns().clear();
}

TfrFunctionLibrary::TfrFunctionLibrary() : FunctionNames(std::make_unique<TStringList>()) {}
TfrFunctionLibrary::~TfrFunctionLibrary() = default;

// The position of the name is the number CallFunction switches on, so the order in which a library
// adds its names is part of its contract. False means the name is not in this library, and Val is
// untouched.
bool TfrFunctionLibrary::OnFunction(const String& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                                    Variant& Val) {
  int i = FunctionNames->IndexOf(Name);
  if (i < 0) return false;
  CallFunction(i, p1, p2, p3, Val);
  return true;
}

void TfrFunctionLibrary::AddFunctionDesc(const String& FuncName, const String& Category, const String& Description) {
  AddFunctionDescription(this, FuncName, Category, Description);
}

// Create is called only when the class name is free, and the library then belongs to the list. Its
// constructor runs before the entry exists, so it must not look for itself in FunctionLibraries().
void RegisterFunctionLibrary(const String& ClassName, std::function<TfrFunctionLibrary*()> Create) {
  for (const auto& l : Libraries())
    if (l.first == ClassName) return;
  Libraries().emplace_back(ClassName, std::unique_ptr<TfrFunctionLibrary>(Create()));
}

void UnregisterFunctionLibrary(const String& ClassName) {
  auto& libs = Libraries();
  for (auto it = libs.begin(); it != libs.end(); ++it)
    if (it->first == ClassName) {
      auto& descs = TfrGlobals::Instance()->FunctionDescriptions;
      TfrFunctionLibrary* lib = it->second.get();
      // Descriptions go first, as they point to the library that the next step destroys. The list
      // cleaned is that of the current globals.
      std::erase_if(descs, [lib](const TfrFunctionDesc& d) { return d.Library == lib; });
      libs.erase(it);
      // The loop has to end here because erase has invalidated the iterator. An unknown class name
      // changes nothing.
      return;
    }
}

const std::vector<std::pair<String, std::unique_ptr<TfrFunctionLibrary>>>& FunctionLibraries() { return Libraries(); }

// The common path for descriptions. The list may still refuse one, if its category is empty or the
// name is already there.
void AddFunctionDescription(TfrFunctionLibrary* Library, const String& FuncName, const String& Category,
                            const String& Description) {
  TfrGlobals::Instance()->InstalledFunctions.Add(Library, FuncName, Category, Description);
}

// Registration waits until the list is first needed, since a constructor could not reach the
// version of a derived class. An object that registers nothing is asked again at each call.
void EnsureScriptProps(TfrObject* Object) {
  if (Object->ScriptProps().empty()) Object->RegisterScriptProps();
}

// The comparison ignores case. The record belongs to the object and the pointer is valid until its
// list is cleared; null means no object or no such property.
TfrPropRec* FindScriptProp(TfrObject* Object, const String& Name) {
  if (!Object) return nullptr;
  EnsureScriptProps(Object);
  for (const auto& p : Object->ScriptProps())
    if (SameText(p->Name, Name)) return p.get();
  return nullptr;
}

// A bare name belongs to the current view, "Memo1.Left" to the named object and "Page2.Width" to
// the second page. PropName receives the rest. The result may be null with PropName already set,
// so the caller must test the object first.
TfrObject* ResolveScriptName(const String& Text, String& PropName) {
  TfrEngineState& s = frState();
  TfrObject* object = nullptr;
  const std::size_t dot = Text.find('.');
  if (dot == String::npos) {
    object = s.CurrentView;
    PropName = Text;
  } else {
    const String objName = Text.substr(0, dot);
    // Cut at the first dot, so "Memo1.Font.Size" gives the property "Font.Size".
    PropName = Text.substr(dot + 1, 255);
    TfrReport* r = s.CurrentReport;
    // A digit has to follow PAGE, so an object called PageTitle goes to FindObject. The length
    // test comes first because it makes reading the fifth character valid.
    if (objName.size() > 4 && SameText(objName.substr(0, 4), "PAGE") && objName[4] >= '0' && objName[4] <= '9') {
      int n = 0;
      // Page numbers in scripts start at 1 and the list at 0, so Page2 is entry 1. Page0, a number
      // past the end or text such as Page1a leaves the object null, without a search by name.
      if (r && TryStrToInt(objName.substr(4), n) && n >= 1 && n <= r->Pages()->Count()) object = r->Pages()->Page(n - 1);
    } else {
      object = r ? r->FindObject(objName) : nullptr;
      // The text before the dot may be a property of the current view, as in Font.Size. A report
      // object of that name is preferred; otherwise the whole text becomes the property name.
      if (!object && s.CurrentView && FindScriptProp(s.CurrentView, objName)) {
        object = s.CurrentView;
        PropName = Text;
      }
    }
  }
  if (object) EnsureScriptProps(object);
  return object;
}
