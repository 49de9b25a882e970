// One print run of the grid printer: the printed columns and rows, their widths and heights,
// the horizontal page groups, the band and page loop, the cells, the footer totals and the
// page's grid lines drawn in one poly-polyline.
#include "grid/PrnDbgehRun.h"

#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "grid/CellTextEh.h"
#include "gui/ComCtrlsBasic.h"
#include "gui/Forms.h"
#include "gui/WinGDI.h"
#include "gui/Application.h"
#include "gui/Screen.h"
#include "core/Scope.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>

namespace {


// A string list's Text ends with a line break, which would be measured as one more line. Trailing
// blank lines go with it, and a list of only blank lines counts as empty.
String StringsText(TStrings* S) {
  String t = S->Text();
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  return t;
}

UINT AlignFlags(TAlignment A) {
  switch (A) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

bool IsIntegerField(TField* F) { return IsIntegerFieldType(F->DataType()); }

// A footer sum formatted as the footer, else the field, shows numbers.
String FormatSum(Currency Value, TField* Field, const String& FooterFormat) {
  // The order decides: the footer's format wins over the field's display format, and the field's
  // type counts only when both are empty. An integer field's sum is rounded to a whole number.
  Extended v = Value.ToExtended();
  if (!FooterFormat.empty()) return FormatFloat(FooterFormat, v);
  if (auto* n = dynamic_cast<TNumericField*>(Field); n && !n->DisplayFormat().empty())
    return FormatFloat(n->DisplayFormat(), v);
  if (IsIntegerField(Field)) return IntToStr(Round(v));
  if (auto* f = dynamic_cast<TFloatField*>(Field)) {
    if (f->Currency()) return FloatToStrF(v, ffCurrency, 18, FormatSettings().CurrencyDecimals);
    return FloatToStrF(v, ffGeneral, f->Precision(), 0);
  }
  if (auto* b = dynamic_cast<TBCDField*>(Field); b && b->Currency())
    return CurrToStrF(Value, ffCurrency, FormatSettings().CurrencyDecimals);
  return CurrToStr(Value);
}

// The print title: a title centred over every page's columns and cut at the page edges would
// show each page a piece of it ("项目合同打" | "印"); each page shows all of it instead, broken
// into lines between characters where a word is wider than the page's columns.
const UINT kPrintTitleFormat = DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;

}  // namespace

// Reads the dataset through the grid, so both must exist; PrintGridTo checks that before it makes
// a run.
TPrintRun::TPrintRun(TPrintDBGridEh* Owner, TVirtualPrinter* Printer)
    : FOwner(Owner), FPrinter(Printer), FGrid(Owner->DBGridEh()), FDataSet(FGrid->DataSet()),
      FCellFont(std::make_unique<TFont>()), FParams(std::make_unique<TColCellParamsEh>()) {}

TPrintRun::~TPrintRun() = default;

// ================================================================ the run

void TPrintRun::Execute() {
  // The columns are taken before the document is opened, so a failure here leaves nothing to undo.
  // From then on Finish runs whether the layout ends normally or by an exception.
  CollectColumns();
  FPrinter->SetTitle("表格信息");
  FPrinter->StartDocument();
  FStarted = true;
  // Finishing ends the document, which may raise: no destructor.
  TryFinally(
      [this] {
        Prepare();
        LayOut();
      },
      [this] { Finish(); });
}

// The order matters: rows and totals before the widths, since OptimalWidths walks the rows and
// sums them; the widths before PrepareCanvas, which forms the page groups; the groups before
// MeasureFrame, which measures the print title over them; and CountPages last, as it runs the
// whole layout.
void TPrintRun::Prepare() {
  FCanvas = FPrinter->GetCanvas();
  // Taken before OnBeforePrint, so Finish goes back to the user's row even when the event moves
  // the dataset.
  FBookmark = FDataSet->GetBookmark();
  // The owner gets the notice and hands it to ComponentGone.
  FDataSet->FreeNotification(FOwner);
  if (FOwner->OnBeforePrint) FOwner->OnBeforePrint(FOwner);
  FDataSet->DisableControls();
  // Remembered because OnBeforePrint may raise first; Finish must enable the controls only if they
  // were disabled here.
  FControlsDisabled = true;
  // The grid takes no input while its rows are printed.
  FGridWasEnabled = FGrid->Enabled();
  FGrid->SetEnabled(false);
  CollectRows();
  // One sum per column and footer row, stored row by row at Col + FooterRow * columns.
  FTotals.assign(FColumns.size() * std::max(0, FGrid->FooterRowCount()), Currency());
  FGeo = FOwner->Geometry(FPrinter);
  ComputeWidths();
  PrepareCanvas();
  MeasureFrame();
  TakeMacroValues();
  CountPages();
}

// Also runs after an abort or a failure, so each step first asks whether the object it needs still
// exists.
void TPrintRun::Finish() {
  // The canvas goes before the metafile it draws into. Both are still here only when the count
  // pass was broken off.
  FScratchCanvas.reset();
  FScratch.reset();
  if (Screen) Screen->SetCursor(crDefault);
  // Fired while the controls are still disabled and before the return to the bookmark, so moves
  // made in the event do not stick.
  if (!FOwnerGone && !FGridGone && FOwner->OnAfterPrint) FOwner->OnAfterPrint(FOwner);
  if (!FDataSetGone) {
    // The event or the run may have closed the dataset or deleted the row; then the position stays
    // where it is.
    if (FDataSet->Active() && !FBookmark.empty() && FDataSet->BookmarkValid(FBookmark))
      FDataSet->GotoBookmark(FBookmark);
    if (FControlsDisabled) FDataSet->EnableControls();
    if (!FOwnerGone) FDataSet->RemoveFreeNotification(FOwner);
  }
  if (!FGridGone) FGrid->SetEnabled(FGridWasEnabled);
  // Comes last because it may raise; by then the dataset and the grid are usable again.
  if (FStarted) FPrinter->FinishDocument();
}

void TPrintRun::ComponentGone(TComponent* Component) {
  // Only the pointers are compared, as the component is already being destroyed.
  if (Component == FDataSet) FDataSetGone = true;
}

// Abort() raises, which unwinds through the layout to Finish. The gone flags are tested first, so
// a freed dataset is not asked whether it is active.
void TPrintRun::CheckAlive() {
  if (FGridGone || FOwnerGone || FDataSetGone || !FDataSet->Active()) Abort();
}

// A rectangle takes its span of visible columns and a column selection takes its own set in its
// own order. Without either, and also with selected rows, all visible columns are printed.
void TPrintRun::CollectColumns() {
  TDBGridEhSelection* sel = FGrid->Selection();
  TColumnsEhList* visible = FGrid->VisibleColumns();
  switch (sel->SelectionKind()) {
    case gstRectangle: {
      int l = sel->CellRange()->LeftColumnIndex(), r = sel->CellRange()->RightColumnIndex();
      // The bounds are clamped to the visible list, so a left index of -1 starts at column 0.
      for (int i = std::max(0, l); i <= r && i < visible->Count(); ++i) FColumns.push_back(visible->Items(i));
      break;
    }
    case gstColumns:
      for (int i = 0; i < sel->ColumnSet()->Count(); ++i) FColumns.push_back(sel->ColumnSet()->Items(i));
      break;
    default:
      for (int i = 0; i < visible->Count(); ++i) FColumns.push_back(visible->Items(i));
  }
}

// Rows are kept as bookmarks, because the layout visits them again for measuring, counting and
// each page group. Footer rows follow the data rows, so their sums are complete when they are
// reached.
void TPrintRun::CollectRows() {
  TDBGridEhSelection* sel = FGrid->Selection();
  FDataSet->First();
  if (!FDataSet->IsEmpty()) {
    if (sel->SelectionKind() == gstRecordBookmarks) {
      // Every selected row in the selection's order.
      TBookmarkListEh* list = sel->RowBookmarks();
      // Rows deleted since they were selected are left out.
      for (int i = 0; i < list->Count(); ++i)
        if (FDataSet->BookmarkValid(list->Items(i))) FRows.push_back({list->Items(i)});
    } else if (sel->SelectionKind() == gstRectangle) {
      String bottom = sel->CellRange()->BottomRowBookmark();
      FDataSet->GotoBookmark(sel->CellRange()->TopRowBookmark());
      // The bottom row is included; comparing the position, not testing for equality, also ends
      // the loop when that row itself is not met.
      for (; !FDataSet->Eof() && FDataSet->CompareBookmarks(FDataSet->GetBookmark(), bottom) <= 0; FDataSet->Next())
        FRows.push_back({FDataSet->GetBookmark()});
    } else {
      for (; !FDataSet->Eof(); FDataSet->Next()) FRows.push_back({FDataSet->GetBookmark()});
    }
  }
  // A footer entry has no bookmark, and its Footer number of 0 or more tells it from a data row.
  for (int f = 0; f < FGrid->FooterRowCount(); ++f) FRows.push_back({String(), f});
  FDataSet->First();
}

void TPrintRun::ComputeWidths() {
  // A 64 pixel column at a scale of 6.25 prints 65 * 6.25 = 406 pixels wide.
  for (TColumnEh* c : FColumns) FWidths.push_back(int(Round((c->Width() + 1) * FGeo.Sx)));
  TPrintDBGridEhOptions o = FOwner->Options();
  if (o.Contains(pghOptimalColWidths)) OptimalWidths();
  // Without the fit option a grid wider than the page is spread over several page groups.
  if (!o.Contains(pghFitGridToPageWidth)) return;
  // Narrows the columns and keeps the font size; the total then fits and the scaling below is not
  // reached.
  if (o.Contains(pghFitingByColWidths)) FitWidthsToPage(FWidths, FGeo.Right - FGeo.Left - FGeo.LineWidth);
  long long total = FGeo.LineWidth;
  for (int w : FWidths) total += w;
  int page = FGeo.Right - FGeo.Left;
  if (page >= total) return;
  FMapped = true;
  FMapTotal = int(total);
  FMapPage = page;
  // The frame is enlarged instead of shrinking the cells. With Left 400, Right 4400 and a total of
  // 5000, k is 1.25 and the frame becomes 500 to 5500, just wide enough; ApplyFitMapping then
  // scales everything drawn, text included, by 4000 / 5000.
  double k = double(total) / page;
  FGeo.Left = int(Round(FGeo.Left * k));
  FGeo.Right = int(Round(FGeo.Right * k));
  FGeo.Top = int(Round(FGeo.Top * k));
  FGeo.Bottom = int(Round(FGeo.Bottom * k));
}

// Widths from the content: the title, every printed row's cell and the footers.
void TPrintRun::OptimalWidths() {
  // The titles replace the widths computed before, with 10 pixels as the least, and then the rows
  // can only widen them.
  if (Screen) Screen->SetCursor(crHourGlass);
  int extra = 2 * FGeo.PadX;
  auto widthOf = [this](TFont* Font, const String& Text) {
    SelectFont(Font);
    return FCanvas->TextWidth(Text);
  };
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    TColumnTitleEh* t = FColumns[i]->Title();
    String caption = t->Caption();
    // Only the last part of a multi-level caption counts for the column: "Address|City" is
    // measured as "City".
    if (FGrid->UseMultiTitle()) caption = caption.substr(caption.rfind('|') == String::npos ? 0 : caption.rfind('|') + 1);
    int w = TitleImageShown(t) ? int(Round(FGrid->TitleImages()->Width() * FGeo.Sx)) : widthOf(t->Font(), caption);
    FWidths[i] = std::max(10, w + extra);
  }
  for (const TRowRef& row : FRows) {
    GotoRow(row);
    // Sums build up row by row, so the footers at the end of FRows are measured with their final
    // values.
    if (row.Footer < 0) AddTotals();
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
      TColumnEh* c = FColumns[i];
      TCustomImageList* images = c->ImageList();
      int w = 0;
      if (row.Footer >= 0) w = widthOf(c->FooterAt(row.Footer)->Font(), FooterValue(int(i), row.Footer));
      else if (images && !c->ShowImageAndText()) w = int(Round(images->Width() * FGeo.Sx));
      else if (c->Checkboxes()) w = int(Round(CheckBoxGlyphSize * FGeo.Sx));
      else {
        TColCellParamsEh* p = CellParams(int(i));
        w = widthOf(p->Font(), p->Text());
        // A 16 pixel image at a scale of 6.25 adds (1 + 16 + 4) * 6.25 = 131 pixels beside the
        // text.
        if (images) w += int(Round(FGeo.Sx + FGeo.Sx * images->Width() + 4 * FGeo.Sx));
      }
      FWidths[i] = std::max(FWidths[i], w + extra);
    }
  }
  // LayOut adds the same rows again; sums kept from here would come out doubled.
  std::fill(FTotals.begin(), FTotals.end(), Currency());
  FPrintedRows = 0;
  FDataSet->First();
  if (Screen) Screen->SetCursor(crDefault);
}
// Window extent to viewport extent gives the scale: 5000 logical units onto 4000 pixels draw at
// 0.8. Both heights carry the same yx, so the vertical scale follows the horizontal one.
void TPrintRun::ApplyFitMapping() {
  if (!FMapped) return;
  HDC dc = FCanvas->Handle();
  int ratio = FGeo.DpiX == FGeo.DpiY;
  double yx = double(FGeo.DpiX) / FGeo.DpiY;
  if (!SetMapMode(dc, ratio ? MM_ISOTROPIC : MM_ANISOTROPIC))
    throw Exception(SSetMapModeEh);
  // In the isotropic mode Windows wants the window extent before the viewport extent, so keep this
  // order.
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, FMapTotal, int(Round(FMapTotal * yx)), nullptr);
  SetViewportExtEx(dc, FMapPage, int(Round(FMapPage * yx)), nullptr);
}

