/*
 * Converts a view's bounds to target pixels, paints its background and frame there, and replaces
 * bracketed expressions in its texts by their values. PrepareDrawing has to come first: it stores
 * the canvas, the scale and the pixel rectangle that the painting methods read, and DrawOnCanvas
 * keeps that order. For printing, the tag text and hyperlink are saved, overwritten with their
 * results and later restored, so the expressions can be evaluated again. The data set is held as a
 * pointer plus a name that outlives it. The highlight and format classes at the end are settings
 * copied through Assign.
 */
#include "report/model/frxView.h"

#include "core/ClassBuilder.h"
#include "core/Coord.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/GdiDC.h"
#include "gui/WideLines.h"
#include "report/model/frxDBSet.h"
#include "report/serialize/frxDrawnProperties.h"
#include "report/common/frxKind.h"
#include "report/model/frxReport.h"
#include "report/common/frxUtils.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Target pixels stay within the drawing range, whatever a scale or a bound says.
int Pixel(Extended v) { return static_cast<int>(std::lround(ClampCoord(static_cast<double>(v)))); }

}  // namespace

// ================================================================ TfrxView

KELM_PUBLISH(TfrxView) { Published(b); }

TfrxView::TfrxView(TComponent* AOwner) : TfrxReportComponent(AOwner) {
  SetStoreFullAttributes(true);
}

TfrxView::~TfrxView() = default;

void TfrxView::SetDataSet(TfrxDataSet* Value) {
  AssignReference<TfrxDataSet>(this, FDataSet, Value);
  // The copy of the name lets DataSetName still answer after the data set is removed.
  FDataSetName = Value ? Value->UserName() : String();
}

// A bound data set is asked directly, so a change of its user name shows at once.
String TfrxView::DataSetName() const { return FDataSet ? FDataSet->UserName() : FDataSetName; }

void TfrxView::SetDataSetName(const String& Value) {
  // Stored before the lookup, so the name is kept even when there is no report or no match yet.
  FDataSetName = Value;
  if (Value.empty()) {
    AssignReference<TfrxDataSet>(this, FDataSet, nullptr);
    return;
  }
  TfrxReport* report = FindParentReport();
  if (!report) return;
  if (TfrxDataSet* ds = TfrxDataSet::FindByUserName(nullptr, Value, report)) AssignReference<TfrxDataSet>(this, FDataSet, ds);
}

void TfrxView::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxReportComponent::Notification(AComponent, Operation);
  // Without this the view would keep a pointer to a destroyed data set. FDataSetName stays as it
  // is.
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

void TfrxView::PrepareDrawing(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) {
  FCanvas = Canvas;
  FScaleX = ScaleX;
  FScaleY = ScaleY;
  FOffsetX = OffsetX;
  FOffsetY = OffsetY;
  Extended l = AbsLeft(), t = AbsTop();
  // Each edge is rounded from its absolute position, not from a rounded width, so adjoining views
  // meet. At scale 1, left 10.4 and width 10.3 give 10 and 21, and a neighbour at 20.7 also starts
  // at 21; adding rounded parts would give 20.
  FX = Pixel(l * ScaleX + OffsetX);
  FY = Pixel(t * ScaleY + OffsetY);
  FX1 = Pixel((l + Width()) * ScaleX + OffsetX);
  FY1 = Pixel((t + Height()) * ScaleY + OffsetY);
  // The shadow lies within the object's own bounds. At left 0, width 100, shadow 4 and scale 1,
  // FX1 becomes 96 and the shadow takes the rest.
  if (FFrame.DropShadow()) {
    FX1 -= Pixel(FFrame.ShadowWidth() * ScaleX);
    FY1 -= Pixel(FFrame.ShadowWidth() * ScaleY);
  }
  // The horizontal scale sets the thickness of all four sides. A thin frame can round to 0: width
  // 1 at scale 0.4.
  FFrameWidth = Pixel(FFrame.Width() * ScaleX);
}

