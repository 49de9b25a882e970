#include "report/model/frxMemoView.h"

#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/FloatFormat.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "report/model/frxDBSet.h"
#include "report/serialize/frxDrawnProperties.h"
#include "report/model/frxExpressionCache.h"
#include "report/common/frxKind.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

int RoundPx(Extended v) { return static_cast<int>(std::lround(static_cast<double>(v))); }

String TypeName(const char* Key, const char* Fallback) {
  String t = ReportResources()->TextOf(Key);
  return t == Key ? String(Fallback) : t;
}

// The lines as one text without the line break after the last.
String JoinedText(const TWideStrings* Lines) {
  String t = Lines->Text();
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
  else if (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

bool IsZero(const Variant& v) {
  if (VarIsNull(v) || VarIsEmpty(v) || VarIsStr(v)) return false;
  return VariantsEqual(v, Variant(0));
}

// Replaces every occurrence of Token (ASCII case ignored) in Text.
String ReplaceAllNoCase(const String& Text, const String& Token, const String& By) {
  String upper = UpperCase(Text), token = UpperCase(Token), out;
  std::size_t from = 0;
  for (std::size_t p; (p = upper.find(token, from)) != String::npos; from = p + token.size()) {
    out.append(Text, from, p - from);
    out += By;
  }
  out.append(Text, from, String::npos);
  return out;
}

const char* const kTotalPagesToken = "[TotalPages#]";

// A bracketed expression's "#" format suffix (" #N0.00", " #Dyyyy", ...) cut off: Expr is
// what is left to evaluate, Format the format the suffix gives (nullptr without one).
void SplitFormatSuffix(const String& Expression, String& Expr, std::unique_ptr<TfrxFormat>& Format) {
  Expr = Expression;
  Format.reset();
  std::size_t hash = Expression.find(" #");
  if (hash == String::npos) return;
  String suffix = Expression.substr(hash + 2);
  if (suffix.empty() || suffix.find(')') != String::npos) return;
  Expr = Expression.substr(0, hash);
  Format = std::make_unique<TfrxFormat>();
  switch (suffix[0]) {
    case 'B': case 'b': Format->SetKind(fkBoolean); break;
    case 'D': case 'd': case 'T': case 't': Format->SetKind(fkDateTime); break;
    case 'N': case 'n': {
      Format->SetKind(fkNumeric);
      for (char& c : suffix)
        if (c == ',' || c == '-') {
          Format->SetDecimalSeparator(String(1, c));
          c = '.';
        }
      break;
    }
    default: Format->SetKind(fkText); break;
  }
  Format->SetFormatStr(Copy(suffix, 2, 255));
}

bool IsTotalPagesToken(const String& Expr) { return SameText(Trim(Expr), "TOTALPAGES#"); }

}  // namespace

// The text cut at its bracketed expressions: literal pieces, each followed by an expression
// with its binding and its format, the last one by none. An expanded text is the pieces with
// each expression's text between them, as the scan of the whole text would give.
struct TfrxCustomMemoView::TBoundText {
  struct TPiece {
    String Literal;
    bool HasExpression = false;
    bool TotalPages = false;  // the total-pages placeholder, left for the drawing
    TfrxBoundExpression* Expression = nullptr;
    std::unique_ptr<TfrxFormat> Format;
  };
  unsigned Generation = 0;
  String Source, Delimiters;
  bool HasExpressions = false;
  std::vector<TPiece> Pieces;
};

// The text left while the object is split across pages: the lines it had when the split
// began, from byte Offset of line Line on, the first of them started by the tags that give it
// the look it had (Prefix). Each page's part is taken off the front without copying the rest:
// a text of any length costs its length over all its pages.
struct TfrxCustomMemoView::TPart {
  std::vector<String> Lines;
  std::size_t Line = 0, Offset = 0;
  String Prefix;
  bool Empty() const { return Line >= Lines.size(); }
};

// The first lines of the part left, as many as make up about Budget bytes: cut after a blank
// near the budget where a line is longer (a word is not cut where that can be helped).
struct TfrxCustomMemoView::TFitWindow {
  std::vector<String> Lines;
  bool Continues = false, LastLineCut = false;

  TFitWindow(const TPart& Part, std::size_t Budget) {
    std::size_t taken = 0;
    for (std::size_t k = Part.Line; k < Part.Lines.size(); ++k) {
      const String& whole = Part.Lines[k];
      const std::size_t from = k == Part.Line ? std::min(Part.Offset, whole.size()) : 0;
      const std::string_view text = std::string_view(whole).substr(from);
      String line = k == Part.Line ? Part.Prefix : String();
      if (taken + text.size() <= Budget) {
        line += text;
        Lines.push_back(std::move(line));
        taken += text.size() + 2;
        if (taken >= Budget && k + 1 < Part.Lines.size()) {
          Continues = true;
          return;
        }
        continue;
      }
      std::size_t cut = Budget > taken ? Budget - taken : 0;
      // After the last blank within the last quarter of the budget, else at a character.
      const std::size_t blank = text.rfind(' ', cut);
      if (blank != std::string_view::npos && blank + 1 >= cut - cut / 4) cut = blank + 1;
      while (cut > 0 && !IsCharStart(text, cut)) --cut;
      if (cut == 0) cut = Utf8CharLen(text, 0);
      line += text.substr(0, cut);
      Lines.push_back(std::move(line));
      Continues = LastLineCut = true;
      return;
    }
  }
};

// ================================================================ TfrxCustomMemoView

KELM_PUBLISH(TfrxCustomMemoView) {}

TfrxCustomMemoView::TfrxCustomMemoView(TComponent* AOwner)
    : TfrxStretcheable(AOwner) {
  SetStoreFullAttributes(false);
}

TfrxCustomMemoView::~TfrxCustomMemoView() = default;

void TfrxCustomMemoView::SetFlowTo(TfrxCustomMemoView* Value) {
  if (FFlowTo == Value) return;
  if (FFlowTo) FFlowTo->RemoveFreeNotification(this);
  FFlowTo = Value;
  if (FFlowTo) FFlowTo->FreeNotification(this);
}

void TfrxCustomMemoView::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxStretcheable::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFlowTo) FFlowTo = nullptr;
}