// Called for each new page, because NewPage may bring another canvas that has none of these
// settings.
void TPrintRun::PrepareCanvas() {
  FCanvas->Pen()->SetWidth(FGeo.LineWidth);
  FCanvas->Pen()->SetColor(clBlack);
  // Colour first: colouring a clear brush makes it solid again, and text would then be
  // printed on opaque white boxes.
  FCanvas->Brush()->SetColor(clWhite);
  FCanvas->Brush()->SetStyle(bsClear);
  SelectFont(FGrid->Font());
  ApplyFitMapping();
  // Formed again with each page from the same input. Widths and frame must not change once LayOut
  // has started, as it walks FGroups while NewPage refills it.
  FGroups = PrintPageGroups(FWidths, FGeo.Left, FGeo.Right, FGeo.LineWidth);
}

// The name is replaced on the canvas's copy, so the column's or grid's own font keeps its name.
void TPrintRun::SelectFont(TFont* Font) {
  FCanvas->Font()->Assign(Font);
  if (!FOwner->PrintFontName().empty()) FCanvas->Font()->SetName(FOwner->PrintFontName());
}

// The time is read once per call, so all pages of a pass show the same one. Page and Pages are
// left alone.
void TPrintRun::TakeMacroValues() {
  TDateTime now = Now();
  const TFormatSettings& fs = FormatSettings();
  FMacros.ShortDate = FormatDateTime(fs.ShortDateFormat, now);
  FMacros.LongDate = FormatDateTime(fs.LongDateFormat, now);
  FMacros.Time = FormatDateTime(fs.LongTimeFormat, now);
}

