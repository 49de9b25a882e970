// How the grid paints cells beyond their plain content: 3-D frames by area and option, a held
// title, narrow sort-marked titles, the incremental-search overlay, hidden duplicates, and the
// rows a dataset scroll or a footer change repaints.
#include "GridLayoutFixture.h"
#include "grid/DBGridEhStyle.h"
#include "grid/GridUtilsEh.h"
#include "gui/QtBridge_p.h"
#include "gui/StyleTheme.h"

#include <functional>

namespace {

// The client pixels the grid's window holds now.
class WindowPixels : public TPaintSurface {
public:
  // The surface gets the client size first, so the copy has room. The pixels come from the
  // window's own device context without asking for a paint, so the copy holds what is displayed,
  // stale areas included. Take it before anything that repaints the window.
  explicit WindowPixels(TWinControl* Control) {
    Reset(Control->ClientWidth(), Control->ClientHeight());
    HDC dc = GetDC(Control->Handle());
    BitBlt(DC(), 0, 0, Control->ClientWidth(), Control->ClientHeight(), dc, 0, 0, SRCCOPY);
    ReleaseDC(Control->Handle(), dc);
  }
};

// An exact match: a shade blended from yellow and a text colour does not count.
bool Yellow(COLORREF C) { return C == RGB(255, 255, 0); }

// ================================================================ 3-D frames

TEST_F(LayoutGrid, ThreeDFramesFollowTheAreaAndTheOptions) {
  Columns({"Code", "Amount", "Qty"});
  Grid->SetFrozenCols(1);
  Grid->SetFooterRowCount(1);
  Application->ProcessMessages();
  int n = Grid->RowCount();
  // Row numbers count from the title at 0. With one footer row, the last row is the footer and the
  // one before it is the filler that closes the data area: with 12 rows, the filler is 10 and the
  // footer 11.
  const int data = Grid->TopDataOffset(), filler = n - 2, footer = n - 1;
  // Grid columns count the indicator as 0, so "Code", frozen here, is 1 and "Amount" is the first
  // that scrolls.
  const int indicator = 0, frozen = 1, scrolling = 2;
  using O = TDBGridEhOptions;
  struct Case {
    const char* Name;
    O Options;
    int Col, Row;
    bool Framed;
  };
  // The cases set one option at a time, so each shows the area that option frames and the areas it
  // leaves alone. The filler's indicator is the exception: dghFixed3D alone does not frame it, and
  // it takes a second option, dghData3D or dghFrozen3D, to do so.
  const Case cases[] = {
      {"fixed: indicator", O{dghFixed3D}, indicator, data, true},
      {"fixed: title", O{dghFixed3D}, scrolling, 0, true},
      {"fixed: indicator of the filler", O{dghFixed3D}, indicator, filler, false},
      {"fixed: a frozen data cell", O{dghFixed3D}, frozen, data, false},
      {"fixed: a data cell", O{dghFixed3D}, scrolling, data, false},
      {"fixed: a footer", O{dghFixed3D}, scrolling, footer, false},
      {"footer", O{dghFooter3D}, scrolling, footer, true},
      {"footer: the filler", O{dghFooter3D}, scrolling, filler, false},
      {"data", O{dghData3D}, scrolling, data, true},
      {"data: a footer", O{dghData3D}, scrolling, footer, false},
      {"data: the title", O{dghData3D}, scrolling, 0, false},
      {"fixed and data: indicator of the filler", O{dghFixed3D, dghData3D}, indicator, filler, true},
      {"fixed and frozen: indicator of the filler", O{dghFixed3D, dghFrozen3D}, indicator, filler, true},
      {"frozen: a frozen data cell", O{dghFrozen3D}, frozen, data, true},
      {"frozen: a frozen footer", O{dghFrozen3D}, frozen, footer, true},
      {"frozen: the indicator", O{dghFrozen3D}, indicator, data, false},
      {"frozen: the frozen title", O{dghFrozen3D}, frozen, 0, false},
  };
  for (const Case& c : cases) {
    Grid->SetOptionsEh(c.Options);
    TGridDrawState state;
    // CellDrawn3D is asked directly, outside a paint, so the state a paint would pass has to be
    // built here: a cell left of FixedCols or above FixedRows is fixed.
    if (c.Col < Grid->FixedCols() || c.Row < Grid->FixedRows()) state.Include(gdFixed);
    EXPECT_EQ(Grid->CellDrawn3D(c.Col, c.Row, state), c.Framed) << c.Name;
  }
}

// One title cell is painted classic and then themed. The themed pixels are compared with the same
// part drawn straight through the theme calls, so no colours of the theme are written down here.
TEST_F(PaintGrid, UnderTheDesktopsThemeTitlesAreTheThemesToolBarSplitButtons) {
  Columns({"Code", "Amount"});
  Grid->SetOptionsEh(TDBGridEhOptions{dghFixed3D});
  Grid->SetFlat(false);
  // The pixels at t.Right read below lie just outside the cell, on the column line, so the lines
  // must be switched on for them to mean anything.
  ASSERT_TRUE(Grid->Options().Contains(dgColLines) && Grid->Options().Contains(dgRowLines));
  const TRect t = Cell(2, 0);
  Snap();
  // Classic: a raised frame, highlight at the top-left, black lines.
  const COLORREF classicCorner = Pixel(t.Left, t.Top);
  EXPECT_EQ(classicCorner, ColorToRGB(clBtnHighlight));
  EXPECT_EQ(Pixel(t.Right, (t.Top + t.Bottom) / 2), RGB(0, 0, 0));

  // The theme comes in only now, since the classic corner above has to be painted and read without
  // it.
  TThemeBackendScope desktop(DesktopThemeBackend());
  ASSERT_TRUE(IsThemeActive());
  Grid->Invalidate();
  Snap();
  // The theme's tool-bar split button in its hot state, 2 pixels past the cell, clipped to it.
  TPaintSurface expected;
  // As large as the grid, so that a cell's coordinates name the same pixel on both surfaces.
  expected.Reset(Grid->Width(), Grid->Height());
  HTHEME theme = OpenThemeData(0, "ToolBar");
  ASSERT_NE(theme, 0);
  TRect part = t;
  InflateRect(part, 2, 2);
  // The part is drawn into the enlarged rectangle but clipped to the cell, so its outermost 2
  // pixels on each side are cut off. Drawing it into the cell itself would show that border and
  // shift the part's shading.
  DrawThemeBackground(theme, expected.DC(), 3, 2, part, &t);
  CloseThemeData(theme);
  int same = 0, compared = 0;
  // The right and bottom edges of the cell: no text lies there.
  for (int y = t.Top; y < t.Bottom; ++y)
    for (int x = t.Left; x < t.Right; ++x) {
      // Leaves the last 4 columns and the last 2 rows. In a cell of 60 by 20 pixels that skips 56
      // * 18 = 1008 of 1200 and compares 192.
      if (x < t.Right - 4 && y < t.Bottom - 2) continue;
      ++compared;
      same += Pixel(x, y) == expected.Pixel(x, y);
    }
  EXPECT_EQ(same, compared);
  // Without this, a themed paint that left the classic frame in place could go unnoticed, as the
  // corner is not among the compared pixels.
  EXPECT_NE(Pixel(t.Left, t.Top), classicCorner);
  // Fixed-area lines turn to the shadow colour.
  EXPECT_EQ(Pixel(t.Right, (t.Top + t.Bottom) / 2), ColorToRGB(clBtnShadow));
}

TEST_F(PaintGrid, FlatFramesCloseTheBottomWithAPlainLine) {
  Columns({"Code", "Amount"});
  struct Case {
    bool Flat;
    COLORREF Bottom;  // the frame's bottom row inside a title cell
  };
  const Case cases[] = {{false, ColorToRGB(clBtnShadow)}, {true, ColorToRGB(clBtnFace)}};
  for (const Case& c : cases) {
    Grid->SetFlat(c.Flat);
    Snap();
    TRect t = Cell(1, 0);
    // A rectangle's Bottom is exclusive, so the frame's lowest row is Bottom - 1; Bottom itself
    // would already be the grid line. The middle of the cell keeps clear of the frame's corners.
    EXPECT_EQ(Pixel((t.Left + t.Right) / 2, t.Bottom - 1), c.Bottom) << c.Flat;
    EXPECT_EQ(Pixel((t.Left + t.Right) / 2, t.Top), RGB(255, 255, 255)) << "a raised top either way";
  }
}

// ================================================================ titles

TEST_F(PaintGrid, AHeldTitleShowsItsContentShifted) {
  Columns({"Code", "Amount"});
  Col(0)->Title()->SetTitleButton(true);
  Col(0)->SetWidth(90);
  struct Case {
    int TitleLines;
    int DX, DY;
  };
  // A one-line title moves by a pixel; a tall one by 2 to the right (its caption stays
  // centred in the height left).
  const Case cases[] = {{0, 1, 1}, {2, 2, 1}};
  // Each case measures the same title twice, at rest and held, and compares only the distance
  // moved, so neither the font nor the caption's own position matters.
  for (const Case& c : cases) {
    Grid->SetTitleLines(c.TitleLines);
    Snap();
    TRect t = Cell(1, 0);
    // The inset keeps the frame's dark edges out of the box, which would otherwise span the cell
    // and hide the shift of the text.
    TRect before = InkBox(Inner(t, 2));
    ASSERT_FALSE(IsRectEmpty(before));
    // 60 pixels into a 90-pixel column, well away from both of its edges.
    TPoint at{t.Left + 60, (t.Top + t.Bottom) / 2};
    Grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(at));
    ASSERT_TRUE(Grid->TitlePressed(0)) << c.TitleLines;
    Snap();
    TRect held = InkBox(Inner(t, 2));
    EXPECT_EQ(held.Left - before.Left, c.DX) << c.TitleLines;
    EXPECT_EQ(held.Top - before.Top, c.DY) << c.TitleLines;
    // The button must come up before the next case, whose first picture has to show the title at
    // rest.
    Grid->Perform(WM_LBUTTONUP, 0, PointToLParam(at));
    Application->ProcessMessages();
  }
}

