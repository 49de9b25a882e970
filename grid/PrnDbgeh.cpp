// The grid printer component: its page frame (units, margins, macros, header and footer),
// its properties and the entry points; the run itself is in PrnDbgehLayout.cpp.
#include "grid/PrnDbgeh.h"

#include "core/ClassBuilder.h"
#include "core/FilerBase.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "grid/PrViewFormEh.h"
#include "grid/PrnDBGridEhSetupDialog.h"
#include "grid/PrnDbgehRun.h"
#include "gui/ComCtrlsBasic.h"
#include "gui/Forms.h"
#include "gui/Application.h"
#include "gui/Screen.h"
#include "core/Scope.h"
#include "core/UserTexts.h"

#include <array>
#include <cassert>

// ================================================================ TPageParams

KELM_PUBLISH(TPageParams) { Published(b); }

// The margins are copied as bare numbers. Their unit belongs to the printer (FUnits), so a 2 stays
// a 2 whatever unit the source's printer uses.
void TPageParams::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPageParams*>(Source)) {
    TopMargin = p->TopMargin;
    BottomMargin = p->BottomMargin;
    LeftMargin = p->LeftMargin;
    RightMargin = p->RightMargin;
    return;
  }
  inherited::Assign(Source);
}

// ================================================================ TPageColontitle

KELM_PUBLISH(TPageColontitle) { Published(b); }

TPageColontitle::TPageColontitle()
    : FLeft(std::make_unique<TStringList>()), FCenter(std::make_unique<TStringList>()),
      FRight(std::make_unique<TStringList>()), FFont(std::make_unique<TFont>()) {}

TPageColontitle::~TPageColontitle() = default;

// Copies the contents into this object's own lists and font, so pointers handed out earlier by
// LeftText(), Font() and the like stay valid.
void TPageColontitle::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPageColontitle*>(Source)) {
    FLeft->Assign(p->FLeft.get());
    FCenter->Assign(p->FCenter.get());
    FRight->Assign(p->FRight.get());
    FFont->Assign(p->FFont.get());
    FLineType = p->FLineType;
    return;
  }
  inherited::Assign(Source);
}

// ================================================================ macros and units

namespace {

// In the order they are replaced.
enum TMacro { mPage, mShortDate, mDate, mLongDate, mTime, mPages };
// Indexed by TMacro: ReplacePrintMacros uses one index for the name and its value, so both must
// keep the same order. The closing bracket keeps "&[Page]" from matching inside "&[Pages]".
constexpr std::array<const char*, 6> MacroNames = {"&[Page]", "&[ShortDate]", "&[Date]", "&[LongDate]", "&[Time]",
                                                    "&[Pages]"};

String MacroValue(int Macro, const TPrintMacroValues& V) {
  switch (Macro) {
    case mPage: return IntToStr(V.Page);
    case mShortDate:
    case mDate: return V.ShortDate;
    case mLongDate: return V.LongDate;
    case mTime: return V.Time;
    case mPages: return IntToStr(V.Pages);
  }
  return String();
}

// Replaces every occurrence of Name (letters in any case) not preceded by a second "&".
String ReplaceMacro(const String& Text, const String& Name, const String& Value) {
  // The search runs on the upper-cased copy, but the positions found are used on Text itself. This
  // relies on UpperCase keeping the length.
  String upper = UpperCase(Text), name = UpperCase(Name), out;
  std::size_t from = 0;
  for (std::size_t at; (at = upper.find(name, from)) != String::npos;) {
    // In "&&[Page]" the match is at 1 and Text[0] is "&", so the macro is copied as written and
    // both ampersands stay.
    bool escaped = at > 0 && Text[at - 1] == '&';
    out += Text.substr(from, at - from);
    out += escaped ? Text.substr(at, name.size()) : Value;
    // Going on behind the match means an inserted value is not searched again in this pass, so a
    // value holding the name cannot loop.
    from = at + name.size();
  }
  return out + Text.substr(from);
}

}  // namespace

// One pass per macro over the result of the pass before, so text inserted by an earlier macro is
// still searched for the later ones.
String ReplacePrintMacros(const String& Text, const TPrintMacroValues& Values) {
  String s = Text;
  for (int m = 0; m < int(MacroNames.size()); ++m) s = ReplaceMacro(s, MacroNames[m], MacroValue(m, Values));
  return s;
}