// ================================================================ heights

int TPrintRun::TextHeight(TFont* Font, const String& Text, int Width, bool Wrap) {
  // Leaves Font selected on the canvas, so a caller that draws afterwards must select its own.
  SelectFont(Font);
  TRect r{0, 0, std::max(1, Width), 0};
  HDC dc = FCanvas->Handle();
  // DT_CALCRECT only grows the rectangle and draws nothing. The blank stands in for an empty text
  // so that it still measures one line.
  DrawText(dc, Text.empty() ? String(" ") : Text, -1, &r,
           DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (Wrap ? UINT(DT_WORDBREAK) : 0u));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  return r.Height() + tm.tmExternalLeading;
}

void TPrintRun::MeasureFrame() {
  int headerH = ColontitleHeight(FOwner->PageHeader()), footerH = ColontitleHeight(FOwner->PageFooter());
  // Rows and rich text are laid out between these two; header and footer are drawn outside them.
  FAreaTop = FGeo.Top + headerH;
  FAreaBottom = FGeo.Bottom - footerH;
  // Default row height.
  SelectFont(FGrid->Font());
  TEXTMETRIC tm;
  GetTextMetrics(FCanvas->Handle(), &tm);
  int line = tm.tmHeight + tm.tmExternalLeading;
  // With a line of 100, RowLines 2, RowHeight 4 and a scale of 6.25 the row is 200 + 25 = 225
  // high. When both are 0 it is one line with padding above and below.
  if (FGrid->RowHeight() != 0 || FGrid->RowLines() != 0)
    FRowHeight = FGrid->RowLines() * line + int(Round(FGrid->RowHeight() * FGeo.Sy));
  else
    FRowHeight = FCanvas->TextHeight("Wg") + 2 * FGeo.PadY;
  // Text wraps when a row has room for more than one line, or when rows may stretch. The option
  // alone decides in MeasureRow whether wrapping makes a row taller.
  FWrapRows = FRowHeight > line + 2 * FGeo.PadY || FOwner->Options().Contains(pghRowAutoStretch);
  // The title row, one level.
  int tallest = 0, tallestLine = 0;
  for (TColumnEh* c : FColumns) {
    SelectFont(c->Title()->Font());
    GetTextMetrics(FCanvas->Handle(), &tm);
    tallest = std::max(tallest, FCanvas->TextHeight("Wg"));
    tallestLine = std::max(tallestLine, tm.tmHeight + tm.tmExternalLeading);
  }
  // Without columns there is no title font to ask, so the grid's stands in.
  if (FColumns.empty()) {
    SelectFont(FGrid->TitleFont());
    GetTextMetrics(FCanvas->Handle(), &tm);
    tallest = FCanvas->TextHeight("Wg");
    tallestLine = tm.tmHeight + tm.tmExternalLeading;
  }
  if (FGrid->TitleHeight() != 0 || FGrid->TitleLines() != 0)
    FTitleHeight = FGeo.PadY + FGrid->TitleLines() * tallestLine + int(Round(FGrid->TitleHeight() * FGeo.Sy)) +
                   (FGrid->Options().Contains(dgRowLines) ? FGeo.LineExtra : 0);
  else
    FTitleHeight = tallest + 2 * FGeo.PadY;
  // The tree's height replaces the one-level height. The tree needs the final widths, as captions
  // are measured wrapped in them.
  if (FGrid->UseMultiTitle()) {
    BuildTitleTree();
    FTitleHeight = THeadTreeNode::CalcTitleBandHeights(FTitleTree.get(),
                                                       [this](THeadTreeNode* n) { return MeasureTitleNode(n); });
  }
  // A height of 0 is what makes DrawBand skip the title row.
  if (!FGrid->Options().Contains(dgTitles)) FTitleHeight = 0;
  // The print title, whole over each page's columns.
  String title = StringsText(FOwner->Title());
  FPrintTitleHeight = 0;
  // The tallest of all page groups is taken, so each page has the same room for rows although a
  // narrow group breaks the title into more lines.
  for (std::size_t g = 0; !title.empty() && g < FGroups.size(); ++g) {
    int width = ColumnsWidth(g == 0 ? 0 : FGroups[g - 1] + 1, FGroups[g]);
    FPrintTitleHeight = std::max(FPrintTitleHeight, PrintTitleHeight(title, width - 2 * FGeo.PadX) + 2 * FGeo.PadY);
  }
  // Measuring left other fonts on the canvas.
  SelectFont(FGrid->Font());
}

// Texts are measured without wrapping, and the tallest of the three counts. At 600 dpi a text of
// 100 with a double line gives 100 + 30 + 30 + 20 = 180; a single line without text gives 30, and
// neither text nor line gives 0.
int TPrintRun::ColontitleHeight(TPageColontitle* Part) {
  int h = 0;
  for (TStrings* s : {Part->LeftText(), Part->CenterText(), Part->RightText()}) {
    String t = StringsText(s);
    if (!t.empty()) h = std::max(h, TextHeight(Part->Font(), t, FGeo.Right - FGeo.Left, false));
  }
  if (h > 0) h += int(Round(FGeo.DpiY / 20.0));
  if (Part->LineType() != pcltNon) h += int(Round(FGeo.DpiY / 20.0));
  if (Part->LineType() == pcltDoubleLine) h += int(Round(FGeo.DpiY / 30.0));
  return h;
}

