/*
 * Keeps dot-matrix reports on a grid of character cells, 9.6 by 17 report pixels, and in one fixed
 * font. The objects' position and size setters snap a value before handing it to the base class,
 * while the page lets the base setter store a paper size first and then corrects it through
 * AssignPaper. Style flows down from the page: its SetFontStyle makes inheriting objects run
 * SetParentFont(true), which reads the page's style back. An object's own SetFontStyle ends that
 * inheritance.
 */
#include "report/model/frxDMPClass.h"
#include "report/model/frxModelText_p.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/SysUtils.h"
#include "report/serialize/frxDrawnProperties.h"
#include "report/common/frxRes.h"
#include "report/common/frxKind.h"

#include <cmath>

KELM_PUBLISH(TfrxDMPMemoView) { Published(b); }
KELM_PUBLISH(TfrxDMPLineView) { Published(b); }
KELM_PUBLISH(TfrxDMPCommand) { Published(b); }
KELM_PUBLISH(TfrxDMPPage) { Published(b); }

namespace {

// Halves go to the even cell, as the grid's rounding has always done.
Extended RoundCells(Extended Value, Extended Cell) { return std::nearbyint(Value / Cell) * Cell; }
Extended TruncCells(Extended Value, Extended Cell) { return std::trunc(Value / Cell) * Cell; }


// The object's page, when it is a dot-matrix page.
TfrxDMPPage* DMPPageOf(const TfrxComponent* Object) { return dynamic_cast<TfrxDMPPage*>(Object->Page()); }

}  // namespace

// Only bold, italic and underline reach the font; the other styles stay in the caller's style set
// and leave no trace here.
void ApplyDMPFont(TFont* Font, TfrxDMPFontStyles Styles) {
  // The change notification would make the object stop inheriting its font.
  TNotifyEvent saved = Font->OnChange();
  Font->SetOnChange(TNotifyEvent());
  // Runs on every way out, so the handler comes back even if one of the font setters throws.
  TScopeExit back([&] { Font->SetOnChange(saved); });
  Font->SetName("Courier New");
  Font->SetSize(12);
  TFontStyles style;
  if (Styles.Contains(fsxBold)) style += fsBold;
  if (Styles.Contains(fsxItalic)) style += fsItalic;
  if (Styles.Contains(fsxUnderline)) style += fsUnderline;
  Font->SetStyle(style);
}

// ================================================================ text

TfrxDMPMemoView::TfrxDMPMemoView(TComponent* AOwner) : TfrxCustomMemoView(AOwner) { ApplyFixedFont(); }

// Reads FFontStyle, so a new style must be stored before the call. With no gaps and no extra
// character spacing, the text keeps to the object's snapped edges.
void TfrxDMPMemoView::ApplyFixedFont() {
  ApplyDMPFont(Font(), FFontStyle);
  SetCharSpacing(0);
  SetLineSpacing(1);
  SetGapX(0);
  SetGapY(0);
}

void TfrxDMPMemoView::SetFontStyle(TfrxDMPFontStyles Value) {
  FFontStyle = Value;
  // Calls the TfrxComponent version directly, past this class's own override.
  TfrxComponent::SetParentFont(false);
  ApplyFixedFont();
}

void TfrxDMPMemoView::SetLeft(Extended Value) {
  // Align() is read at the moment of the call. At 25 a right-aligned object lands on 19.2, any
  // other on 28.8.
  TfrxCustomMemoView::SetLeft(Align() == baRight ? TruncCells(Value, fr1CharX) : RoundCells(Value, fr1CharX));
}
void TfrxDMPMemoView::SetTop(Extended Value) { TfrxCustomMemoView::SetTop(RoundCells(Value, fr1CharY)); }
void TfrxDMPMemoView::SetWidth(Extended Value) { TfrxCustomMemoView::SetWidth(RoundCells(Value, fr1CharX)); }
void TfrxDMPMemoView::SetHeight(Extended Value) { TfrxCustomMemoView::SetHeight(RoundCells(Value, fr1CharY)); }