// An escaped "&&[Pages]" also answers true; that costs a count pass but changes no printed text.
bool NeedsPageCount(const String& Text) {
  return UpperCase(Text).find(UpperCase(String(MacroNames[mPages]))) != String::npos;
}

// 2 cm becomes 2 * 0.3937 = 0.7874 inches; converted back, 0.7874 * 2.54 gives 1.999996 before it
// is stored as Currency.
Currency ConvertMargin(Currency Value, TMeasureUnits To) {
  double f = To == Inches ? 0.3937 : 2.54;
  return Currency::FromDouble(Value.ToDouble() * f);
}

// With Left 0, Right 100, LineWidth 1 and widths 40, 50, 30, x runs 1, 41, 91; 91 + 30 passes 100,
// so group 0 ends at column 1 and the result is {1, 2}. No widths give no groups, and then LayOut
// draws no band.
std::vector<int> PrintPageGroups(const std::vector<int>& Widths, int Left, int Right, int LineWidth) {
  std::vector<int> groups;
  int x = Left + LineWidth;
  for (int i = 0; i < int(Widths.size()); ++i) {
    int w = std::min(Widths[i], Right - Left);
    // The i > 0 test keeps a first column as wide as the page from closing a group before it holds
    // anything.
    if (i > 0 && x + w > Right) {
      groups.push_back(i - 1);
      x = Left + LineWidth;
    }
    x += w;
  }
  if (!Widths.empty()) groups.push_back(int(Widths.size()) - 1);
  return groups;
}

// Only shrinks: widths that already fit are left alone. For 100, 100, 100 and Available 200 each
// rounds to 67, together 201, and the last one gives back 1 and becomes 66.
void FitWidthsToPage(std::vector<int>& Widths, int Available) {
  long long sum = 0;
  for (int w : Widths) sum += w;
  if (Widths.empty() || sum <= Available) return;
  long long fitted = 0;
  for (int& w : Widths) {
    w = int(Round(Extended(w) * Available / sum));
    fitted += w;
  }
  if (fitted > Available) Widths.back() -= int(fitted - Available);
}

// ================================================================ TPrintDBGridEh

// ================================================================ TRichEditStrings

KELM_PUBLISH(TRichEditStrings) {}

TRichEditStrings::TRichEditStrings() : FRichEdit(std::make_unique<TRichEdit>(nullptr)) {
  FRichEdit->SetVisible(false);
}

TRichEditStrings::~TRichEditStrings() = default;

bool TRichEditStrings::IsEmpty() const { return FRichEdit->Text().empty(); }

// Another TRichEditStrings is copied through a memory stream, any other source takes the inherited
// way. Assigning the object to itself does nothing.
void TRichEditStrings::Assign(TPersistent* Source) {
  if (auto* rich = dynamic_cast<TRichEditStrings*>(Source)) {
    if (rich == this) return;
    TMemoryStream ms;
    rich->SaveToStream(&ms);
    // Saving leaves the stream at its end; without going back to 0 the load would find nothing to
    // read.
    ms.SetPosition(0);
    LoadFromStream(&ms);
    return;
  }
  inherited::Assign(Source);
}

void TRichEditStrings::Clear() { FRichEdit->Lines()->Clear(); }
void TRichEditStrings::Delete(int Index) { FRichEdit->Lines()->Delete(Index); }
void TRichEditStrings::Insert(int Index, const String& S) { FRichEdit->Lines()->Insert(Index, S); }
String TRichEditStrings::Get(int Index) const { return FRichEdit->Lines()->Strings(Index); }
int TRichEditStrings::GetCount() const { return FRichEdit->Lines()->Count(); }
void TRichEditStrings::Put(int Index, const String& S) { FRichEdit->Lines()->SetStrings(Index, S); }
void TRichEditStrings::SetTextStr(const String& Value) { FRichEdit->Lines()->SetText(Value); }

// Whatever exception the edit raises is replaced by EOutOfResources with one fixed message, so
// callers have a single type to catch and the first message is lost.
void TRichEditStrings::LoadFromStream(TStream* Stream) {
  try {
    FRichEdit->Lines()->LoadFromStream(Stream);
  } catch (const Exception&) {
    throw EOutOfResources(SLoadStreamEh);
  }
}

void TRichEditStrings::SaveToStream(TStream* Stream) {
  try {
    FRichEdit->Lines()->SaveToStream(Stream);
  } catch (const Exception&) {
    throw EOutOfResources(SSaveStreamEh);
  }
}

// ================================================================ TPrintDBGridEh

KELM_PUBLISH(TPrintDBGridEh) { Published(b); }