void TPrintRun::DrawColontitle(TPageColontitle* Part, bool Header) {
  int h = ColontitleHeight(Part);
  if (h == 0) return;
  // The header grows down from the top margin and the footer up from the bottom one, by the same
  // height MeasureFrame took from the row area.
  TRect box{FGeo.Left, Header ? FGeo.Top : FGeo.Bottom - h, FGeo.Right, Header ? FGeo.Top + h : FGeo.Bottom};
  FMacros.Page = FCounting ? 0 : FPrinter->GetPageNumber();
  const std::pair<TStrings*, UINT> texts[] = {
      {Part->LeftText(), DT_LEFT}, {Part->CenterText(), DT_CENTER}, {Part->RightText(), DT_RIGHT}};
  for (auto [strings, align] : texts) {
    String t = ReplacePrintMacros(StringsText(strings), FMacros);
    if (t.empty()) continue;
    int th = TextHeight(Part->Font(), t, box.Width(), false);
    TRect r = box;
    // Each text keeps to the outer edge of the box, so a shorter one beside a taller one starts at
    // the top in the header and ends at the bottom in the footer.
    if (Header) r.Bottom = r.Top + th;
    else r.Top = r.Bottom - th;
    if (!FCounting) DrawText(FCanvas->Handle(), t, -1, &r, align | DT_NOPREFIX | DT_EXPANDTABS | DT_NOCLIP);
  }
  if (Part->LineType() == pcltNon || FCounting) return;
  int gap = int(Round(FGeo.DpiY / 20.0)), second = int(Round(FGeo.DpiY / 30.0));
  // For a header box of 180 at 600 dpi the line lies at 150 and the second at 130, below a text of
  // 100. The footer mirrors this.
  int y = Header ? box.Bottom - gap : box.Top + gap;
  FCanvas->MoveTo(FGeo.Left, y);
  FCanvas->LineTo(FGeo.Right, y);
  if (Part->LineType() == pcltDoubleLine) {
    y += Header ? -second : second;
    FCanvas->MoveTo(FGeo.Left, y);
    FCanvas->LineTo(FGeo.Right, y);
  }
}

// FRowHeight is the least. Text raises it by its own line breaks, and by wrapping only under
// pghRowAutoStretch.
int TPrintRun::MeasureRow(const TRowRef& Row) {
  int h = FRowHeight;
  GotoRow(Row);
  bool wrap = FOwner->Options().Contains(pghRowAutoStretch);
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    TColumnEh* c = FColumns[i];
    int w = DrawWidth(int(i)) - 2 * FGeo.PadX;
    if (Row.Footer >= 0) {
      // Uses the sums as they stand now, which are complete because all data rows come before the
      // footers.
      h = std::max(h, TextHeight(c->FooterAt(Row.Footer)->Font(), FooterValue(int(i), Row.Footer), w, wrap) +
                          2 * FGeo.PadY);
      continue;
    }
    // A checkbox or an image without text leaves the row at its default height.
    if (c->Checkboxes() || (c->ImageList() && !c->ShowImageAndText())) continue;
    TColCellParamsEh* p = CellParams(int(i));
    if (c->ImageList()) {
      // The same width DrawDataCell takes off for the image; if the two differed, wrapped text
      // would be drawn with other line breaks than measured.
      w -= ImageBoxWidth(c->ImageList()) + int(Round(FGeo.Sy));
      h = std::max(h, int(Round(c->ImageList()->Height() * FGeo.Sy + 4 * FGeo.Sy)));
    }
    h = std::max(h, TextHeight(p->Font(), p->Text(), w, wrap) + 2 * FGeo.PadY);
  }
  return h;
}

int TPrintRun::RowHeight(std::size_t Index) {
  // Each row is measured once: the count pass leaves its heights to the real one.
  if (FRowHeights.size() != FRows.size()) FRowHeights.assign(FRows.size(), -1);
  if (FRowHeights[Index] < 0) FRowHeights[Index] = MeasureRow(FRows[Index]);
  return FRowHeights[Index];
}

int TPrintRun::ImageBoxWidth(TCustomImageList* Images) const {
  return int(Round(Images->Width() * FGeo.Sy + 4 * FGeo.Sy));
}
// A footer has no record to go to. Staying put when the row is already current spares the dataset
// a move.
void TPrintRun::GotoRow(const TRowRef& Row) {
  if (Row.Footer >= 0) return;
  if (FDataSet->GetBookmark() != Row.Bookmark) FDataSet->GotoBookmark(Row.Bookmark);
}

// Reads the current record, so GotoRow must come first, and each data row may be added only once
// per pass. Null values leave the sum as it is.
void TPrintRun::AddTotals() {
  ++FPrintedRows;
  int n = int(FColumns.size());
  for (int r = 0; r < FGrid->FooterRowCount(); ++r)
    for (int i = 0; i < n; ++i) {
      TColumnFooterEh* f = FColumns[i]->FooterAt(r);
      if (f->ValueType() != fvtSum) continue;
      TField* field = FDataSet->FindField(f->FieldName().empty() ? FColumns[i]->FieldName() : f->FieldName());
      // With 3 columns, column 1 of footer row 1 is kept at 1 + 1 * 3 = 4; FooterValue uses the
      // same index.
      if (field && !field->IsNull()) FTotals[i + r * n] += field->AsCurrency();
    }
}

// Sums and counts cover the rows added so far. A sum whose field is not found prints "0", and
// other kinds are asked from the grid.
String TPrintRun::FooterValue(int Col, int FooterRow) {
  TColumnEh* c = FColumns[Col];
  TColumnFooterEh* f = c->FooterAt(FooterRow);
  switch (f->ValueType()) {
    case fvtSum: {
      TField* field = FDataSet->FindField(f->FieldName().empty() ? c->FieldName() : f->FieldName());
      return field ? FormatSum(FTotals[Col + FooterRow * int(FColumns.size())], field, f->DisplayFormat()) : "0";
    }
    case fvtCount:
      return f->DisplayFormat().empty() ? IntToStr(FPrintedRows) : FormatFloat(f->DisplayFormat(), FPrintedRows);
    default: return FGrid->GetFooterText(FooterRow, c);
  }
}

// ================================================================ pages and bands

void TPrintRun::CountPages() {
  bool needed = false;
  for (TPageColontitle* p : {FOwner->PageHeader(), FOwner->PageFooter()})
    for (TStrings* s : {p->LeftText(), p->CenterText(), p->RightText()}) needed = needed || NeedsPageCount(s->Text());
  FMacros.Pages = 1;
  if (!needed) return;
  if (Screen) Screen->SetCursor(crHourGlass);
  TCanvas* real = FCanvas;
  FScratch = std::make_unique<TMetafile>();
  // Made with the printer canvas as its reference, so text is measured for the printer and pages
  // break as in the real pass.
  FScratchCanvas = std::make_unique<TMetafileCanvas>(FScratch.get(), real->Handle());
  FCanvas = FScratchCanvas.get();
  PrepareCanvas();
  FCounting = true;
  FMacros.Pages = 1;
  // NewPage adds 1 to FMacros.Pages for each page after the first, hence the start at 1.
  LayOut();
  int pages = FMacros.Pages;
  FCounting = false;
  FCanvas = real;
  FScratchCanvas.reset();
  FScratch.reset();
  if (Screen) Screen->SetCursor(crDefault);
  // Counting may take a while, so date and time are read again for the pages really printed.
  TakeMacroValues();
  FMacros.Pages = pages;
  // Puts back what the count pass changed, or sums and counts would double and a still cleared
  // FFirstPage would leave the first page without rows. The row heights are kept on purpose.
  std::fill(FTotals.begin(), FTotals.end(), Currency());
  FPrintedRows = 0;
  FFirstPage = true;
  FDataSet->First();
}