// The title of the first column is made narrower while its image stays, and the width of the dark
// ink tells which of the marker and the index are left. The red image is not counted as ink, so an
// empty ink box means that both are gone.
TEST_F(PaintGrid, NarrowSortMarkedTitlesDropTheMarkerThenTheIndex) {
  Columns({"Code", "Amount"});
  auto* images = new TImageList(Form);
  images->SetWidth(10);
  images->SetHeight(10);
  TBitmap red;
  red.SetSize(10, 10);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 10, 10));
  images->Add(&red, nullptr);
  Grid->SetTitleImages(images);
  Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghMultiSortMarking});
  Col(0)->Title()->SetImageIndex(0);
  Col(0)->Title()->SetSortMarker(smDownEh);
  struct Case {
    int Width;
    bool TwoMarked;
    int InkWidthAtLeast, InkWidthAtMost;  // -1 / 0: no ink at all
  };
  // The marker is a 7-pixel triangle, the index one narrow digit.
  const Case cases[] = {
      {40, false, 7, 7},   // room for the image and the marker
      {20, false, -1, 0},  // the image only: no marker beside it
      {40, true, 9, 16},   // marker and index
      {22, true, 1, 6},    // the index alone
      {12, true, -1, 0},   // neither
  };
  for (const Case& c : cases) {
    // The index appears only when more than one title is marked, so the second column's marker
    // switches it on and off for the first.
    Col(1)->Title()->SetSortMarker(c.TwoMarked ? smUpEh : smNoneEh);
    Col(0)->SetWidth(c.Width);
    Snap();
    TRect t = Inner(Cell(1, 0), 2);
    TRect ink = InkBox(t);
    if (c.InkWidthAtLeast < 0) {
      EXPECT_TRUE(IsRectEmpty(ink)) << c.Width << (c.TwoMarked ? " two" : " one");
    } else {
      EXPECT_GE(ink.Width(), c.InkWidthAtLeast) << c.Width << (c.TwoMarked ? " two" : " one");
      EXPECT_LE(ink.Width(), c.InkWidthAtMost) << c.Width << (c.TwoMarked ? " two" : " one");
    }
    // The image has 100 red pixels. Half of them is the bar, so that the narrowest column may cut
    // some off and still pass.
    EXPECT_GT(CountColour(t, RGB(255, 0, 0)), 50) << "the title image shows in every case";
  }
}