bool TfrxCustomMemoView::HighlightStored() const { return !Trim(FHighlight.Condition()).empty(); }

void TfrxCustomMemoView::SetStyle(const String& Value) {
  FStyle = Value;
  TfrxReport* report = FindParentReport();
  if (report && report->Styles()) CopyStyleItem(report->Styles()->FindByName(Value));
}

void TfrxCustomMemoView::CopyStyleItem(TfrxStyleItem* Item) {
  if (!Item) return;
  SetColor(Item->Color());
  SetFont(Item->Font());
  Frame()->Assign(Item->Frame());
}

String TfrxCustomMemoView::Text() const { return JoinedText(&FMemo); }
void TfrxCustomMemoView::SetText(const String& Value) { FMemo.SetText(Value); }
WideString TfrxCustomMemoView::ObjectText() const { return Utf8ToUtf16(FMemo.Text()); }
void TfrxCustomMemoView::SetObjectText(const WideString& Value) { FMemo.SetText(Utf16ToUtf8(Value)); }
void TfrxCustomMemoView::SetObjectTextUtf8(const String& Value) {
  // A stray byte goes in held, as the wide form would have it; text that holds none goes in as
  // it is.
  if (HasRawStrayBytes(Value)) FMemo.SetText(HeldText(Value));
  else FMemo.SetText(Value);
}

String TfrxCustomMemoView::ObjectTextUtf8() const {
  // The lines are kept in UTF-8 already; a stray byte comes out held, as through UTF-16, so
  // both ways give the same text.
  return HeldText(FMemo.Text());
}

String TfrxCustomMemoView::DisplayTypeName() const { return TypeName("obText", "Text object"); }
String TfrxSysMemoView::DisplayTypeName() const { return TypeName("obSysText", "System text"); }

KELM_PUBLISH(TfrxMemoView) { Published(b); }
KELM_PUBLISH(TfrxSysMemoView) { Published(b); }

TfrxDrawText& TfrxCustomMemoView::DrawTextEngine() const {
  TfrxReport* report = FindParentReport();
  return report ? report->DrawTextEngine() : SharedDrawText();
}