void TfrxView::PaintBackground() {
  if (!FCanvas) return;
  if (FColor != clNone) {
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(FColor);
    FCanvas->FillRect(TRect{FX, FY, FX1, FY1});
  }
  // A hatch over the background; bsClear names no hatch and draws nothing.
  if (FBrushStyle != bsSolid && FBrushStyle != bsClear) {
    // The two styles excluded above come first in the enumeration, so subtracting 2 maps the next
    // one to GDI's hatch 0. The hatch takes the frame's colour, not the background's.
    HBRUSH hatch = CreateHatchBrush(static_cast<int>(FBrushStyle) - 2, ColorToRGB(FFrame.Color()));
    HDC dc = FCanvas->Handle();
    HGDIOBJ old = SelectObject(dc, hatch);
    // No outline around the hatch. With a null pen GDI fills one pixel less at the right and
    // bottom, which the + 1 below makes up for.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    ::Rectangle(dc, FX, FY, FX1 + 1, FY1 + 1);
    // The old objects go back in before the deletion, because GDI does not delete a brush that is
    // still selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, old);
    DeleteObject(hatch);
  }
}

void TfrxView::DrawWideLine(int X1, int Y1, int X2, int Y2, int Width) {
  if (!FCanvas) return;
  if (Width == 0) Width = 1;
  int h = Width / 2;
  // Centres the lines on the given one: width 5 takes the offsets -2 to 2, width 4 takes -2 to 1,
  // the extra line falling on the lower side.
  int e = Width % 2 == 0 ? 1 : 0;
  // Int64 keeps the difference of two far apart coordinates from overflowing. The lines are
  // shifted across the longer direction; equal spans count as vertical.
  bool horizontal = std::abs(Int64(X2) - X1) > std::abs(Int64(Y2) - Y1);
  ShiftedLines(FCanvas, X1, Y1, X2, Y2, -h, h - e, !horizontal);
}

void TfrxView::PaintFrame() {
  if (!FCanvas) return;
  // Drawn before the test for sides, so a view without a frame line can still have a shadow.
  if (FFrame.DropShadow()) {
    FCanvas->Pen()->SetStyle(psSolid);
    FCanvas->Pen()->SetWidth(1);
    FCanvas->Pen()->SetColor(FFrame.ShadowColor());
    int d = Pixel(FFrame.ShadowWidth() * FScaleX);
    // The line is moved by d / 2 because DrawWideLine centres it. With FX1 = 96 and d = 4 it is
    // centred on 98 and covers 96 to 99, just outside the reduced rectangle.
    DrawWideLine(FX1 + d / 2, FY + d, FX1 + d / 2, FY1, d);
    int e = Pixel(FFrame.ShadowWidth() * FScaleY);
    DrawWideLine(FX + e, FY1 + e / 2, FX1 + e, FY1 + e / 2, e);
  }
  if (FFrame.Typ().Bits() == 0 || FFrame.Color() == clNone || FFrame.Width() == 0) return;
  TfrxFrameStyle style = FFrame.Style();
  FCanvas->Pen()->SetColor(FFrame.Color());
  // A double frame is made of solid strokes, so it takes the same pen as a solid one.
  if (style == fsSolid || style == fsDouble) {
    FCanvas->Pen()->SetStyle(psSolid);
    FCanvas->Pen()->SetWidth(FFrameWidth);
  } else {
    FCanvas->Pen()->SetStyle(static_cast<TPenStyle>(style));  // fsDash .. fsDashDotDot match psDash .. psDashDotDot
    // GDI draws dashes only with a pen one pixel wide; PaintSide gets the thickness by repeating
    // the line through DrawWideLine.
    FCanvas->Pen()->SetWidth(1);
  }
  FCanvas->Brush()->SetStyle(bsSolid);
  if (style != fsSolid) {
    if (FColor == clNone) FCanvas->Brush()->SetStyle(bsClear);
    else FCanvas->Brush()->SetColor(FColor);
  }
  if (style == fsSolid && FFrame.Typ() == TfrxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}) {
    // A whole solid frame is one closed line: the same pixels as its four sides (each side's
    // last pixel is the next one's first), drawn as one stroke.
    const TPoint outline[] = {{FX, FY}, {FX1, FY}, {FX1, FY1}, {FX, FY1}, {FX, FY}};
    FCanvas->Polyline(outline, 5);
    return;
  }
  // The index in this array is the side number PaintSide expects, so the order has to match its
  // switch.
  const TfrxFrameType sides[] = {ftLeft, ftRight, ftTop, ftBottom};
  for (int s = 0; s < 4; ++s)
    if (FFrame.Typ().Contains(sides[s])) PaintSide(s);
}