void TfrxDMPMemoView::SetParentFont(bool Value) {
  TfrxCustomMemoView::SetParentFont(Value);
  if (!Value) return;
  // Without a dot-matrix page the object keeps the style it has. The fixed font is applied again
  // either way, after the base call, so it has the last word on the font.
  if (TfrxDMPPage* page = DMPPageOf(this)) FFontStyle = page->FontStyle();
  ApplyFixedFont();
}

String TfrxDMPMemoView::DisplayTypeName() const { return TypeName("obDMPText", "Dot-matrix text object"); }

// Widens the pixel bounds by half a cell on each side, lets the base class draw the frame there,
// then puts the bounds back. At scale 1 and offset 0, an object at left 19.2 gets its frame at
// 14.4, drawn at pixel 14, which is also where a line object in the cell before it stands.
void TfrxDMPMemoView::PaintFrame() {
  const int x = PixelLeft(), y = PixelTop(), x1 = PixelRight(), y1 = PixelBottom();
  // The widened bounds serve this one drawing only; they are restored even if the base call
  // throws.
  TScopeExit back([&] { SetPixelBounds(x, y, x1, y1); });
  auto px = [](Extended v) { return int(std::lround(double(v))); };
  SetPixelBounds(px((AbsLeft() - fr1CharX / 2) * DrawScaleX() + DrawOffsetX()),
                 px((AbsTop() - fr1CharY / 2) * DrawScaleY() + DrawOffsetY()),
                 px((AbsLeft() + Width() + fr1CharX / 2) * DrawScaleX() + DrawOffsetX()),
                 px((AbsTop() + Height() + fr1CharY / 2) * DrawScaleY() + DrawOffsetY()));
  TfrxCustomMemoView::PaintFrame();
}

// Rounds the same way as SetHeight, so storing the result does not change it again: a text height
// of 55 becomes 3 lines, 51.
Extended TfrxDMPMemoView::CalcHeight() { return RoundCells(TfrxCustomMemoView::CalcHeight(), fr1CharY); }
Extended TfrxDMPMemoView::CalcWidth() { return RoundCells(TfrxCustomMemoView::CalcWidth(), fr1CharX); }

void TfrxDMPMemoView::DrawnProperties(TfrxDrawnProperties& List) const {
  TfrxCustomMemoView::DrawnProperties(List);
  List.SetLevel(TfrxDMPMemoView::StaticClass());
  List.Add<&TfrxDMPMemoView::FontStyle>("FontStyle");
}

// ================================================================ lines

void TfrxDMPLineView::SetFontStyle(TfrxDMPFontStyles Value) {
  FFontStyle = Value;
  TfrxComponent::SetParentFont(false);
}

void TfrxDMPLineView::SetLeft(Extended Value) {
  Extended x;
  // Negative positions step half a cell to the left of the cut value, so -5 gives -4.8. An
  // ordinary position of 20 is cut to 19.2 and moved to 24; setting 24 again gives 24, as 2.5
  // cells cut down to 2.
  if (Value < 0) x = TruncCells(Value, fr1CharX) - fr1CharX / 2;
  else if (Align() == baRight) x = RoundCells(Value, fr1CharX) - fr1CharX / 2;
  else x = TruncCells(Value, fr1CharX) + fr1CharX / 2;
  TfrxCustomLineView::SetLeft(x);
}

void TfrxDMPLineView::SetTop(Extended Value) {
  TfrxCustomLineView::SetTop(TruncCells(Value, fr1CharY) + fr1CharY / 2);
}

void TfrxDMPLineView::SetWidth(Extended Value) {
  // A line stretched to its parent's width is cut so that it does not outgrow the space: 105
  // becomes 96, where rounding would give 105.6.
  TfrxCustomLineView::SetWidth(Align() == baWidth ? TruncCells(Value, fr1CharX) : RoundCells(Value, fr1CharX));
}

void TfrxDMPLineView::SetParentFont(bool Value) {
  TfrxCustomLineView::SetParentFont(Value);
  if (!Value) return;
  // Only the style set is copied; unlike the text object, a line applies no font here.
  if (TfrxDMPPage* page = DMPPageOf(this)) FFontStyle = page->FontStyle();
}