// ---------------------------------------------------------------- geometry

void TfrxCustomMemoView::PrepareDrawing(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                                        Extended OffsetY) {
  TfrxStretcheable::PrepareDrawing(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  Extended w = Frame()->Width();
  TfrxFrameTypes typ = Frame()->Typ();
  int gx = RoundPx(FGapX * ScaleX), gy = RoundPx(FGapY * ScaleY);
  FTextRect.Left = PixelLeft() + (typ.Contains(ftLeft) ? RoundPx((w * ScaleX - 1) / 2) : 0) + gx;
  FTextRect.Top = PixelTop() + (typ.Contains(ftTop) ? RoundPx((w * ScaleY - 1) / 2) : 0) + gy;
  FTextRect.Right = PixelRight() - (typ.Contains(ftRight) ? RoundPx(w * ScaleX / 2) : 0) - gx + 1;
  FTextRect.Bottom = PixelBottom() - (typ.Contains(ftBottom) ? RoundPx(w * ScaleY / 2) : 0) - gy + 1;
}

Extended TfrxCustomMemoView::HorizontalAllowance() const {
  Extended w = Frame()->Width(), r = 2 * FGapX;
  if (Frame()->Typ().Contains(ftLeft)) r += (w - 1) / 2;
  if (Frame()->Typ().Contains(ftRight)) r += w / 2;
  if (Frame()->DropShadow()) r += Frame()->ShadowWidth();
  return r;
}

Extended TfrxCustomMemoView::VerticalAllowance() const {
  Extended w = Frame()->Width(), r = 2 * FGapY;
  if (Frame()->Typ().Contains(ftTop)) r += (w - 1) / 2;
  if (Frame()->Typ().Contains(ftBottom)) r += w / 2;
  if (Frame()->DropShadow()) r += Frame()->ShadowWidth();
  return r;
}

void TfrxCustomMemoView::SetUpLayout(TfrxDrawText& D) {
  if (FHighlight.Active()) {
    D.AssignFont(FHighlight.Font());
  } else {
    D.AssignFont(Font());
  }
  D.SetLayoutOptions(FWordWrap, FAllowHTMLTags, FRotation, FClipped, FWordBreak, FRTLReading);
  D.SetSpacing(FLineSpacing, FCharSpacing, FParagraphGap);
}

void TfrxCustomMemoView::PrepareTextLayout(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                                           Extended OffsetY, const TFitWindow* Fit) {
  TfrxDrawText& D = DrawTextEngine();
  SetUpLayout(D);
  if (FHighlight.Active()) SetColor(FHighlight.Color());
  auto layOut = [&] {
    if (Fit) D.LayoutText(Fit->Lines);
    else D.LayoutText(&FMemo);
  };
  if (!IsDesigning() && FAutoWidth) {
    TRect big{0, 0, 10000, 10000};
    D.SetRects(big, big, 1, 1);
    layOut();
    Extended old = Width(), now = D.LayoutWidth() + HorizontalAllowance();
    SetWidth(now);
    if (FHAlign == haRight) SetLeft(Left() + old - now);
    else if (FHAlign == haCenter) SetLeft(Left() + (old - now) / 2);
    if (Parent()) Parent()->ArrangeAlignedChildren();
  }
  PrepareDrawing(nullptr, 1, 1, 0, 0);
  TRect own = FTextRect;
  // The view keeps the target's geometry for drawing background and frame.
  PrepareDrawing(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  TRect target = FTextRect;
  D.SetRects(own, target, ScaleX, ScaleY);
  if (Fit) D.SetLayoutToFit(true, Fit->Continues, Fit->LastLineCut);
  TScopeExit whole([&] { D.SetLayoutToFit(false); });
  layOut();
}

// ---------------------------------------------------------------- measuring

Extended TfrxCustomMemoView::CalcHeight() {
  TfrxDrawText& D = DrawTextEngine();
  D.Acquire();
  TScopeExit release([&] { D.Release(); });
  SetUpLayout(D);
  if (FAutoWidth) {
    TRect big{0, 0, 10000, 10000};
    D.SetRects(big, big, 1, 1);
  } else {
    PrepareDrawing(nullptr, 1, 1, 0, 0);
    D.SetRects(FTextRect, FTextRect, 1, 1);
  }
  D.LayoutText(&FMemo);
  return RoundPx(D.LayoutHeight() + VerticalAllowance());
}

Extended TfrxCustomMemoView::CalcWidth() {
  TfrxDrawText& D = DrawTextEngine();
  D.Acquire();
  TScopeExit release([&] { D.Release(); });
  SetUpLayout(D);
  TRect big{0, 0, 10000, 10000};
  D.SetRects(big, big, 1, 1);
  D.LayoutText(&FMemo);
  return RoundPx(D.LayoutWidth() + HorizontalAllowance());
}

// ---------------------------------------------------------------- splitting across pages

void TfrxCustomMemoView::ResetPart() {
  FPart = std::make_unique<TPart>();
  FPart->Lines.reserve(std::size_t(FMemo.Count()));
  for (int i = 0; i < FMemo.Count(); ++i) FPart->Lines.push_back(FMemo.Line(i));
}

bool TfrxCustomMemoView::HasPartText() const { return FPart && !FPart->Empty(); }

String TfrxCustomMemoView::PartTextUtf8() const {
  if (!HasPartText()) return String();
  String text = FPart->Prefix;
  for (std::size_t k = FPart->Line; k < FPart->Lines.size(); ++k) {
    const String& line = FPart->Lines[k];
    text.append(line, k == FPart->Line ? std::min(FPart->Offset, line.size()) : 0, String::npos);
    text += "\r\n";
  }
  return text;
}

WideString TfrxCustomMemoView::PartText() const { return Utf8ToUtf16(PartTextUtf8()); }

void TfrxCustomMemoView::SetPartText(const WideString& Value) {
  TWideStrings lines;
  lines.SetText(Utf16ToUtf8(Value));
  FPart = std::make_unique<TPart>();
  for (int i = 0; i < lines.Count(); ++i) FPart->Lines.push_back(lines.Line(i));
}

Extended TfrxCustomMemoView::FitPart() {
  // A highlight colours the object only while it is split or drawn.
  TScopeExit color([this, saved = Color()] { SetColor(saved); });
  TfrxDrawText& D = DrawTextEngine();
  D.Acquire();
  TScopeExit release([&] { D.Release(); });
  if (!FPart) FPart = std::make_unique<TPart>();
  TPart& part = *FPart;
  // The first lines of what is left, as many as the box may hold and more; while they are too
  // few to say where the box ends, twice as many. A page costs what it holds, not what is left.
  const double lineHeight = std::max(1.0, std::abs(double(Font()->Size())) * 96 / 72);
  const double lines = std::max(0.0, double(Height())) / (lineHeight + std::max(0.0, double(FLineSpacing))) + 2;
  const double perLine = std::max(16.0, 4 * std::max(0.0, double(Width())) / lineHeight);
  std::size_t budget = std::size_t(std::clamp(lines * perLine, 256.0, 1e9));
  std::unique_ptr<TFitWindow> window;
  for (;;) {
    window = std::make_unique<TFitWindow>(part, budget);
    PrepareTextLayout(nullptr, 1, 1, 0, 0, window.get());
    if (!window->Continues || !D.NeedsMoreText()) break;
    budget *= 2;
  }
  // What fits goes on this page; the rest begins where the layout's first line left out does,
  // without the blank the line broke at.
  int line = 0, ch = 0;
  String prefix;
  const bool split = D.OverflowStart(line, ch, prefix);
  std::vector<String>& fitting = window->Lines;
  if (split) {
    String& last = fitting[std::size_t(line)];
    const std::size_t bytes = Utf8Advance(last, 0, ch);
    // Line 0 begins with the tags the part was started with: they are not in the lines.
    const bool inPrefix = line == 0 && bytes < part.Prefix.size();
    std::size_t from = line > 0 ? bytes : inPrefix ? part.Offset : part.Offset + bytes - part.Prefix.size();
    const String& source = part.Lines[part.Line + std::size_t(line)];
    if (!inPrefix && from < source.size() && source[from] == ' ') ++from;
    assert(from <= source.size() && bytes <= last.size());
    last.resize(bytes);
    fitting.resize(std::size_t(line) + (bytes > 0 ? 1 : 0));
    part.Line += std::size_t(line);
    part.Offset = from;
    part.Prefix = prefix;
  } else {
    // All of it printed: the copy of the text goes.
    std::vector<String>().swap(part.Lines);
    part.Line = part.Offset = 0;
    part.Prefix.clear();
  }
  FMemo.Clear();
  for (String& l : fitting) FMemo.Add(l);
  Extended unused = D.UnusedHeight();
  return unused == 0 ? Height() : unused;
}

// ---------------------------------------------------------------- drawing

String TfrxCustomMemoView::WithTotalPages(const String& Text) const {
  if (!FAllowExpressions || Text.find('[') == String::npos) return Text;
  return ReplaceAllNoCase(Text, kTotalPagesToken, IntToStr(FTotalPages));
}

void TfrxCustomMemoView::ReplaceTotalPages() {
  // A text without brackets holds no placeholder: there is nothing to replace or remember.
  if (FPlaceholderText.empty() && !FMemo.Contains('[')) {
    FReplacedText.clear();
    return;
  }
  const String current = FMemo.Text();
  const String& text = !FPlaceholderText.empty() && current == FReplacedText ? FPlaceholderText : current;
  String replaced = WithTotalPages(text);
  if (replaced != text) {
    FPlaceholderText = text;
    FReplacedText = replaced;
  } else {
    FPlaceholderText.clear();
    FReplacedText.clear();
  }
  if (replaced != current) FMemo.SetText(replaced);
}

bool TfrxCustomMemoView::ShowsTotalPages() const {
  if (!FPlaceholderText.empty()) return true;
  if (!FAllowExpressions || !FMemo.Contains('[')) return false;
  const String& text = FMemo.Text();
  return FAllowExpressions && text.find('[') != String::npos &&
         UpperCase(text).find(UpperCase(kTotalPagesToken)) != String::npos;
}

void TfrxCustomMemoView::DrawOnCanvas(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                                      Extended OffsetY) {
  if (!IsDesigning()) {
    ReplaceTotalPages();
  } else if (HasDataBinding()) {
    FMemo.SetText("[" + DataSet()->UserName() + ".\"" + DataField() + "\"]");
  }
  // A highlight colours the object only while it is split or drawn.
  TScopeExit color([this, saved = Color()] { SetColor(saved); });
  TfrxDrawText& D = DrawTextEngine();
  D.Acquire();
  TScopeExit release([&] { D.Release(); });
  // The layout leaves the view prepared for this canvas: background and frame draw from it.
  PrepareTextLayout(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  PaintBackground();
  PaintFrame();
  if (FUnderlines && FRotation == 0) DrawUnderlines();
  D.DrawLayout(Canvas, FHAlign, FVAlign);
}

void TfrxCustomMemoView::DrawUnderlines() {
  TCanvas* c = DrawCanvas();
  if (!c) return;
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetColor(Frame()->Color());
  c->Pen()->SetWidth(PixelFrameWidth());
  c->Pen()->SetMode(pmCopy);
  double step = double(DrawTextEngine().LineStep() * DrawScaleY());
  if (step <= 0) return;
  // Only the rules on the canvas are drawn: a tall object has millions of them.
  const TRect clip = c->ClipRect();
  const double first = std::max(1.0, std::floor((clip.Top - PixelTop()) / step));
  for (double y = PixelTop() + first * step; y < PixelBottom() && y <= clip.Bottom + step; y += step) {
    c->MoveTo(PixelLeft(), int(std::lround(y)));
    c->LineTo(PixelRight(), int(std::lround(y)));
  }
}

// ---------------------------------------------------------------- filling

String TfrxCustomMemoView::FormatValue(const Variant& Value, TfrxFormat* Format) {
  if (VarIsNull(Value) || VarIsEmpty(Value)) return String();
  TfrxFormat* f = Format ? Format : &FDisplayFormat;
  try {
    switch (f->Kind()) {
      case fkText: return VarToStr(Value);
      case fkNumeric: {
        const String& fs = f->FormatStr();
        Extended v = Value.AsDouble();
        String r = !fs.empty() && fs[0] == '#' ? FormatFloat(fs, v) : ::Format(fs, {v});
        const String& sep = f->DecimalSeparator();
        char own = FormatSettings().DecimalSeparator;
        if (sep.size() == 1 && sep[0] != own) std::replace(r.begin(), r.end(), own, sep[0]);
        return r;
      }
      case fkDateTime: return FormatDateTime(f->FormatStr(), Value.AsDateTime());
      case fkBoolean: {
        const String& fs = f->FormatStr();
        std::size_t comma = fs.find(',');
        String no = comma == String::npos ? fs : fs.substr(0, comma);
        String yes = comma == String::npos ? String() : fs.substr(comma + 1);
        return VariantsEqual(Value, Variant(true)) ? yes : no;
      }
    }
  } catch (const std::exception&) {
  }
  return VarToStr(Value);
}

String TfrxCustomMemoView::EvaluateExpressionText(const String& Expression) {
  String expression;
  std::unique_ptr<TfrxFormat> format;
  SplitFormatSuffix(Expression, expression, format);
  if (IsTotalPagesToken(expression)) {
    FValue = Variant(String(kTotalPagesToken));
  } else {
    TfrxReport* report = FindParentReport();
    if (!report) throw Exception(Format(ReportResources()->TextOf("exMemoNoReport"), {Name()}));
    FValue = report->Calc(expression);
  }
  if (FHideZeros && IsZero(FValue)) return String();
  return FormatValue(FValue, format.get());
}

TfrxCustomMemoView::TBoundText* TfrxCustomMemoView::BoundText(TfrxReport& Report, const String& Text) {
  const unsigned generation = Report.ExpressionCache()->Generation();
  if (FBound && FBound->Generation == generation && FBound->Source == Text && FBound->Delimiters == FExpressionDelimiters)
    return FBound.get();
  const String& delimiters = FExpressionDelimiters;
  std::size_t comma = delimiters.find(',');
  const String open = comma == String::npos ? delimiters : delimiters.substr(0, comma);
  const String close = Copy(comma == String::npos ? String() : delimiters.substr(comma + 1), 1, 255);
  for (const String* d : {&open, &close})
    for (char c : *d)
      if (static_cast<unsigned char>(c) > 127) return nullptr;
  ++ExpressionWork().Scans;
  auto bound = std::make_unique<TBoundText>();
  bound->Generation = generation;
  bound->Source = Text;
  bound->Delimiters = delimiters;
  // The scan of ExpandExpressionsAscii, done once: what it would splice in for an expression
  // is evaluated from the piece instead.
  std::size_t literal = 0, i = 0;
  while (!open.empty() && !close.empty()) {
    std::size_t at = Text.find(open, i);
    if (at == String::npos) break;
    int start = int(at) + 1, end = 0;
    String inner;
    ScanBracketedExpressionAscii(Text, open, close, start, end, inner);
    bool closed = std::size_t(start - 1) + open.size() + inner.size() + close.size() == std::size_t(end) &&
                  Text.compare(std::size_t(end) - close.size(), close.size(), close) == 0;
    if (!closed) break;
    i = std::size_t(end);
    if (inner.empty()) continue;
    TBoundText::TPiece& piece = bound->Pieces.emplace_back();
    piece.Literal = Text.substr(literal, at - literal);
    piece.HasExpression = true;
    String expression;
    SplitFormatSuffix(inner, expression, piece.Format);
    piece.TotalPages = IsTotalPagesToken(expression);
    if (!piece.TotalPages) piece.Expression = &Report.BindExpression(expression, true);
    literal = i;
  }
  bound->HasExpressions = !bound->Pieces.empty();
  bound->Pieces.emplace_back().Literal = Text.substr(literal);
  FBound = std::move(bound);
  return FBound.get();
}

void TfrxCustomMemoView::BindExpressions() {
  TfrxReport* report = FindParentReport();
  if (report && FAllowExpressions && !HasDataBinding()) BoundText(*report, FMemo.Text());
  if (report && !FHighlight.Condition().empty()) report->BindExpression(FHighlight.Condition(), true);
}

void TfrxCustomMemoView::ExpandExpressions() {
  TfrxReport* report = FindParentReport();
  String text = FMemo.Text();
  if (TBoundText* bound = report ? BoundText(*report, text) : nullptr) {
    if (!bound->HasExpressions) return;
    String out;
    for (const TBoundText::TPiece& piece : bound->Pieces) {
      out += piece.Literal;
      if (!piece.HasExpression) continue;
      FValue = piece.TotalPages ? Variant(String(kTotalPagesToken)) : report->Calc(*piece.Expression);
      if (!(FHideZeros && IsZero(FValue))) out += FormatValue(FValue, piece.Format.get());
    }
    FMemo.SetText(out);
    return;
  }
  String delimiters = FExpressionDelimiters;
  std::size_t comma = delimiters.find(',');
  String open8 = comma == String::npos ? delimiters : delimiters.substr(0, comma);
  String close8 = comma == String::npos ? String() : delimiters.substr(comma + 1);
  auto ascii = [](const String& T) {
    for (char c : T)
      if (static_cast<unsigned char>(c) > 127) return false;
    return true;
  };
  if (ascii(open8) && ascii(close8)) {
    // The usual delimiters are ASCII: the UTF-8 text is scanned as it is, byte by byte, with
    // the same result as by character.
    ExpandExpressionsAscii(open8, Copy(close8, 1, 255));
    return;
  }
  ++ExpressionWork().Scans;
  WideString open = Utf8ToUtf16(open8);
  WideString close = Utf8ToUtf16(comma == String::npos ? String() : Copy(close8, 1, 255));
  WideString s = Utf8ToUtf16(FMemo.Text());
  if (open.empty() || close.empty() || s.find(open) == WideString::npos) return;
  std::size_t i = 0;  // 0-based
  for (;;) {
    std::size_t at = s.find(open, i);
    if (at == WideString::npos) break;
    int start = int(at) + 1, end = 0;
    WideString inner;
    ScanBracketedExpressionW(s, open, close, start, end, inner);
    // An opening delimiter without its closing one leaves the rest of the text as it is.
    bool closed = std::size_t(start - 1) + open.size() + inner.size() + close.size() == std::size_t(end) &&
                  s.compare(std::size_t(end) - close.size(), close.size(), close) == 0;
    if (!closed) break;
    if (inner.empty()) {
      i = std::size_t(end);
      continue;
    }
    WideString value = Utf8ToUtf16(EvaluateExpressionText(Utf16ToUtf8(inner)));
    s = s.substr(0, std::size_t(start - 1)) + value + s.substr(std::size_t(end));
    i = std::size_t(start - 1) + value.size();
  }
  FMemo.SetText(Utf16ToUtf8(s));
}

void TfrxCustomMemoView::ExpandExpressionsAscii(const String& Open, const String& Close) {
  ++ExpressionWork().Scans;
  String s = FMemo.Text();
  if (Open.empty() || Close.empty() || s.find(Open) == String::npos) return;
  std::size_t i = 0;  // 0-based
  for (;;) {
    std::size_t at = s.find(Open, i);
    if (at == String::npos) break;
    int start = int(at) + 1, end = 0;
    String inner;
    ScanBracketedExpressionAscii(s, Open, Close, start, end, inner);
    // An opening delimiter without its closing one leaves the rest of the text as it is.
    bool closed = std::size_t(start - 1) + Open.size() + inner.size() + Close.size() == std::size_t(end) &&
                  s.compare(std::size_t(end) - Close.size(), Close.size(), Close) == 0;
    if (!closed) break;
    if (inner.empty()) {
      i = std::size_t(end);
      continue;
    }
    String value = EvaluateExpressionText(inner);
    s.replace(std::size_t(start - 1), std::size_t(end) - std::size_t(start - 1), value);
    i = std::size_t(start - 1) + value.size();
  }
  FMemo.SetText(s);
}

void TfrxCustomMemoView::FetchData() {
  TfrxStretcheable::FetchData();
  TfrxReport* report = FindParentReport();
  if (HasDataBinding()) {
    TfrxDataSet* ds = DataSet();
    if (ds->IsBlobField(DataField())) {
      ds->CopyBlobTo(DataField(), &FMemo);
    } else {
      FValue = ds->GetValue(DataField());
      String text = FDisplayFormat.Kind() != fkText ? FormatValue(FValue, nullptr)
                                                      : Utf16ToUtf8(ds->DisplayText(DataField()));
      if (FHideZeros && IsZero(FValue)) text.clear();
      FMemo.SetText(text);
    }
  } else if (FAllowExpressions) {
    ExpandExpressions();
  }
  // The report's script variable "Value" is set with the script binding.
  FHighlight.SetActive(false);
  if (!FHighlight.Condition().empty() && report) {
    Variant v = report->Calc(report->BindExpression(FHighlight.Condition()));
    FHighlight.SetActive(VarIsOrdinal(v) || VarIsFloat(v) ? v.AsBoolean() : false);
  }
  if (FSuppressRepeated) {
    String text = FMemo.Text();
    if (!VarIsNull(FLastPrintedText) && VarToStr(FLastPrintedText) == text) FMemo.Clear();
    else FLastPrintedText = Variant(text);
  }
  if (FFlowTo) {
    ResetPart();
    FitPart();
    FFlowTo->SetText(PartTextUtf8());
    FFlowTo->SetAllowExpressions(false);
  }
}

// ---------------------------------------------------------------- print state and values

void TfrxCustomMemoView::SaveStateForPrint() {
  TfrxStretcheable::SaveStateForPrint();
  FTextSaved = !HasDataBinding();
  if (FTextSaved) FSavedText = FMemo.Text();
}

void TfrxCustomMemoView::RestoreStateAfterPrint() {
  if (FTextSaved) FMemo.SetText(FSavedText);
  FTextSaved = false;
  TfrxStretcheable::RestoreStateAfterPrint();
}

String TfrxCustomMemoView::ComponentValueText() { return WithTotalPages(Text()); }

void TfrxCustomMemoView::DrawnProperties(TfrxDrawnProperties& List) const {
  TfrxStretcheable::DrawnProperties(List);
  using C = TfrxCustomMemoView;
  List.SetLevel(C::StaticClass());
  using H = TfrxHighlight;
  List.AddAll<TfrxGetters<&C::AutoWidth>, TfrxGetters<&C::CharSpacing>, TfrxGetters<&C::Clipped>,
              TfrxGetters<&C::GapX>, TfrxGetters<&C::GapY>, TfrxGetters<&C::HAlign>,
              TfrxGetters<&C::Highlight, &H::Active>, TfrxGetters<&C::Highlight, &H::Color>,
              TfrxGetters<&C::Highlight, &H::Font, &TFont::Name>, TfrxGetters<&C::Highlight, &H::Font, &TFont::Size>,
              TfrxGetters<&C::Highlight, &H::Font, &TFont::Color>,
              TfrxGetters<&C::Highlight, &H::Font, &TFont::Style>,
              TfrxGetters<&C::Highlight, &H::Font, &TFont::Charset>, TfrxGetters<&C::LineSpacing>>(
      {"AutoWidth", "CharSpacing", "Clipped", "GapX", "GapY", "HAlign", "Highlight.Active", "Highlight.Color",
       "Highlight.Font.Name", "Highlight.Font.Size", "Highlight.Font.Color", "Highlight.Font.Style",
       "Highlight.Font.Charset", "LineSpacing"});
  // The highlight's look shows only while the run found its condition true; a page keeps the
  // look the run chose then, whatever the script made of it.
  for (const char* part : {"Highlight.Color", "Highlight.Font.Name", "Highlight.Font.Size", "Highlight.Font.Color",
                           "Highlight.Font.Style", "Highlight.Font.Charset"})
    List.Find(part)->Skip = [](const TfrxComponent* Object) {
      return !static_cast<const TfrxCustomMemoView*>(Object)->Highlight()->Active();
    };
  List.AddText("u");
  List.AddAll<TfrxGetters<&C::ParagraphGap>, TfrxGetters<&C::Rotation>, TfrxGetters<&C::RTLReading>,
              TfrxGetters<&C::Underlines>, TfrxGetters<&C::VAlign>, TfrxGetters<&C::WordBreak>,
              TfrxGetters<&C::WordWrap>>(
      {"ParagraphGap", "Rotation", "RTLReading", "Underlines", "VAlign", "WordBreak", "WordWrap"});
}