void TfrxView::PaintSide(int Side) {
  int w = FFrameWidth;
  int x1, y1, x2, y2;
  switch (Side) {
    case 0: x1 = FX; y1 = FY; x2 = FX; y2 = FY1; break;
    case 1: x1 = FX1; y1 = FY; x2 = FX1; y2 = FY1; break;
    case 2: x1 = FX; y1 = FY; x2 = FX1; y2 = FY; break;
    // LineTo leaves out the end pixel. At width 1 the right and bottom sides would both stop short
    // of the lower right corner, so the bottom one runs a pixel further; the other three corners
    // are the first pixel of some side.
    default: x1 = FX; y1 = FY1; x2 = FX1 + (w == 1 ? 1 : 0); y2 = FY1; break;
  }
  auto segment = [&](int ax, int ay, int bx, int by) {
    FCanvas->MoveTo(ax, ay);
    FCanvas->LineTo(bx, by);
  };
  switch (FFrame.Style()) {
    case fsSolid: segment(x1, y1, x2, y2); return;
    case fsDouble: break;
    default: DrawWideLine(x1, y1, x2, y2, w); return;
  }
  // Double: w outside, on the edge in the background colour, w inside. The outer line grows
  // by w at an end whose neighbouring side is drawn, the inner one shrinks there.
  bool vertical = Side < 2;
  TfrxFrameTypes typ = FFrame.Typ();
  // The start is the top end of a vertical side and the left end of a horizontal one.
  bool startJoined = vertical ? typ.Contains(ftTop) : typ.Contains(ftLeft);
  bool endJoined = vertical ? typ.Contains(ftBottom) : typ.Contains(ftRight);
  int out = Side == 0 || Side == 2 ? -w : w;  // away from the object
  // For a left side with all sides drawn, w = 2, FX = 10, FY = 20 and FY1 = 60, the outer line is
  // at x = 8 from 18 to 62 and the inner one at x = 12 from 22 to 58.
  auto line = [&](int offset, int grow) {
    int a = startJoined ? grow : 0, b = endJoined ? grow : 0;
    if (vertical) segment(x1 + offset, y1 - a, x2 + offset, y2 + b);
    else segment(x1 - a, y1 + offset, x2 + b, y2 + offset);
  };
  line(out, w);
  // Without a background colour the gap keeps whatever is already on the canvas. The pen colour is
  // put back afterwards for the inner line and the sides still to come, as PaintFrame sets it only
  // once.
  if (FColor != clNone) {
    TColor pen = FCanvas->Pen()->Color();
    FCanvas->Pen()->SetColor(FColor);
    line(0, 0);
    FCanvas->Pen()->SetColor(pen);
  }
  line(-out, -w);
}