TPrintDBGridEh::TPrintDBGridEh(TComponent* AOwner)
    : TComponent(AOwner), FTitle(std::make_unique<TStringList>()), FPage(std::make_unique<TPageParams>()),
      FPageHeader(std::make_unique<TPageColontitle>()), FPageFooter(std::make_unique<TPageColontitle>()) {}

TPrintDBGridEh::~TPrintDBGridEh() {
  // A run still going (this printer freed from an event) stops at its next cell.
  if (FRun) FRun->OwnerGone();
  // Takes this printer off the grid's notification list, so the grid does not notify a freed
  // object later.
  SetDBGridEh(nullptr);
}

// Made inside a const getter, hence the mutable field. The run reads the field directly instead,
// so printing does not create a list nobody filled.
TRichEditStrings* TPrintDBGridEh::BeforeGridText() const {
  if (!FBeforeGridText) FBeforeGridText = std::make_unique<TRichEditStrings>();
  return FBeforeGridText.get();
}

TRichEditStrings* TPrintDBGridEh::AfterGridText() const {
  if (!FAfterGridText) FAfterGridText = std::make_unique<TRichEditStrings>();
  return FAfterGridText.get();
}

void TPrintDBGridEh::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  auto define = [Filer](const char* Name, TRichEditStrings* Text) {
    Filer->DefineBinaryProperty(
        Name, [Text](TStream* s) { Text->LoadFromStream(s); }, [Text](TStream* s) { Text->SaveToStream(s); },
        !Text->IsEmpty());
  };
  // Both lists are created here even when unused, because the read callback needs an object to
  // load into. Writing is skipped for an empty one.
  define("BeforeGridText_Data", BeforeGridText());
  define("AfterGridText_Data", AfterGridText());
}

// The free notification moves along with the pointer; Notification depends on it to clear
// FDBGridEh when the grid is freed.
void TPrintDBGridEh::SetDBGridEh(TCustomDBGridEh* Value) {
  if (Value == FDBGridEh) return;
  if (FDBGridEh) FDBGridEh->RemoveFreeNotification(this);
  FDBGridEh = Value;
  if (FDBGridEh) FDBGridEh->FreeNotification(this);
}

void TPrintDBGridEh::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDBGridEh) {
    // Set directly, not through SetDBGridEh: the grid is already being freed and needs no call to
    // unsubscribe from it.
    FDBGridEh = nullptr;
    if (FRun) FRun->GridGone();
  }
  // Each removed component is passed on; the run picks out its dataset, which Prepare registered
  // with this printer.
  if (Operation == opRemove && FRun) FRun->ComponentGone(AComponent);
}

void TPrintDBGridEh::SetUnits(TMeasureUnits Value) {
  if (Value == FUnits) return;
  FUnits = Value;
  // Margins read from a layout are already in the layout's unit, so converting them while loading
  // would change them a second time.
  if (ComponentState().Contains(csLoading)) return;
  for (Currency* m : {&FPage->TopMargin, &FPage->BottomMargin, &FPage->LeftMargin, &FPage->RightMargin})
    *m = ConvertMargin(*m, Value);
}

// Margins count from the paper edge but the canvas starts at the printable area, so half of the
// unprintable width or height is taken off. At 600 dpi 2 cm are 472 pixels; with 4960 full and
// 4760 printable pixels ox is 100, Left 372 and Right 4760 + 100 - 472 = 4388.
TPrintGeometry TPrintDBGridEh::Geometry(TVirtualPrinter* Printer) const {
  TPrintGeometry g;
  // With no printer installed the resolution is taken as 600 dpi, so no device is asked for it.
  bool none = Printer->GetPrinters()->Count() == 0;
  g.DpiX = none ? 600 : Printer->GetPixelsPerInchX();
  g.DpiY = none ? 600 : Printer->GetPixelsPerInchY();
  int screen = Screen ? Screen->PixelsPerInch() : 96;
  // Printer pixels per screen pixel: 600 against 96 gives 6.25. Larger over smaller keeps the
  // factor at 1 or more.
  g.Sx = double(std::max(screen, g.DpiX)) / std::min(screen, g.DpiX);
  g.Sy = double(std::max(screen, g.DpiY)) / std::min(screen, g.DpiY);
  int w = Printer->GetPageWidth(), h = Printer->GetPageHeight();
  int ox = (Printer->GetFullPageWidth() - w) / 2, oy = (Printer->GetFullPageHeight() - h) / 2;
  double d = FUnits == MM ? 2.54 : 1;
  auto px = [d](int dpi, Currency m) { return int(Round(dpi * m.ToDouble() / d)); };
  g.Left = px(g.DpiX, FPage->LeftMargin) - ox;
  g.Top = px(g.DpiY, FPage->TopMargin) - oy;
  g.Right = w + ox - px(g.DpiX, FPage->RightMargin);
  g.Bottom = h + oy - px(g.DpiY, FPage->BottomMargin);
  bool flat = FDBGridEh && FDBGridEh->Flat();
  g.PadX = int(Round(2 * g.Sx));
  g.PadY = int(Round(flat ? g.Sy : 2 * g.Sy));
  g.LineExtra = int(Round(flat ? g.Sy / 2 : g.Sy));
  // A hundredth of an inch at the mean resolution: 600 by 600 dpi gives 6 pixels.
  g.LineWidth = int(Round((g.DpiX + g.DpiY) / 200.0));
  return g;
}