void TPrintRun::NewPage() {
  if (FCounting) {
    ++FMacros.Pages;
  } else {
    FPrinter->StartNewPage();
    // Fetched anew, as the printer may give another canvas for the new page.
    FCanvas = FPrinter->GetCanvas();
  }
  PrepareCanvas();
  if (!FCounting) {
    DrawColontitle(FOwner->PageHeader(), true);
    DrawColontitle(FOwner->PageFooter(), false);
    // The header and footer leave their own font selected.
    SelectFont(FGrid->Font());
  }
}

// Rows are gathered into bands that fit the page height, and each band is printed once per page
// group: 3 bands over 2 groups take 6 pages. The same code serves the count pass, so whatever
// decides a page break must not depend on FCounting.
void TPrintRun::LayOut() {
  if (!FCounting) {
    // The first page comes with the opened document and not through NewPage, so its header and
    // footer are drawn here.
    DrawColontitle(FOwner->PageHeader(), true);
    DrawColontitle(FOwner->PageFooter(), false);
  }
  int rowsTop = FAreaTop + FPrintTitleHeight + FTitleHeight;
  int avail = FAreaBottom - rowsTop;
  // Margins, header, footer and titles together may use up the page; without this stop no row
  // could ever be placed.
  if (avail <= FGeo.LineWidth) throw Exception(SNoRowsAreaEh);
  FOffset = 0;
  // Reads the field, which may be null, and leaves FOffset at the height the text took.
  PrintRichText(FOwner->FBeforeGridText.get());
  if (FOffset >= avail) BreakPage();
  std::size_t next = 0;
  int bottom = FAreaTop;
  do {
    std::vector<int> heights;
    std::size_t first = next;
    // With avail 1000 and rows of 400 the sum goes 400, 800, and the third would make 1200, so two
    // rows go on each page. Only the first band has less room, by FOffset.
    int room = avail - FOffset, sum = 0;
    while (next < FRows.size()) {
      CheckAlive();
      int h = RowHeight(next);
      // A row that does not fit goes on; only on a page of its own it prints clipped.
      if (sum + h > room && (!heights.empty() || FOffset > 0)) break;
      h = std::min(h, room);
      heights.push_back(h);
      sum += h;
      if (FRows[next].Footer < 0) {
        // A height already measured comes back without moving the dataset, so the row has to be
        // made current before its values are added.
        GotoRow(FRows[next]);
        AddTotals();
      }
      ++next;
    }
    // With no rows at all this is passed over, and one band with just the titles is printed.
    if (heights.empty() && next < FRows.size()) {
      // The rich text above left no room for the first row.
      BreakPage();
      // Jumps to the loop's condition, which holds as rows are left. FOffset is now 0, so the next
      // turn takes at least one row.
      continue;
    }
    int top = FAreaTop + FOffset;
    for (std::size_t g = 0; g < FGroups.size(); ++g) {
      if (!FCounting && FPrinter->GetAborted()) Abort();
      CheckAlive();
      // The first band goes on the page already open, which is the one where the rich text ended.
      if (!FFirstPage) NewPage();
      FFirstPage = false;
      DrawBand(heights, first, int(g), top);
    }
    bottom = top + FPrintTitleHeight + FTitleHeight + sum;
    FOffset = 0;
  } while (next < FRows.size());
  // The text after the grid starts one line width below the last band, on that band's page.
  FOffset = bottom - FAreaTop + FGeo.LineWidth;
  PrintRichText(FOwner->FAfterGridText.get());
}

// Leaves FFirstPage alone: when the text above the grid breaks the page, the first band still
// belongs on the page it opened.
void TPrintRun::BreakPage() {
  NewPage();
  FOffset = 0;
}

// Prints as much as fits, breaks the page and goes on from the character reached, until the end.
// FOffset is left at the text's lower edge for whatever follows.
void TPrintRun::PrintRichText(TRichEditStrings* Text) {
  if (!Text || Text->IsEmpty()) return;
  TCustomRichEdit* edit = Text->RichEdit();
  // Counted in characters and not UTF-8 bytes, to be compared with the character position
  // FormatRange gives back; an "é" is two bytes but one character.
  int length = int(Utf8ToUtf32(edit->Text()).size());
  for (int first = 0;;) {
    if (!FCounting && FPrinter->GetAborted()) Abort();
    CheckAlive();
    TRect area{FGeo.Left, FAreaTop + FOffset, FGeo.Right, FAreaBottom};
    int bottom = area.Top;
    int next = edit->FormatRange(FCanvas->Handle(), area, first, FCounting, &bottom);
    // Nothing fitting on an empty page means the line is taller than the area. Lower down on a
    // page the same result only leads to a page break and another try.
    if (next == first && FOffset == 0) next = PrintClippedLine(edit, area, first, bottom);
    if (next > first) FOffset = bottom - FAreaTop;
    if (next >= length) return;
    BreakPage();
    first = next;
  }
}

// A line taller than the whole area between header and footer: laid out in an area just tall
// enough for it alone and clipped to the real one, so the text goes on on the next page.
int TPrintRun::PrintClippedLine(TCustomRichEdit* Edit, const TRect& Area, int First, int& Bottom) {
  HDC dc = FCanvas->Handle();
  int step = std::max(1, Area.Height());
  // Starts at twice the area's height and adds one more each time until a line fits, measuring
  // only.
  for (int h = Area.Height() + step; h > 0; h += step) {
    TRect tall{Area.Left, Area.Top, Area.Right, Area.Top + h};
    int b = 0;
    int next = Edit->FormatRange(dc, tall, First, true, &b);
    if (next == First) continue;
    if (!FCounting) {
      SaveDC(dc);
      IntersectClipRect(dc, Area.Left, Area.Top, Area.Right, Area.Bottom);
      Edit->FormatRange(dc, tall, First, false, &b);
      RestoreDC(dc, -1);
    }
    // Reports the page as full, so text that follows goes on the next one.
    Bottom = Area.Bottom;
    return next;
  }
  return First;
}
void TPrintRun::DrawBand(const std::vector<int>& Heights, std::size_t First, int Group, int Top) {
  // The count pass needs only the number of pages, which LayOut has from the heights.
  if (FCounting) return;
  // With groups {1, 4}, group 0 prints columns 0 to 1 and group 1 columns 2 to 4.
  int firstCol = Group == 0 ? 0 : FGroups[Group - 1] + 1, lastCol = FGroups[Group];
  int top = Top;
  if (FPrintTitleHeight > 0) DrawPrintTitle(firstCol, lastCol, top);
  top += FPrintTitleHeight;
  if (FTitleHeight > 0) DrawTitleRow(firstCol, lastCol, top);
  top += FTitleHeight;
  // Forgotten with each page, so a hidden duplicate never refers to a value on another page.
  FLastTexts.assign(FColumns.size(), String());
  int lw = FGeo.LineWidth;
  for (std::size_t r = 0; r < Heights.size(); ++r) {
    const TRowRef& row = FRows[First + r];
    GotoRow(row);
    int x = FGeo.Left + lw;
    for (int c = firstCol; c <= lastCol; ++c) {
      CheckAlive();
      int w = DrawWidth(c);
      TRect cell{x, top, x + w, top + Heights[r]};
      if (row.Footer >= 0) DrawFooterCell(c, row.Footer, cell);
      else DrawDataCell(c, cell, r == 0);
      // Each cell adds its bottom and right line, half a line width inside its edge; only the
      // first column adds the left one, so shared edges are drawn once.
      AddLine(cell.Left, cell.Bottom - lw / 2 - 1, cell.Right, cell.Bottom - lw / 2 - 1);
      AddLine(cell.Right - lw / 2 - 1, cell.Top, cell.Right - lw / 2 - 1, cell.Bottom);
      if (c == firstCol) AddLine(FGeo.Left + lw / 2, cell.Top, FGeo.Left + lw / 2, cell.Bottom);
      x += w;
      // A cell's events may have closed the dataset: stop before the grid repaints over it.
      CheckAlive();
      // Keeps the program responding during a long print. Handlers run here may free the grid, the
      // dataset or the printer component, hence the check at the start of the next cell.
      if (Application) Application->ProcessMessages();
    }
    top += Heights[r];
  }
  // Drawn after all cells, since a later cell's background would cover lines drawn earlier.
  FlushLines();
}