// ================================================================ incremental search

TEST_F(PaintGrid, TheSearchOverlayCoversOnlyTheMatchedStartOfTheCurrentCell) {
  Columns({"Code", "Amount"});
  Col(0)->SetWidth(120);
  Grid->SetOptions(Grid->Options() - TDBGridOptions{dgEditing});
  Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghIncSearch});
  Grid->SetFocus();
  // Record 3 stands in the third data row, which is DataCell's row 2 because rows count from 0.
  DS->SetRecNo(3);
  Grid->SetSelectedIndex(0);
  Application->ProcessMessages();
  for (TAlignment align : {taLeftJustify, taRightJustify}) {
    Col(0)->SetAlignment(align);
    // Typed in lower case, the search still matches, and the text it keeps has the record's
    // spelling, "R0".
    Grid->IncSearch("r0", -1, 0);
    ASSERT_TRUE(Grid->IncSearchActive());
    ASSERT_EQ(Grid->IncSearchText(), "R0");
    Snap();
    TRect cell = DataCell(0, 2), other = DataCell(0, 1);
    TRect yellow = BoxWhere(cell, Yellow);
    ASSERT_FALSE(IsRectEmpty(yellow)) << align;
    TRect ink = InkBox(Inner(cell, 2));  // inside the focus frame
    Canvas()->Font()->Assign(Col(0)->Font());
    // The record's text is "R03": "R0" is the matched start and "3" the rest. Both are measured in
    // the column's font, which is why the font is assigned first.
    int prefix = Canvas()->TextWidth("R0"), rest = Canvas()->TextWidth("3");
    EXPECT_NEAR(yellow.Width(), prefix, 1) << align;
    if (align == taLeftJustify) {
      EXPECT_NEAR(yellow.Left, ink.Left, 1) << "over the start of the text";
    } else {
      // With right alignment the text ends at the cell's right side, so the overlay must end one
      // "3" before the end of the ink. An overlay aligned by itself would end at the ink's edge
      // instead.
      EXPECT_NEAR(yellow.Right, ink.Right - rest, 2) << "the rest of the text keeps its place";
    }
    EXPECT_TRUE(IsRectEmpty(BoxWhere(other, Yellow))) << "only the current cell";
    TRect indicator = Cell(0, Grid->TopDataOffset() + 2);
    EXPECT_GT(CountWhere(indicator, Yellow), 20) << "the indicator's arrow stands on the search colour";
    // Ends the search so that the next alignment starts a new one, and so that the last picture,
    // after the loop, is taken with no search running.
    Grid->StopIncSearch();
  }
  Snap();
  EXPECT_TRUE(IsRectEmpty(BoxWhere(DataCell(0, 2), Yellow))) << "gone with the search";
  EXPECT_TRUE(IsRectEmpty(BoxWhere(Cell(0, Grid->TopDataOffset() + 2), Yellow)));
}