void TPrintDBGridEh::PrintGridTo(TVirtualPrinter* Printer) {
  assert(Printer);
  if (FRun) throw EInvalidOperation(SGridPrintingEh);
  TDataSet* ds = FDBGridEh ? FDBGridEh->DataSet() : nullptr;
  if (!ds || !ds->Active()) return;
  TPrintRun run(this, Printer);
  // Declared after run, so it is destroyed before it. While it lives FRun is set, which is what
  // Printing(), the refusal above and Notification look at.
  TRestore running(FRun, &run);
  run.Execute();
}

String TPrintDBGridEh::DocumentName() const {
  for (int i = 0; i < FTitle->Count(); ++i)
    if (!Trim(FTitle->Strings(i)).empty()) return Trim(FTitle->Strings(i));
  return String();
}

void TPrintDBGridEh::ShowPreview() {
  // Checked before the shared preview is touched, so a refused call leaves the settings of the
  // running print alone.
  if (FRun) throw EInvalidOperation(SGridPrintingEh);
  TPrinterPreview* preview = GetSharedPrinterPreview();
  // A handler set by the application replaces the built-in one, which shows the dialog and then
  // calls ShowPreview again.
  preview->SetSetupHandler(OnPrinterSetupDialog ? OnPrinterSetupDialog
                                                : TNotifyEvent::Lambda([this](TObject* s) { SetupAndPreview(s); }));
  preview->SetPrintSource(this);
  preview->SetDocumentName(DocumentName());
  PrintGridTo(preview);
}

// The dialog edits the copy in v, so cancelling leaves margins, options and font name as they
// were. Margins go in and out in the current Units without conversion.
bool TPrintDBGridEh::RunSetupDialog() {
  TPrnDBGridEhSetupValues v;
  v.TopMargin = FPage->TopMargin;
  v.BottomMargin = FPage->BottomMargin;
  v.LeftMargin = FPage->LeftMargin;
  v.RightMargin = FPage->RightMargin;
  v.FitGridToPageWidth = FOptions.Contains(pghFitGridToPageWidth);
  v.FitingByColWidths = FOptions.Contains(pghFitingByColWidths);
  v.OptimalColWidths = FOptions.Contains(pghOptimalColWidths);
  v.RowAutoStretch = FOptions.Contains(pghRowAutoStretch);
  v.Colored = FOptions.Contains(pghColored);
  v.PrintFontName = FPrintFontName;
  if (!PrnDBGridEhSetupDialog()->Execute(v)) return false;
  FPage->TopMargin = v.TopMargin;
  FPage->BottomMargin = v.BottomMargin;
  FPage->LeftMargin = v.LeftMargin;
  FPage->RightMargin = v.RightMargin;
  // Each flag is included or excluded, so a box cleared in the dialog also clears its option.
  const std::pair<bool, TPrintDBGridEhOption> flags[] = {
      {v.FitGridToPageWidth, pghFitGridToPageWidth}, {v.FitingByColWidths, pghFitingByColWidths},
      {v.OptimalColWidths, pghOptimalColWidths},     {v.RowAutoStretch, pghRowAutoStretch},
      {v.Colored, pghColored}};
  for (auto [on, option] : flags) {
    if (on) FOptions.Include(option);
    else FOptions.Exclude(option);
  }
  FPrintFontName = v.PrintFontName;
  return true;
}

void TPrintDBGridEh::SetupAndPreview(TObject*) {
  if (RunSetupDialog()) ShowPreview();
}