int TPrintRun::ColumnsWidth(int First, int Last) const {
  int width = 0;
  for (int c = First; c <= Last; ++c) width += DrawWidth(c);
  return width;
}

// Measures with the flags DrawPrintTitle draws with, so the lines break at the same places.
int TPrintRun::PrintTitleHeight(const String& Title, int Width) {
  SelectFont(FGrid->TitleFont());
  TRect r{0, 0, std::max(1, Width), 0};
  HDC dc = FCanvas->Handle();
  DrawText(dc, Title, -1, &r, DT_CALCRECT | kPrintTitleFormat);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  return r.Height() + tm.tmExternalLeading;
}

void TPrintRun::DrawPrintTitle(int FirstCol, int LastCol, int Top) {
  int lw = FGeo.LineWidth;
  TRect box{FGeo.Left + lw, Top, FGeo.Left + lw + ColumnsWidth(FirstCol, LastCol), Top + FPrintTitleHeight};
  if (FOwner->Options().Contains(pghColored)) FillCell(box, FGrid->FixedColor());
  TRect text{box.Left + FGeo.PadX, box.Top + FGeo.PadY, box.Right - FGeo.PadX, box.Bottom};
  SelectFont(FGrid->TitleFont());
  DrawText(FCanvas->Handle(), StringsText(FOwner->Title()), -1, &text, kPrintTitleFormat);
  // Left, top and right line only; the top line of the title row below closes the box.
  AddLine(FGeo.Left + lw / 2, box.Bottom, FGeo.Left + lw / 2, box.Top + lw / 2);
  AddLine(FGeo.Left + lw / 2, box.Top + lw / 2, box.Right - lw / 2 - 1, box.Top + lw / 2);
  AddLine(box.Right - lw / 2 - 1, box.Top + lw / 2, box.Right - lw / 2 - 1, box.Bottom);
}

// Under multi-level titles each level of the caption takes a line of its own, top to leaf.
bool TPrintRun::TitleImageShown(TColumnTitleEh* Title) const {
  return FGrid->TitleImages() && Title->ImageIndex() != -1;
}

// The same cap as in PrintPageGroups. Drawing with the raw width would carry a very wide column
// past the right margin.
int TPrintRun::DrawWidth(int Col) const { return std::min(FWidths[Col], FGeo.Right - FGeo.Left); }
void TPrintRun::DrawTitleRow(int FirstCol, int LastCol, int Top) {
  if (FGrid->UseMultiTitle()) return DrawMultiTitle(FirstCol, LastCol, Top);
  int lw = FGeo.LineWidth, x = FGeo.Left + lw;
  TColor bg = FOwner->Options().Contains(pghColored) ? FGrid->FixedColor() : clWhite;
  for (int c = FirstCol; c <= LastCol; ++c) {
    TColumnTitleEh* t = FColumns[c]->Title();
    TRect cell{x, Top, x + DrawWidth(c), Top + FTitleHeight};
    SelectFont(t->Font());
    bool image = TitleImageShown(t);
    // An image takes the place of the caption, as in OptimalWidths.
    String caption = image ? String() : t->Caption();
    if (t->Orientation() == tohVertical) {
      FillCell(cell, bg);
      DrawCellTextRotated(FCanvas, cell, false, FGeo.PadX, FGeo.PadY, caption, t->Alignment(), tlBottom, false, false);
    } else {
      DrawCellText(caption, cell, t->Alignment(), tlTop, t->EndEllipsis(), false, bg);
    }
    if (image) DrawCellImage(FGrid->TitleImages(), t->ImageIndex(), cell, t->Alignment());
    AddLine(cell.Left, cell.Bottom - lw / 2 - 1, cell.Right, cell.Bottom - lw / 2 - 1);
    AddLine(cell.Right - lw / 2 - 1, cell.Top, cell.Right - lw / 2 - 1, cell.Bottom);
    x += cell.Width();
  }
  // The cells add bottom and right lines; the top and left ones are added here once for the whole
  // row.
  AddLine(FGeo.Left + lw / 2, Top + lw / 2, x, Top + lw / 2);
  AddLine(FGeo.Left + lw / 2, Top, FGeo.Left + lw / 2, Top + FTitleHeight);
}

// ---------------------------------------------------------------- multi-level titles

// The grid's title tree over its columns, each leaf as wide as its printed column (0 for a
// column not printed), each group as wide as its children.
void TPrintRun::BuildTitleTree() {
  FTitleTree = std::make_unique<THeadTreeNode>();
  FTitleTree->BuildFromColumns(FGrid, FLeaves);
  FNodeColumns.clear();
  // FLeaves is indexed by the column's index in the grid, not by its place among the printed
  // columns, so leaves not printed need their 0 here.
  for (THeadTreeNode* leaf : FLeaves) leaf->NodeWidth = 0;
  for (int i = 0; i < int(FColumns.size()); ++i) {
    THeadTreeNode* leaf = FLeaves[FColumns[i]->Index()];
    leaf->NodeWidth = FWidths[i];
    for (THeadTreeNode* n = leaf; n && n != FTitleTree.get(); n = n->ParentNode) {
      // Holds for each node the first and last printed column below it. A new node starts as (i,
      // i) and later columns widen it: columns 2, 3 and 4 end as (2, 4).
      auto [at, fresh] = FNodeColumns.try_emplace(n, i, i);
      at->second.first = std::min(at->second.first, i);
      at->second.second = std::max(at->second.second, i);
    }
  }
  // Works from the leaves up: printed leaves of 100 and 80 beside an unprinted one give their
  // group 180.
  std::function<int(THeadTreeNode*)> width = [&width](THeadTreeNode* n) {
    if (!n->FirstChild) return n->NodeWidth;
    int w = 0;
    for (THeadTreeNode* k : n->Children()) w += width(k);
    return n->NodeWidth = w;
  };
  width(FTitleTree.get());
}