String TfrxDMPLineView::DisplayTypeName() const { return TypeName("obDMPLine", "Dot-matrix line object"); }

void TfrxDMPLineView::DrawnProperties(TfrxDrawnProperties& List) const {
  TfrxCustomLineView::DrawnProperties(List);
  List.SetLevel(TfrxDMPLineView::StaticClass());
  List.Add<&TfrxDMPLineView::FontStyle>("FontStyle");
}

// ================================================================ commands

void TfrxDMPCommand::SetLeft(Extended Value) { TfrxView::SetLeft(RoundCells(Value, fr1CharX)); }
void TfrxDMPCommand::SetTop(Extended Value) { TfrxView::SetTop(RoundCells(Value, fr1CharY)); }

String TfrxDMPCommand::DisplayTypeName() const { return TypeName("obDMPCmd", "Dot-matrix command object"); }

void TfrxDMPCommand::DrawnProperties(TfrxDrawnProperties& List) const {
  TfrxView::DrawnProperties(List);
  List.SetLevel(TfrxDMPCommand::StaticClass());
  List.Add<&TfrxDMPCommand::Command>("Command");
}

// ================================================================ the page

TfrxDMPPage::TfrxDMPPage(TComponent* AOwner) : TfrxReportPage(AOwner) { ApplyFixedFont(); }

void TfrxDMPPage::ApplyFixedFont() { ApplyDMPFont(Font(), FFontStyle); }

void TfrxDMPPage::SetFontStyle(TfrxDMPFontStyles Value) {
  FFontStyle = Value;
  ApplyFixedFont();
  // Setting ParentFont to true again is what makes an inheriting object fetch the style, so
  // FFontStyle must already hold the new value.
  for (TfrxComponent* c : AllObjects())
    if (c->ParentFont()) c->SetParentFont(true);
}

void TfrxDMPPage::SetPaperWidth(Extended Value) {
  TfrxReportPage::SetPaperWidth(Value);
  // The width goes to pixels, is rounded to whole cells and converted back: 793.7 pixels are 82.7
  // cells and become 83, or 796.8. PaperSize() is read after the base call, so the value that call
  // leaves is kept, and the height passes through unchanged.
  AssignPaper(PaperSize(), RoundCells(PaperWidth() * fr01cm, fr1CharX) / fr01cm, PaperHeight());
}

void TfrxDMPPage::SetPaperHeight(Extended Value) {
  TfrxReportPage::SetPaperHeight(Value);
  AssignPaper(PaperSize(), PaperWidth(), RoundCells(PaperHeight() * fr01cm, fr1CharY) / fr01cm);
}

void TfrxDMPPage::SetPaperSize(int Value) {
  TfrxReportPage::SetPaperSize(Value);
  // Choosing a size may change both dimensions, so both are rounded, after the base class has set
  // them.
  AssignPaper(PaperSize(), RoundCells(PaperWidth() * fr01cm, fr1CharX) / fr01cm,
              RoundCells(PaperHeight() * fr01cm, fr1CharY) / fr01cm);
}

void TfrxDMPPage::TakePrinterDefaults() {
  TfrxReportPage::TakePrinterDefaults();
  // The margins are one cell each, converted from pixels to the page's own unit.
  SetLeftMargin(fr1CharX / fr01cm);
  SetRightMargin(fr1CharX / fr01cm);
  SetTopMargin(fr1CharY / fr01cm);
  SetBottomMargin(fr1CharY / fr01cm);
  // Whole cells, cut down: the paper must hold every cell.
  AssignPaper(PaperSize(), TruncCells(PaperWidth() * fr01cm, fr1CharX) / fr01cm,
              TruncCells(PaperHeight() * fr01cm, fr1CharY) / fr01cm);
}

// ================================================================ start-up

namespace {

// The value itself is not used; the initialiser runs for its side effect while the program's
// statics are set up. Only the page class is registered here.
const bool kDMPRegistered = [] {
  RegisterClass(TfrxDMPPage::StaticClass());
  return true;
}();

}  // namespace