// ================================================================ duplicates

TEST_F(PaintGrid, DuplicatesAreJudgedByTheCellEventsAndJoinTheirCells) {
  // The three values differ, so a comparison of the field values would find no duplicates. Only
  // the text set by the event repeats.
  Table({{"Kind", ftString}, {"Amount", ftFloat}},
        {{Variant("甲"), Variant(1.0)}, {Variant("乙"), Variant(2.0)}, {Variant("丙"), Variant(3.0)}});
  Columns({"Kind", "Amount"});
  Col(0)->SetHideDuplicates(true);
  // Every record's text is made the same by the column's own event.
  Col(0)->SetOnGetCellParams(TGetColCellParamsEventEh::Lambda(
      [](TObject*, bool, TColCellParamsEh* Params) { Params->SetText("同类"); }));
  // Puts the current record in the third row, so the two rows examined are painted as ordinary
  // ones.
  T->Last();
  Snap();
  EXPECT_FALSE(IsRectEmpty(InkBox(Inner(DataCell(0, 0)))));
  EXPECT_TRUE(IsRectEmpty(InkBox(Inner(DataCell(0, 1))))) << "the event's text repeats";
  TRect second = DataCell(0, 1), amount = DataCell(1, 1);
  int y = second.Top - 1;  // the line above the second row
  // The hidden cell joins the one above it, so the line between them takes the column's colour.
  // The next check reads the same height in the other column, where the line has to remain.
  EXPECT_EQ(Pixel((second.Left + second.Right) / 2, y), ColorToRGB(Col(0)->Color())) << "no line inside the block";
  EXPECT_EQ(Pixel((amount.Left + amount.Right) / 2, y), ColorToRGB(clSilver)) << "other columns keep theirs";
}

// ================================================================ what a change repaints