// A caption's own height: word-wrapped in the node's width, a vertical one its length.
int TPrintRun::MeasureTitleNode(THeadTreeNode* Node) {
  // A group has no column of its own and takes the grid's title font. A title image leaves the
  // text empty, which measures as one line.
  TColumnTitleEh* t = Node->LeafColumn ? Node->LeafColumn->Title() : nullptr;
  TFont* font = t ? t->Font() : FGrid->TitleFont();
  String text = t && TitleImageShown(t) ? String() : Node->NodeText;
  if (t && t->Orientation() == tohVertical) {
    SelectFont(font);
    return DrawCellTextRotated(FCanvas, TRect(), false, 0, 0, text, taLeftJustify, tlBottom, false, true) +
           int(Round(4 * FGeo.Sy));
  }
  int w = Node->NodeWidth - int(Round(4 * FGeo.Sx));
  return TextHeight(font, text, w, true) + int(Round(FGrid->VTitleMargin() * FGeo.Sy));
}

// Each leaf of the page's columns, and each group once per page above its first column there
// (or above the page's first column), over its whole span clipped to the page.
void TPrintRun::DrawMultiTitle(int FirstCol, int LastCol, int Top) {
  // A group over columns 1 to 4, with pages holding 0 to 2 and 3 to 4, is drawn at column 1 on the
  // first page and at column 3, the page's first, on the second.
  for (int c = FirstCol; c <= LastCol; ++c) {
    THeadTreeNode* leaf = FLeaves[FColumns[c]->Index()];
    DrawTitleNode(leaf, FirstCol, LastCol, Top);
    for (THeadTreeNode* n = leaf->ParentNode; n && n != FTitleTree.get(); n = n->ParentNode)
      if (c == FirstCol || FNodeColumns[n].first == c) DrawTitleNode(n, FirstCol, LastCol, Top);
  }
  int lw = FGeo.LineWidth, right = FGeo.Left + lw;
  for (int c = FirstCol; c <= LastCol; ++c) right += DrawWidth(c);
  // Each node adds only its left and bottom lines, so the band's top and right edges are closed
  // here.
  AddLine(FGeo.Left + lw / 2, Top + lw / 2, right, Top + lw / 2);
  AddLine(right - lw / 2 - 1, Top, right - lw / 2 - 1, Top + FTitleHeight);
}

void TPrintRun::DrawTitleNode(THeadTreeNode* Node, int FirstCol, int LastCol, int Top) {
  auto [lo, hi] = FNodeColumns[Node];
  int lw = FGeo.LineWidth, pageLeft = FGeo.Left + lw;
  // Page positions of the node's columns, those on earlier pages to the left of the page.
  auto xOf = [&](int Col) {
    // With columns of 100 and a page starting at column 3, a node that starts at column 1 gets
    // pageLeft - 200.
    int x = pageLeft;
    for (int c = Col; c < FirstCol; ++c) x -= DrawWidth(c);
    for (int c = FirstCol; c < Col; ++c) x += DrawWidth(c);
    return x;
  };
  int spanLeft = xOf(lo), spanRight = xOf(hi) + DrawWidth(hi), pageRight = xOf(LastCol) + DrawWidth(LastCol);
  int top = Top;
  for (THeadTreeNode* p = Node->ParentNode; p && p != FTitleTree.get(); p = p->ParentNode) top += p->NodeHeight;
  // A leaf reaches down to the end of the band, which fills the gap where its branch has fewer
  // levels than the deepest one.
  int bottom = Node->FirstChild ? top + Node->NodeHeight : Top + FTitleHeight;
  TRect cell{std::max(spanLeft, pageLeft), top, std::min(spanRight, pageRight), bottom};
  TColumnTitleEh* t = Node->LeafColumn ? Node->LeafColumn->Title() : nullptr;
  bool image = t && TitleImageShown(t);
  String caption = image ? String() : Node->NodeText;
  FillCell(cell, FOwner->Options().Contains(pghColored) ? FGrid->FixedColor() : clWhite);
  SelectFont(t ? t->Font() : FGrid->TitleFont());
  HDC dc = FCanvas->Handle();
  SaveDC(dc);
  // A caption cut by the page's edge is clipped there.
  if (spanLeft < pageLeft || spanRight > pageRight) IntersectClipRect(dc, cell.Left, cell.Top, cell.Right, cell.Bottom);
  if (t && t->Orientation() == tohVertical) {
    DrawCellTextRotated(FCanvas, cell, false, FGeo.PadX, FGeo.LineExtra, caption, taCenter, tlBottom, false, false);
  } else if (!caption.empty()) {
    // Laid out over the whole span, so the caption stays centred over it on every page.
    TRect text{spanLeft + FGeo.PadX, top + FGeo.LineExtra, spanRight - FGeo.PadX, bottom - FGeo.LineExtra};
    UINT flags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;
    TRect calc = text;
    DrawText(dc, caption, -1, &calc, flags | DT_CALCRECT);
    // DrawText centres only single lines vertically, so the wrapped caption is measured first and
    // moved down: 80 high in 200 moves by 60. A caption too tall starts at the top.
    text.Top += std::max(0, (text.Height() - calc.Height()) / 2);
    DrawText(dc, caption, -1, &text, flags);
  }
  RestoreDC(dc, -1);
  // Placed after RestoreDC, as DrawCellImage sets a clip of its own.
  if (image) DrawCellImage(FGrid->TitleImages(), t->ImageIndex(), cell, t->Alignment());
  AddLine(cell.Left + lw / 2, cell.Top, cell.Left + lw / 2, cell.Bottom);
  AddLine(cell.Left, cell.Bottom - lw / 2 - 1, cell.Right, cell.Bottom - lw / 2 - 1);
}
// The cell's parameters as the grid's painting asks for them: the column's, then the grid's
// event and the column's own.
TColCellParamsEh* TPrintRun::CellParams(int Col) {
  // Needs the row as the dataset's current record. FParams and FCellFont are shared by all cells,
  // so the result holds only until the next call.
  TColumnEh* c = FColumns[Col];
  TColCellParamsEh* p = FParams.get();
  c->FillCellParams(p);
  FCellFont->Assign(c->Font());
  // Set on a copy of the column's font and before the events, so a handler can still choose
  // another font for the cell.
  if (!FOwner->PrintFontName().empty()) FCellFont->SetName(FOwner->PrintFontName());
  p->SetFont(FCellFont.get());
  TColor bg = FOwner->Options().Contains(pghColored) ? c->Color() : clWhite;
  FGrid->FireGetCellParams(c, FCellFont.get(), bg, TGridDrawState());
  // What the grid's event left in bg is set before the column's event, which therefore has the
  // last word.
  p->SetBackground(bg);
  c->FireGetCellParams(false, p);
  return p;
}