void TfrxView::DrawOnCanvas(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) {
  PrepareDrawing(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  PaintBackground();
  PaintFrame();
}

String TfrxView::Expand(const String& Text) {
  if (Text.find('[') == String::npos) return Text;
  TfrxReport* report = FindParentReport();
  // Positions in UTF-16 code units, so characters of any width count as one step.
  WideString s = Utf8ToUtf16(Text);
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != u'[') {
      ++i;
      continue;
    }
    // The scanner counts from 1. In "Total: [x] EUR" the bracket is at index 7, so start is 8 and
    // end becomes 10; the test below holds as 8 + 1 + 1 = 10 and s[9] is the closing bracket.
    int start = static_cast<int>(i) + 1, end = 0;
    WideString expression;
    ScanBracketedExpressionW(s, u"[", u"]", start, end, expression);
    // An opening bracket without its closing one leaves the rest of the text as it is.
    bool closed = std::size_t(start) + expression.size() + 1 == std::size_t(end) && s[std::size_t(end) - 1] == u']';
    if (!closed) break;
    // Without a report the expression is replaced by an empty text.
    WideString value = Utf8ToUtf16(report ? VarToStr(report->Calc(Utf16ToUtf8(expression))) : String());
    s = s.substr(0, i) + value + s.substr(static_cast<std::size_t>(end));  // end: the closing bracket, 1-based
    // Continues behind the inserted value, so brackets within a result are not evaluated in this
    // pass.
    i += value.size();
  }
  return Utf16ToUtf8(s);
}

void TfrxView::FetchData() {
  // Overwrites the expressions with their results; SaveStateForPrint has to run before, or they
  // are lost.
  FTagStr = Expand(FTagStr);
  FURL = Expand(FURL);
}

void TfrxView::SaveStateForPrint() {
  TfrxReportComponent::SaveStateForPrint();
  FSavedTagStr = FTagStr;
  FSavedURL = FURL;
}

void TfrxView::RestoreStateAfterPrint() {
  TfrxReportComponent::RestoreStateAfterPrint();
  FTagStr = FSavedTagStr;
  FURL = FSavedURL;
}

void TfrxView::DrawnProperties(TfrxDrawnProperties& List) const {
  TfrxReportComponent::DrawnProperties(List);
  using C = TfrxView;
  using F = TfrxFrame;
  List.SetLevel(C::StaticClass());
  // Getters and names are paired by position, so a new property belongs at the same place in both
  // lists.
  List.AddAll<TfrxGetters<&C::BrushStyle>, TfrxGetters<&C::Align>, TfrxGetters<&C::Color>,
              TfrxGetters<&C::Frame, &F::Color>, TfrxGetters<&C::Frame, &F::DropShadow>,
              TfrxGetters<&C::Frame, &F::ShadowColor>, TfrxGetters<&C::Frame, &F::ShadowWidth>,
              TfrxGetters<&C::Frame, &F::Style>, TfrxGetters<&C::Frame, &F::Typ>, TfrxGetters<&C::Frame, &F::Width>,
              TfrxGetters<&C::Cursor>, TfrxGetters<&C::Printable>, TfrxGetters<&C::TagStr>, TfrxGetters<&C::URL>>(
      {"BrushStyle", "Align", "Color", "Frame.Color", "Frame.DropShadow", "Frame.ShadowColor", "Frame.ShadowWidth",
       "Frame.Style", "Frame.Typ", "Frame.Width", "Cursor", "Printable", "TagStr", "URL"});
}

// ================================================================ highlight and format

KELM_PUBLISH(TfrxHighlight) { Published(b); }

TfrxHighlight::TfrxHighlight() {
  FFont.SetName("Arial");
  FFont.SetSize(10);
  FFont.SetColor(clRed);
  FFont.SetCharset(DefaultCharset);
}

TfrxHighlight::~TfrxHighlight() = default;

// The target keeps its own Active: one that is active stays so and takes on the new look. Null or
// a source of another class changes nothing.
void TfrxHighlight::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxHighlight*>(Source);
  if (!s) return;
  FFont.Assign(&s->FFont);
  FColor = s->FColor;
  FCondition = s->FCondition;
}

KELM_PUBLISH(TfrxFormat) { Published(b); }

void TfrxFormat::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxFormat*>(Source);
  // A source of another class is passed over silently, and all three fields stay as they are.
  if (!s) return;
  FDecimalSeparator = s->FDecimalSeparator;
  FFormatStr = s->FFormatStr;
  FKind = s->FKind;
}

KELM_PUBLISH(TfrxStretcheable) { Published(b); }