// Opaque cell texts drawn a second time are copied from pictures kept by everything that makes
// their pixels. Before each change every cell is drawn (and kept) twice; the change is then
// repainted as the grid repaints it, and every pixel of the window is compared with a paint of
// the whole grid that draws every cell anew.
TEST_F(LayoutGrid, KeptCellPicturesNeverShowWhatACellShowedBefore) {
  Columns({"Code", "Amount", "Qty"});
  auto col = [&](int i) { return Grid->Columns()->Items(i); };
  Grid->SetHeight(150);
  DS->First();
  KeepTextCells(true);
  // Delivers waiting messages first and then forces the pending paint, so the window is up to date
  // when its pixels are read.
  auto settle = [&] {
    Application->ProcessMessages();
    Grid->Update();
  };
  auto repaintAll = [&] {
    Grid->Invalidate();
    settle();
  };
  struct Step {
    const char* Name;
    std::function<void()> Change;
  };
  // The changes add up: each step starts from the grid the earlier ones left. The first moves to
  // record 2, so the second edits that record, and the last marks record 2, goes back and marks
  // record 1 as well. Reordering the steps changes what they test.
  const Step steps[] = {
      {"the current row moves", [&] { DS->Next(); }},
      {"a value changes", [&] {
         DS->Edit();
         DS->FieldByName("Code")->SetAsString("R99");
         DS->Post();
       }},
      {"a column gets wider", [&] { col(0)->SetWidth(col(0)->Width() + 17); }},
      {"a column's font turns bold", [&] { col(1)->Font()->SetStyle(TFontStyles{fsBold}); }},
      {"a column's font grows", [&] { col(1)->Font()->SetHeight(col(1)->Font()->Height() - 2); }},
      {"a column's text colour changes", [&] { col(2)->Font()->SetColor(clRed); }},
      {"a column's colour changes", [&] { col(0)->SetColor(clYellow); }},
      {"the alignment changes", [&] { col(1)->SetAlignment(taLeftJustify); }},
      {"whole rows are selected", [&] { Grid->SetOptions(Grid->Options() + dgRowSelect); }},
      {"rows are marked", [&] {
         Grid->SetOptions(Grid->Options() + dgMultiSelect);
         Grid->SelectedRows()->SetCurrentRowSelected(true);
         DS->Prior();
         Grid->SelectedRows()->SetCurrentRowSelected(true);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    repaintAll();
    repaintAll();
    step.Change();
    settle();
    // The order matters. The window is copied before the full repaint below overwrites it, and the
    // kept pictures are switched off before that repaint, or a stale picture could appear in both
    // copies and the difference would stay 0.
    WindowPixels shown(Grid);
    KeepTextCells(false);
    repaintAll();
    WindowPixels fresh(Grid);
    // Back on for the next step, whose two full paints fill the pictures again.
    KeepTextCells(true);
    TRect all = shown.FullArea();
    int differing = 0;
    for (int y = all.Top; y < all.Bottom; ++y)
      for (int x = all.Left; x < all.Right; ++x) differing += shown.Pixel(x, y) != fresh.Pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

// Moving past the edge of the visible rows scrolls the dataset by one record. The recorded paint
// clips show how little was painted, and the pixel comparison shows that the moved part is right
// too.
TEST_F(LayoutGrid, AScrolledDatasetMovesTheRowsAndPaintsOnlyTheNewOne) {
  Columns({"Code", "Amount"});
  Grid->SetHeight(150);
  DS->First();
  Application->ProcessMessages();
  int last = Grid->VisibleDataRowCount() - 1;
  ASSERT_LT(last + 2, DS->RecordCount()) << "records beyond the last row";
  struct Case {
    const char* Name;
    // Placing and moving are separate so that the clips can be cleared between them; only what the
    // move itself paints is counted.
    std::function<void()> Place, Move;
  };
  const Case cases[] = {
      {"down from the last row", [&] { DS->First(); DS->MoveBy(last); }, [&] { DS->Next(); }},
      {"up from the first row", [&] { DS->Last(); DS->MoveBy(-last); }, [&] { DS->Prior(); }},
  };
  for (const Case& c : cases) {
    c.Place();
    Grid->Update();
    Grid->PaintClips.clear();
    c.Move();
    // Nothing calls Update after the move, so a clip recorded here was painted during the move.
    ASSERT_EQ(Grid->PaintClips.size(), 1u) << c.Name << ": painted at once";
    int rowH = Grid->DefaultRowHeight() + Grid->GridLineWidth();
    // The limit is three rows with their lines, for example 3 * (17 + 1) = 54 pixels. A repaint of
    // all the data rows would exceed it.
    EXPECT_LE(Grid->PaintClips[0].Height(), 3 * rowH) << c.Name << ": the new row and the current rows";
    // Copied before Snap, so the pixels that were moved are judged as the window shows them and
    // not after a new paint.
    WindowPixels shown(Grid);
    Snap();
    int differing = 0;
    for (int y = 0; y < Grid->ClientHeight(); ++y)
      for (int x = 0; x < Grid->ClientWidth(); ++x) differing += shown.Pixel(x, y) != Pixel(x, y);
    EXPECT_EQ(differing, 0) << c.Name << ": the moved pixels and the new row make the whole picture";
  }
}

TEST_F(PaintGrid, AChangedSumRepaintsTheFooterRowsOnly) {
  Columns({"Code", "Amount"});
  Col(1)->Footer()->SetValueType(fvtSum);
  Grid->SetFooterRowCount(1);
  Grid->SumList()->SetActive(true);
  Application->ProcessMessages();
  // Finishes the paints still pending from the setup, so that none of them is recorded after the
  // clips are cleared.
  Grid->Update();
  Grid->PaintClips.clear();
  Grid->InvalidateFooterRows();
  Grid->Update();
  ASSERT_EQ(Grid->PaintClips.size(), 1u);
  TRect footer = Cell(1, Grid->RowCount() - 1);
  // The clip must start exactly at the footer, so no data row is painted with it. Its lower end
  // may reach past the footer.
  EXPECT_EQ(Grid->PaintClips[0].Top, footer.Top);
  EXPECT_GE(Grid->PaintClips[0].Bottom, footer.Bottom);
}

// A footer needs repainting after a move only if its content can depend on the current record. The
// cases pair each source of footer text with whether the move repaints it.
TEST_F(LayoutGrid, AScrollRepaintsTheFootersOnlyWhenTheyCanShowTheRecord) {
  Columns({"Code", "Amount"});
  Grid->SetFooterRowCount(1);
  Grid->SumList()->SetActive(true);
  TColumnFooterEh* footer = Grid->Columns()->Items(1)->Footer();
  // The field and the fixed text are both set once, and each value type takes the one it needs.
  footer->SetFieldName("Amount");
  footer->SetValue("Total");
  struct Case {
    const char* Name;
    TFooterValueType Type;
    bool Handler;  // a footer-params handler that shows the current record's code
    bool OwnStyle;  // a style of the program's own class
    bool Repainted;
  };
  const Case cases[] = {
      {"a sum", fvtSum, false, false, false},
      {"a count", fvtCount, false, false, false},
      {"fixed text", fvtStaticText, false, false, false},
      {"the record's value", fvtFieldValue, false, false, true},
      {"a sum whose handler reads the record", fvtSum, true, false, true},
      {"a sum under a style of the program's", fvtSum, false, true, true},
  };
  // The class changes nothing. Being a different class is enough, since the grid cannot know what
  // such a style draws from the record and has to repaint the footer.
  struct TOwnStyle : TDBGridEhStyle {};
  TOwnStyle own;
  TDBGridEhStyle* shared = Grid->Style();
  for (const Case& c : cases) {
    footer->SetValueType(c.Type);
    // Cleared for each case, so a handler set by an earlier one does not make a later footer
    // depend on the record.
    Grid->OnGetFooterParams = nullptr;
    if (c.Handler)
      Grid->OnGetFooterParams = TGetFooterParamsEvent::Lambda(
          [&](TObject*, int, int, TColumnEh*, TFont*, TColor&, TAlignment&, TGridDrawState, String& text) {
            text = DS->FieldByName("Code")->AsString();
          });
    Grid->SetStyle(c.OwnStyle ? &own : shared);
    DS->First();
    Application->ProcessMessages();
    Grid->Update();
    Grid->PaintClips.clear();
    DS->Next();
    const TRect cell = Cell(1, Grid->RowCount() - 1);
    bool reached = false;
    // A clip that ends exactly at the footer's top does not touch it, because Bottom is exclusive;
    // hence the strict comparison. With no clips at all the footer counts as not reached.
    for (const TRect& clip : Grid->PaintClips) reached = reached || clip.Bottom > cell.Top;
    EXPECT_EQ(reached, c.Repainted) << c.Name;
    // Either way the window shows what a fresh paint shows: the footer kept is still right.
    WindowPixels shown(Grid);
    Snap();
    int differing = 0;
    for (int y = 0; y < Grid->ClientHeight(); ++y)
      for (int x = 0; x < Grid->ClientWidth(); ++x) differing += shown.Pixel(x, y) != Pixel(x, y);
    EXPECT_EQ(differing, 0) << c.Name;
  }
  Grid->OnGetFooterParams = nullptr;
  // The grid outlives this function's local style, so it must be given back the shared one before
  // that object is destroyed.
  Grid->SetStyle(shared);
}

TEST_F(PaintGrid, FilterCellsOfSelectedColumnsTakeTheFixedHighlight) {
  Columns({"Code", "Amount"});
  Grid->STFilter()->SetVisible(true);
  Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
  Grid->Selection()->ColumnSet()->SelectColumn(Col(1), false);
  Snap();
  // Title rows are numbered from 0, so their count is the number of the filter row right below
  // them.
  int filter = Grid->TitleRowCount();
  EXPECT_EQ(Fill(Inner(Cell(1, filter))), ColorToRGB(LightenedColor(Grid->FixedColor())));
  // The column at index 1 is grid column 2, because the indicator takes column 0.
  EXPECT_EQ(Fill(Inner(Cell(2, filter))), RGB(64, 64, 64)) << "a selected column's filter cell";
}

// ================================================================ buttons and lines

TEST_F(PaintGrid, AGlyphButtonShowsItsFirstPictureOnARaisedFace) {
  Columns({"Code", "Amount"});
  Col(1)->SetWidth(120);
  Col(1)->SetAlwaysShowEditButton(true);
  // Removes the column's standard button, so the one added below is the only one and occupies the
  // last 20 pixels of the cell.
  Col(1)->SetButtonStyle(TColumnButtonStyleEh::cbsNone);
  TEditButtonEh* b = Col(1)->EditButtons()->Add();
  b->SetStyle(ebsGlyphEh);
  b->SetWidth(20);
  TBitmap pictures;  // two pictures side by side: red, then blue
  pictures.SetSize(16, 8);
  pictures.Canvas()->Brush()->SetColor(clRed);
  pictures.Canvas()->FillRect(Rect(0, 0, 8, 8));
  pictures.Canvas()->Brush()->SetColor(clBlue);
  pictures.Canvas()->FillRect(Rect(8, 0, 16, 8));
  b->SetGlyph(&pictures);
  // Splits the 16-pixel bitmap into two pictures of 8 pixels, which is the width the red box must
  // have.
  b->SetNumGlyphs(2);
  // Moves the current record away from the row examined; its button shows all the same because of
  // SetAlwaysShowEditButton.
  DS->SetRecNo(12);
  Snap();
  TRect cell = DataCell(1, 0);
  TRect button{cell.Right - 20, cell.Top, cell.Right, cell.Bottom};
  TRect red = BoxWhere(button, [](COLORREF c) { return c == RGB(255, 0, 0); });
  ASSERT_FALSE(IsRectEmpty(red)) << "the first picture";
  EXPECT_EQ(red.Width(), 8);
  EXPECT_NEAR((red.Left + red.Right) / 2, (button.Left + button.Right) / 2, 2) << "centred";
  EXPECT_EQ(CountColour(button, RGB(0, 0, 255)), 0) << "not the second picture";
  EXPECT_GT(CountColour(button, RGB(255, 255, 255)), 5) << "a raised face";
}

TEST_F(PaintGrid, FramedFrozenColumnsDrawNoGridLines) {
  Columns({"Code", "Amount", "Qty"});
  Grid->SetFrozenCols(1);
  DS->SetRecNo(12);
  for (bool framed : {false, true}) {
    TDBGridEhOptions eh = Grid->OptionsEh() - TDBGridEhOptions{dghFrozen3D};
    if (framed) eh += dghFrozen3D;
    Grid->SetOptionsEh(eh);
    Snap();
    TRect frozen = Cell(1, Grid->TopDataOffset() + 1), scrolling = DataCell(1, 1);
    // A strip one pixel wide just past the frozen cell, where its column line would run. Counting
    // over the full height finds the line even if part of it is drawn in another colour.
    int silver = CountColour(TRect{frozen.Right, frozen.Top, frozen.Right + 1, frozen.Bottom}, ColorToRGB(clSilver));
    EXPECT_EQ(silver > 0, !framed) << "the line right of the frozen column";
    EXPECT_EQ(Pixel((scrolling.Left + scrolling.Right) / 2, scrolling.Bottom), ColorToRGB(clSilver))
        << "the scrolling columns keep theirs";
  }
}

TEST(GridStyle, AColourChangeOfTheSystemRefreshesTheScreenColours) {
  // This test has no fixture to set up the application, so it does so itself before the style is
  // created.
  EnsureGridTestApplication();
  struct TCountingStyle : TDBGridEhStyle {
    int Refreshes = 0;
    void RefreshScreenColors() override {
      ++Refreshes;
      // The inherited work still has to run, as the colour count checked at the end depends on it.
      TDBGridEhStyle::RefreshScreenColors();
    }
  } style;
  int before = style.Refreshes;
  // SendMessage returns only after the style's window has handled the message, so the count can be
  // read right away without processing messages.
  SendMessage(style.Handle(), WM_SYSCOLORCHANGE, 0, 0);
  SendMessage(style.Handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(style.Refreshes, before + 1) << "only the colour change";
  EXPECT_EQ(style.ScreenColorCount(), -1) << "a true-colour screen";
}

// ================================================================ right to left

// Mirrored layouts exist only under a Middle-East locale; the tests switch it.
struct MiddleEastLocale {
  MiddleEastLocale() { SysLocale().MiddleEast = true; }
  // The setting is global. Resetting it in the destructor also covers a test that a failed
  // assertion leaves early, so later tests are not mirrored.
  ~MiddleEastLocale() { SysLocale().MiddleEast = false; }
};

TEST_F(PaintGrid, ARightToLeftGridPaintsMirroredWithReadableTextAndTakesClicksThere) {
  Columns({"Code", "Amount"});
  Col(0)->SetWidth(80);
  DS->SetRecNo(12);
  Snap();
  TRect plainCell = DataCell(0, 0);
  TRect plainInk = InkBox(Inner(plainCell, 2));
  ASSERT_FALSE(IsRectEmpty(plainInk));
  // The text's pixels, row by row from left to right, kept to compare with the mirrored grid's
  // text.
  std::vector<COLORREF> plainText;
  for (int y = plainInk.Top; y < plainInk.Bottom; ++y)
    for (int x = plainInk.Left; x < plainInk.Right; ++x) plainText.push_back(Pixel(x, y));

  MiddleEastLocale locale;
  Grid->SetBiDiMode(bdRightToLeft);
  ASSERT_TRUE(Col(0)->IsRightToLeft()) << "the columns follow the grid";
  Snap();
  int w = Grid->ClientWidth();
  // Cell rectangles stay in left-to-right coordinates, and MirroredRect turns them into the place
  // on screen. In a client width of 300, a cell from 12 to 92 appears from 208 to 288.
  TRect device = Grid->MirroredRect(plainCell);
  EXPECT_EQ(device.Right, w - plainCell.Left);
  TRect indicator = Grid->MirroredRect(Cell(0, 1));
  EXPECT_EQ(Fill(Inner(indicator, 1)), ColorToRGB(Grid->FixedColor())) << "the indicator at the right";
  TRect ink = InkBox(Inner(device, 2));
  ASSERT_FALSE(IsRectEmpty(ink)) << "the code shows in the mirrored cell";
  EXPECT_GT(ink.Left - device.Left, device.Right - ink.Right) << "a left-aligned column reads from the right";
  std::vector<COLORREF> text;
  for (int y = ink.Top; y < ink.Bottom; ++y)
    for (int x = ink.Left; x < ink.Right; ++x) text.push_back(Pixel(x, y));
  // Read in the same left-to-right order as before, so flipped letters would give a different
  // sequence even though their box had the same size.
  EXPECT_EQ(text, plainText) << "the glyphs are not mirrored";

  TRect amount = Grid->MirroredRect(DataCell(1, 2));
  // The mouse message carries the position on screen, so the click goes to the mirrored rectangle,
  // and the grid has to map it back to column 1 and row 2.
  Grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam({amount.Left + 5, amount.Top + 3}));
  Grid->Perform(WM_LBUTTONUP, 0, PointToLParam({amount.Left + 5, amount.Top + 3}));
  Application->ProcessMessages();
  EXPECT_EQ(Grid->SelectedIndex(), 1) << "a click reaches the cell shown there";
  EXPECT_EQ(Grid->DataLink()->ActiveRecord(), 2);
}

}  // namespace

// ================================================================ pictures

namespace {
// The colours the grid's pictures leave out (their lower-left pixel's): never on the screen.
bool KeyColour(COLORREF C) { return C == RGB(255, 0, 255) || C == RGB(0, 128, 128); }
}  // namespace

// The indicator's arrows, the multi-selection marks and the sort markers show without the
// colour their bitmaps leave out.
TEST_F(PaintGrid, ThePicturesOfIndicatorAndSortMarkersShowWithoutTheirBackgroundColour) {
  Table({{"Code", ftString}, {"Amount", ftInteger}}, {{Variant("A"), Variant(1)}, {Variant("B"), Variant(2)}});
  Columns({"Code", "Amount"});
  Grid->SetOptions(Grid->Options() + dgIndicator);
  Grid->SetOptionsEh(Grid->OptionsEh() + TDBGridEhOptions{dghMultiSortMarking});
  Col(0)->Title()->SetSortMarker(smDownEh);
  Col(1)->Title()->SetSortMarker(smUpEh);
  Col(0)->SetWidth(60);
  Col(1)->SetWidth(60);
  Application->ProcessMessages();
  // Taken from the window itself, so the pictures are judged as they were drawn on the screen.
  WindowPixels shot(Grid);
  const TRect all = shot.FullArea();
  EXPECT_EQ(shot.CountWhere(all, KeyColour), 0);
  // The pictures are there: dark pixels in the indicator and in both titles.
  EXPECT_FALSE(IsRectEmpty(shot.InkBox(Inner(Cell(0, Grid->TopDataOffset()), 1)))) << "the current row's arrow";
  EXPECT_FALSE(IsRectEmpty(shot.InkBox(Inner(Cell(1, 0), 1))));
}