void TPrintRun::DrawDataCell(int Col, const TRect& R, bool FirstOnPage) {
  TColumnEh* c = FColumns[Col];
  TColCellParamsEh* p = CellParams(Col);
  String text = p->Text();
  // The text is compared and kept before it is blanked, so a run of A, A, A, B prints A, two
  // blanks and B.
  if (c->HideDuplicates() && !FirstOnPage && text == FLastTexts[Col]) {
    p->SetText(String());
    p->SetImageIndex(-1);
  }
  FLastTexts[Col] = text;
  // Assigned directly: SelectFont would put the print font's name over a font chosen by an event.
  FCanvas->Font()->Assign(p->Font());
  FillCell(R, p->Background());
  TCustomImageList* images = c->ImageList();
  if (c->Checkboxes()) {
    int gw = int(Round(CheckBoxGlyphSize * FGeo.Sx)), gh = int(Round(CheckBoxGlyphSize * FGeo.Sy));
    // The glyph is centred by its full size and then cut at the right and bottom padding when the
    // cell is smaller.
    TRect box{(R.Left + R.Right - gw) / 2, (R.Top + R.Bottom - gh) / 2, 0, 0};
    box.Right = std::min(box.Left + gw, R.Right - FGeo.PadX);
    box.Bottom = std::min(box.Top + gh, R.Bottom - FGeo.PadY);
    UINT state = DFCS_BUTTONCHECK;
    if (p->CheckboxState() == cbChecked) state |= DFCS_CHECKED;
    if (p->CheckboxState() == cbGrayed) state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    DrawFrameControl(FCanvas->Handle(), &box, DFC_BUTTON, state);
    return;
  }
  if (images && !c->ShowImageAndText()) return DrawCellImage(images, p->ImageIndex(), R);
  TRect textCell = R;
  if (images) {
    // The image in a box of its own at the left; the text begins a little right of it.
    TRect box{R.Left, R.Top, R.Left + ImageBoxWidth(images), R.Bottom};
    DrawCellImage(images, p->ImageIndex(), box);
    textCell.Left = box.Right + int(Round(FGeo.Sy));
  }
  // The background is already painted over the whole cell. Passing white makes FillCell skip,
  // where the real colour would be painted a second time.
  DrawCellText(p->Text(), textCell, p->Alignment(), c->Layout(), c->EndEllipsis(), FWrapRows, clWhite);
}

// The image scaled to the printer, aligned in R (centred vertically) and clipped to it;
// nothing for an index outside the list.
void TPrintRun::DrawCellImage(TCustomImageList* Images, int Index, const TRect& R, TAlignment Align) {
  // Also ends here for the -1 a hidden duplicate gets.
  if (Index < 0 || Index >= Images->Count()) return;
  TBitmap bmp;
  if (!Images->GetBitmap(Index, &bmp)) return;
  int w = int(Round(Images->Width() * FGeo.Sx)), h = int(Round(Images->Height() * FGeo.Sy));
  int left = Align == taCenter ? (R.Left + R.Right - w) / 2
             : Align == taRightJustify ? R.Right - FGeo.PadX - w
                                       : R.Left + FGeo.PadX;
  TRect box{left, (R.Top + R.Bottom - h) / 2, left + w, (R.Top + R.Bottom - h) / 2 + h};
  HDC dc = FCanvas->Handle();
  // Saved and restored around the drawing, or the clip would cut off the cells that follow.
  SaveDC(dc);
  IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
  FCanvas->StretchDraw(box, &bmp);
  RestoreDC(dc, -1);
}
void TPrintRun::DrawFooterCell(int Col, int FooterRow, const TRect& R) {
  TColumnEh* c = FColumns[Col];
  TColumnFooterEh* f = c->FooterAt(FooterRow);
  // Colours and font are prepared as in CellParams, then the grid's event gets them with the
  // alignment and text, and what it leaves is drawn. LayOut has already added the data rows, so
  // the sums are final.
  FCellFont->Assign(f->Font());
  if (!FOwner->PrintFontName().empty()) FCellFont->SetName(FOwner->PrintFontName());
  TColor bg = FOwner->Options().Contains(pghColored) ? f->Color() : clWhite;
  TAlignment align = f->Alignment();
  String text = FooterValue(Col, FooterRow);
  FGrid->FireGetFooterParams(c->Index(), FooterRow, c, FCellFont.get(), bg, align, TGridDrawState(), text);
  FCanvas->Font()->Assign(FCellFont.get());
  DrawCellText(text, R, align, c->Layout(), f->EndEllipsis(), FWrapRows, bg);
}

void TPrintRun::FillCell(const TRect& Cell, TColor Background) {
  // White is the paper's own: nothing to paint (and nothing in the count pass).
  if (ColorToRGB(Background) == ColorToRGB(clWhite) || FCounting) return;
  FCanvas->Brush()->SetColor(Background);
  FCanvas->Brush()->SetStyle(bsSolid);
  FCanvas->FillRect(Cell);
  // Back to a clear brush, which text drawn later relies on.
  FCanvas->Brush()->SetStyle(bsClear);
}

void TPrintRun::DrawCellText(const String& Text, const TRect& Cell, TAlignment Align, TTextLayout Layout,
                             bool Ellipsis, bool Wrap, TColor Background) {
  // Comes before the test for an empty text, so blank cells still get their colour.
  FillCell(Cell, Background);
  if (Text.empty()) return;
  TRect r{Cell.Left + FGeo.PadX, Cell.Top + FGeo.PadY, Cell.Right - FGeo.PadX, Cell.Bottom - FGeo.PadY};
  UINT flags = AlignFlags(Align) | DT_NOPREFIX | DT_EXPANDTABS | (Wrap ? UINT(DT_WORDBREAK) : 0u) |
               (Ellipsis ? UINT(DT_END_ELLIPSIS) : 0u);
  HDC dc = FCanvas->Handle();
  // Wrapped text has no vertical alignment in DrawText, so it is measured and moved: with 30
  // pixels to spare it goes down 15 when centred and 30 at the bottom. Text taller than the cell
  // stays at the top.
  if (Layout != tlTop) {
    TRect m = r;
    DrawText(dc, Text, -1, &m, flags | DT_CALCRECT);
    int space = r.Height() - m.Height();
    if (space > 0) r.Top += Layout == tlCenter ? space / 2 : space;
  }
  DrawText(dc, Text, -1, &r, flags);
}

// Two points and a count of 2 per line; the two lists must grow together, as PolyPolyline reads
// the points by these counts.
void TPrintRun::AddLine(int X1, int Y1, int X2, int Y2) {
  FPoints.push_back({X1, Y1});
  FPoints.push_back({X2, Y2});
  FCounts.push_back(2);
}

void TPrintRun::FlushLines() {
  if (!FCounts.empty()) FCanvas->PolyPolyline(FPoints, FCounts);
  // Emptied even when nothing was drawn, so the next page starts without lines of this one.
  FPoints.clear();
  FCounts.clear();
}
