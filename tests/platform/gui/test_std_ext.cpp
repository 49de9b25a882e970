// Panels, bevels, shapes, images, paint boxes, splitters, radio groups, scroll boxes,
// progress bars and up-down buttons.
#include "StdTestUtil.h"

#include "core/Classes.h"
#include "gui/ComCtrlsBasic.h"
#include "gui/ExtCtrls.h"
#include "core/Filer.h"
#include "gui/WinScroll.h"

using namespace guitest;
using namespace stdtest;

namespace {
// Adds nothing to FormFixture; its name is the suite these tests are reported under, and its
// members (Add, Form and the mouse helpers) come by inheritance.
struct ExtFixture : FormFixture {};

// Resolves system colours such as clBtnFace to their current RGB first, so a sampled pixel can be
// compared exactly whatever the colour scheme.
QColor Rgb(TColor c) {
  COLORREF v = ColorToRGB(c);
  return QColor(GetRValue(v), GetGValue(v), GetBValue(v));
}
}  // namespace

TEST_F(ExtFixture, APanelFramesItsClientWithBevelsAndBorder) {
  auto* p = Add<TPanel>(Rect(10, 10, 210, 110));
  p->SetColor(clWhite);
  auto* child = Add<TPanel>(p, Rect(0, 0, 10, 10));
  // Aligned to the client, the child's bounds show the area the panel leaves after bevels and
  // border, so the insets can be read without sampling pixels.
  child->SetAlign(alClient);
  struct Case {
    TPanelBevel outer, inner;
    int border, width;
    int inset;
  };
  // The inset is the border width plus one bevel width for each bevel that is not bvNone. The last
  // case gives 3 + 2 + 2 = 7. It also sets the state for the pixel checks after the loop, so it
  // has to stay last.
  const Case cases[] = {
      {bvRaised, bvNone, 0, 1, 1}, {bvNone, bvNone, 0, 1, 0}, {bvRaised, bvLowered, 0, 1, 2},
      {bvLowered, bvRaised, 3, 2, 7},
  };
  for (const Case& c : cases) {
    p->SetBevelOuter(c.outer);
    p->SetBevelInner(c.inner);
    p->SetBorderWidth(c.border);
    p->SetBevelWidth(c.width);
    EXPECT_EQ(child->BoundsRect(), Rect(c.inset, c.inset, 200 - c.inset, 100 - c.inset)) << c.inset;
  }
  // The outer bevel is lowered: shadow at the top-left, highlight at the bottom-right.
  child->SetVisible(false);
  // The child is hidden by now, since it would cover the inside. The panel is 200 wide, so x = 0
  // and x = 199 are its outermost columns and belong to the outer bevel, while (100, 50) is well
  // inside the 7-pixel inset.
  EXPECT_EQ(Pixel(p, 5, 0), Rgb(clBtnShadow));
  EXPECT_EQ(Pixel(p, 199, 50), Rgb(clBtnHighlight));
  EXPECT_EQ(Pixel(p, 100, 50), QColor(Qt::white)) << "the inside in the panel's colour";
}

TEST_F(ExtFixture, BevelsAndShapesDrawWhereTheyShould) {
  // A bevel and a shape are sampled through the form, so the coordinates below are the form's: y =
  // 10 is the bevel's first row.
  auto* bevel = Add<TBevel>(Rect(10, 10, 110, 60));
  bevel->SetShape(bsTopLine);
  EXPECT_EQ(Pixel(Form, 50, 10), Rgb(clBtnShadow)) << "lowered: the shadow line first";
  EXPECT_EQ(Pixel(Form, 50, 11), Rgb(clBtnHighlight));
  // Still inside the bevel's box, but bsTopLine draws two rows at the top and leaves the rest to
  // the form.
  EXPECT_EQ(Pixel(Form, 50, 30), Rgb(clBtnFace));
  bevel->SetStyle(bsRaised);
  EXPECT_EQ(Pixel(Form, 50, 10), Rgb(clBtnHighlight));

  auto* shape = Add<TShape>(Rect(150, 10, 250, 60));
  shape->SetShape(stCircle);
  shape->Brush()->SetColor(clRed);
  // A circle in a wide box: centred, the corners of the box untouched.
  EXPECT_EQ(Pixel(Form, 200, 35), QColor(Qt::red));
  // The box is 100 by 50, so the circle is 50 across and spans x = 175 to 225. The point (152, 12)
  // is in the box but outside the circle, and turns red only once the shape is a rectangle.
  EXPECT_EQ(Pixel(Form, 152, 12), Rgb(clBtnFace));
  shape->SetShape(stRectangle);
  EXPECT_EQ(Pixel(Form, 152, 12), QColor(Qt::red));
  EXPECT_EQ(Pixel(Form, 150, 10), QColor(Qt::black)) << "the pen's frame";
}

TEST_F(ExtFixture, AnImageStretchesCentresOrKeepsItsPictureAspect) {
  auto* img = Add<TImage>(Rect(10, 10, 110, 60));
  TBitmap bmp;
  bmp.SetSize(20, 10);
  bmp.Canvas()->Brush()->SetColor(clBlue);
  bmp.Canvas()->FillRect(Rect(0, 0, 20, 10));
  img->Picture()->SetGraphic(&bmp);
  struct Case {
    bool stretch, center, proportional;
    TRect dest;
  };
  // The bitmap is 20 by 10 in a box of 100 by 50. Centring gives (100 - 20) / 2 = 40 and (50 - 10)
  // / 2 = 20. Both have the same 2:1 aspect, so proportional stretching fills the box just as
  // plain stretching does; the square below tells the two apart.
  const Case cases[] = {
      {false, false, false, Rect(0, 0, 20, 10)},   {false, true, false, Rect(40, 20, 60, 30)},
      {true, false, false, Rect(0, 0, 100, 50)},   {true, false, true, Rect(0, 0, 100, 50)},
      {true, true, true, Rect(0, 0, 100, 50)},
  };
  for (const Case& c : cases) {
    img->SetStretch(c.stretch);
    img->SetCenter(c.center);
    img->SetProportional(c.proportional);
    EXPECT_EQ(img->DestRect(), c.dest);
  }
  // All three flags are still set from the last case. In a square of 100 the scale is limited by
  // the width to 5, the picture becomes 100 by 50, and centring leaves 25 above and below. That is
  // why y = 10 shows the background.
  img->SetBounds(10, 10, 100, 100);
  EXPECT_EQ(img->DestRect(), Rect(0, 25, 100, 75)) << "proportional and centred in a square";
  EXPECT_EQ(Pixel(img, 50, 50), QColor(Qt::blue));
  EXPECT_EQ(Pixel(img, 50, 10), Rgb(clBtnFace));
  // AutoSize takes the picture's own size, not the stretched one, even with Stretch still on.
  img->SetAutoSize(true);
  EXPECT_EQ(img->Width(), 20);
  EXPECT_EQ(img->Height(), 10);
  // Drawing on an empty image makes it a bitmap of the control's size.
  auto* blank = Add<TImage>(Rect(150, 10, 190, 40));
  // Asking for the canvas is what creates the bitmap, so no picture has to be set first. Its size
  // is the control's, 190 - 150 = 40 by 30.
  blank->ImageCanvas()->Brush()->SetColor(clGreen);
  blank->ImageCanvas()->FillRect(Rect(0, 0, 40, 30));
  EXPECT_EQ(blank->Picture()->Width(), 40);
  blank->Invalidate();
  // clGreen is the half-bright green, not Qt::green, which is (0, 255, 0).
  EXPECT_EQ(Pixel(blank, 20, 15), QColor(0, 128, 0));
}

TEST_F(ExtFixture, APaintBoxDrawsInOnPaintOnItsParent) {
  auto* box = Add<TPaintBox>(Rect(30, 30, 90, 70));
  int paints = 0;
  // The canvas of a paint box has its origin at the box, not at the form: filling (0, 0, 60, 40)
  // covers form pixels 30 to 90 across and 30 to 70 down.
  box->OnPaint = TNotifyEvent::Lambda([&](TObject* s) {
    ++paints;
    TCanvas* c = static_cast<TPaintBox*>(s)->Canvas();
    c->Brush()->SetColor(clYellow);
    c->FillRect(Rect(0, 0, 60, 40));
  });
  EXPECT_EQ(Pixel(Form, 60, 50), QColor(Qt::yellow));
  EXPECT_EQ(Pixel(Form, 95, 50), Rgb(clBtnFace)) << "clipped to the box";
  // Only that it painted is checked; how many paints a grab causes is not part of the contract.
  EXPECT_GT(paints, 0);
}

TEST_F(ExtFixture, ASplitterResizesTheControlBesideIt) {
  auto* left = Add<TPanel>(Rect(0, 0, 100, 240));
  left->SetAlign(alLeft);
  auto* split = Add<TSplitter>(Rect(100, 0, 103, 240));
  split->SetAlign(alLeft);
  auto* rest = Add<TPanel>(Rect(0, 0, 10, 10));
  rest->SetAlign(alClient);
  // Later numbers depend on this layout: the splitter must sit right of the panel and have picked
  // it as the control to resize. If not, the drag checks would mean nothing, so the test stops
  // here.
  ASSERT_EQ(split->Left(), 100);
  ASSERT_EQ(split->FindControl(), left);
  int moved = 0;
  split->OnMoved = TNotifyEvent::Lambda([&](TObject*) { ++moved; });
  Press(split, {1, 50}, Qt::LeftButton, 1000);
  // Mouse positions are relative to the splitter. From x = 1 to x = 41 is a drag of 40, so the
  // panel grows from 100 to 140 and the client panel starts after the 3-pixel splitter, at 143.
  Move(split, {41, 50}, Qt::LeftButton);
  Release(split, {41, 50});
  EXPECT_EQ(left->Width(), 140);
  EXPECT_EQ(split->Left(), 140);
  EXPECT_EQ(rest->Left(), 143);
  // OnMoved comes once for a finished drag, not for each mouse move.
  EXPECT_EQ(moved, 1);
  // Dragged far right, the other side keeps MinSize.
  Press(split, {1, 50}, Qt::LeftButton, 1000);
  Move(split, {500, 50}, Qt::LeftButton);
  Release(split, {500, 50});
  // The form's client is 360 wide. What is left for the panel is that width less the splitter's 3
  // pixels and the MinSize kept for the other side.
  EXPECT_EQ(left->Width(), 360 - 3 - split->MinSize());
  // Dragged to the left edge with AutoSnap it closes.
  Press(split, {1, 50}, Qt::LeftButton, 1000);
  // AutoSnap is not set in this test, so closing to 0 instead of stopping at MinSize relies on it
  // being on by default.
  Move(split, {-400, 50}, Qt::LeftButton);
  Release(split, {-400, 50});
  EXPECT_EQ(left->Width(), 0);
}

TEST_F(ExtFixture, ARadioGroupMakesAButtonPerItemAndTracksTheChoice) {
  auto* g = Add<TRadioGroup>(Rect(10, 10, 210, 130));
  int clicks = 0;
  g->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  g->Items()->Add("全部");
  g->Items()->Add("执行中");
  g->Items()->Add("已终止");
  g->Items()->Add("已结束");
  ASSERT_EQ(g->ButtonCount(), 4);
  // Adding items makes buttons but chooses none, so the index stays at -1 until a click or
  // SetItemIndex.
  EXPECT_EQ(g->ItemIndex(), -1);
  g->SetColumns(2);
  // Items fill a column downwards before the next one starts: four items in two columns put 0 and
  // 1 on the left, 2 and 3 on the right.
  EXPECT_EQ(g->Buttons(0)->Left(), g->Buttons(1)->Left());
  EXPECT_GT(g->Buttons(2)->Left(), g->Buttons(0)->Left()) << "the second column";
  Click(g->Buttons(2), {5, 5});
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  g->SetItemIndex(0);
  EXPECT_TRUE(g->Buttons(0)->Checked());
  EXPECT_FALSE(g->Buttons(2)->Checked());
  EXPECT_EQ(clicks, 2) << "choosing from code clicks too";
  // Deleting an item takes a button away, and the remaining buttons must still match their items
  // by index.
  g->Items()->Delete(3);
  EXPECT_EQ(g->ButtonCount(), 3);
  EXPECT_EQ(g->Buttons(1)->Caption(), "执行中");
}

TEST(ExtLayout, ARadioGroupReadsItsItemsAndChoiceFromTheLayout) {
  auto* f = new TForm(Application);
  // ItemIndex stands before Items.Strings here, so the index is read while the group has no items.
  // It has to be kept until they arrive; clamping it at once to the empty list would lose the
  // choice.
  ReadComponentFromText(f,
                        "object F: TForm\n"
                        "  object rgState: TRadioGroup\n"
                        "    Left = 8\n"
                        "    Top = 8\n"
                        "    Width = 300\n"
                        "    Height = 40\n"
                        "    Caption = '状态'\n"
                        "    Columns = 3\n"
                        "    ItemIndex = 1\n"
                        "    Items.Strings = (\n"
                        "      '未完成'\n"
                        "      '已完成'\n"
                        "      '全部')\n"
                        "  end\n"
                        "end\n");
  auto* g = dynamic_cast<TRadioGroup*>(f->FindComponent("rgState"));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->ButtonCount(), 3);
  EXPECT_EQ(g->ItemIndex(), 1);
  EXPECT_TRUE(g->Buttons(1)->Checked());
  EXPECT_EQ(g->Buttons(2)->Caption(), "全部");
  // No fixture cleans up here. Deleting the form frees the group too, as the form owns the
  // components read into it.
  delete f;
}

TEST_F(ExtFixture, AScrollBoxShowsBarsForChildrenBeyondItsClient) {
  auto* box = Add<TScrollBox>(Rect(10, 10, 210, 110));
  auto* near = Add<TPanel>(box, Rect(10, 10, 60, 40));
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
  // Taken while no bar is shown, so that the bar's width can be checked as the loss of client
  // width.
  int cw = box->ClientWidth();
  auto* far = Add<TPanel>(box, Rect(10, 300, 60, 330));
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(box->ClientWidth(), cw - GetSystemMetrics(SM_CXVSCROLL));
  // The range reaches the lowest child's bottom edge: 300 + 30 = 330.
  EXPECT_EQ(box->VertScrollBar()->Range(), 330);
  box->ScrollInView(far);
  EXPECT_EQ(far->Top() + far->Height(), box->ClientHeight()) << "scrolled just far enough";
  // Scrolling moves the children themselves: Top is the laid-out position less the scroll
  // position, so code that reads Top in a scrolled box has to add Position back.
  EXPECT_EQ(near->Top(), 10 - box->VertScrollBar()->Position());
  box->VertScrollBar()->SetPosition(0);
  EXPECT_EQ(near->Top(), 10);
  // An angle delta of -120 is one wheel notch downwards. The box is given the focus before the
  // event is sent.
  QWheelEvent wheel(QPointF(20, 20), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  box->SetFocus();
  QApplication::sendEvent(WidgetOf(box), &wheel);
  Application->ProcessMessages();
  EXPECT_GT(box->VertScrollBar()->Position(), 0) << "the wheel scrolls the box";
  // With the far child gone the range fits again, and the position must return to 0 as the bar
  // goes; otherwise the near child would stay shifted with no bar to bring it back.
  delete far;
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(near->Top(), 10) << "with the bar gone everything is back in place";
}

TEST_F(ExtFixture, AScrollBoxAnswersTheWindowsScrollFunctions) {
  auto* box = Add<TScrollBox>(Rect(10, 10, 210, 110));
  auto* near = Add<TPanel>(box, Rect(10, 10, 60, 40));
  auto* far = Add<TPanel>(box, Rect(10, 300, 60, 330));
  HWND h = box->Handle();
  SCROLLINFO si;
  // The mask says which fields the call fills, so it is set before each query.
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  // nMax is inclusive: a range of 330 pixels counts from 0 to 329. The same rule puts the + 1 into
  // the horizontal check below, where the whole range must fit in one page.
  EXPECT_EQ(si.nMax, 329) << "the range reaches the far child's bottom";
  EXPECT_EQ(static_cast<int>(si.nPage), box->ClientHeight());
  EXPECT_EQ(si.nPos, 0);
  EXPECT_NE(box->WindowStyle() & WS_VSCROLL, 0u);
  EXPECT_EQ(box->WindowStyle() & WS_HSCROLL, 0u) << "the children fit across";
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(h, SB_HORZ, &si));
  EXPECT_LE(si.nMax - si.nMin + 1, static_cast<int>(si.nPage));

  // The bar's notification moves the children, and the bar with them.
  SendMessage(h, WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 50), 0);
  // Position 50 moves every child up by 50: 300 - 50 = 250 and 10 - 50 = -40.
  EXPECT_EQ(far->Top(), 250);
  EXPECT_EQ(near->Top(), -40);
  EXPECT_EQ(box->VertScrollBar()->Position(), 50);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 50);
  // Setting the position moves the bar only; the children follow when told to go there.
  EXPECT_EQ(SetScrollPos(h, SB_VERT, 100, true), 50) << "the previous position";
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 100);
  EXPECT_EQ(far->Top(), 250);
  // The message is what makes the box take over the position. Until it arrives the bar says 100
  // while the children still stand at 50.
  SendMessage(h, WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, GetScrollPos(h, SB_VERT)), 0);
  EXPECT_EQ(far->Top(), 200);
  EXPECT_EQ(box->VertScrollBar()->Position(), 100);
  box->VertScrollBar()->SetPosition(0);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0) << "the bar follows the property";
  EXPECT_EQ(far->Top(), 300);

  // The down arrow, pressed with the mouse, scrolls by the increment.
  SCROLLBARINFO bi;
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &bi));
  // A state of 0 for the bar as a whole means it is visible and enabled.
  EXPECT_EQ(bi.rgstate[0], 0u);
  // The bar's rectangle is in screen coordinates and the click wants client ones. Four pixels
  // above the bottom edge falls on the down arrow, and the resulting X lies past the client width
  // because the bar is outside the client area.
  TPoint arrow = box->ScreenToClient({(bi.rcScrollBar.Left + bi.rcScrollBar.Right) / 2, bi.rcScrollBar.Bottom - 4});
  EXPECT_GE(arrow.X, box->ClientWidth()) << "the bar lies beside the client area";
  Click(box, arrow);
  Application->ProcessMessages();
  EXPECT_EQ(box->VertScrollBar()->Position(), box->VertScrollBar()->Increment());
  EXPECT_EQ(far->Top(), 300 - box->VertScrollBar()->Increment());
  EXPECT_EQ(GetScrollPos(h, SB_VERT), box->VertScrollBar()->Increment());

  // Another program may hide the bar; the box shows it again when it next lays out.
  int cw = box->ClientWidth();
  EXPECT_TRUE(ShowScrollBar(h, SB_VERT, false));
  EXPECT_EQ(box->WindowStyle() & WS_VSCROLL, 0u);
  // Hiding the bar gives its width back to the client area at once; UpdateScrollBars then finds
  // that the range still needs a bar and takes the width again.
  EXPECT_EQ(box->ClientWidth(), cw + GetSystemMetrics(SM_CXVSCROLL));
  box->UpdateScrollBars();
  EXPECT_NE(box->WindowStyle() & WS_VSCROLL, 0u);
  EXPECT_EQ(box->ClientWidth(), cw);
}

TEST_F(ExtFixture, AScrollBoxBarsLieOutsideItsBorderWidth) {
  auto* box = Add<TScrollBox>(Rect(10, 10, 210, 110));
  box->SetBorderWidth(5);
  Add<TPanel>(box, Rect(10, 300, 60, 330));
  SCROLLBARINFO bi;
  ASSERT_TRUE(GetScrollBarInfo(box->Handle(), OBJID_VSCROLL, &bi));
  TPoint topLeft = box->ClientToScreen({0, 0});
  // The client starts inside the frame (2) and the border band (5); the bar lies against the frame.
  EXPECT_EQ(bi.rcScrollBar.Top, topLeft.Y - 5);
  // Screen coordinates on both sides. The band of 5 lies between client and bar, so the bar starts
  // 5 above the client's top and 5 beyond its right edge.
  EXPECT_EQ(bi.rcScrollBar.Left, topLeft.X + box->ClientWidth() + 5);
  EXPECT_EQ(bi.rcScrollBar.Right - bi.rcScrollBar.Left, GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(ExtFixture, AProgressBarClampsStepsAndFillsItsShare) {
  auto* bar = Add<TProgressBar>(Rect(10, 10, 210, 26));
  // The default range is 0 to 100, and positions outside it are clamped to the nearer end, not
  // refused.
  bar->SetPosition(150);
  EXPECT_EQ(bar->Position(), 100);
  bar->SetPosition(-5);
  EXPECT_EQ(bar->Position(), 0);
  bar->SetStep(30);
  bar->StepIt();
  bar->StepIt();
  bar->StepIt();
  EXPECT_EQ(bar->Position(), 90);
  // 90 + 30 = 120 passes the maximum, and the excess of 20 is the new position. StepBy differs: 20
  // + 500 stops at 100.
  bar->StepIt();
  EXPECT_EQ(bar->Position(), 20) << "past the end it starts over";
  bar->StepBy(500);
  EXPECT_EQ(bar->Position(), 100);
  EXPECT_EQ(bar->Perform(PBM_SETPOS, 50), 100) << "the previous position";
  // A smooth bar is filled without gaps between blocks, so a single sampled pixel is enough. At 50
  // of 100 the fill ends near x = 100 of 200: x = 50 is inside it and x = 150 is not.
  bar->SetSmooth(true);
  QColor hl = Rgb(clHighlight);
  EXPECT_EQ(Pixel(bar, 50, 7), hl);
  EXPECT_NE(Pixel(bar, 150, 7), hl) << "half the bar is filled";
}

TEST_F(ExtFixture, AnUpDownStepsTheNumberInItsEdit) {
  auto* edit = Add<TEdit>(Rect(10, 10, 110, 31));
  auto* ud = Add<TUpDown>(Rect(0, 0, 17, 21));
  ud->SetMin(1);
  ud->SetMax(1200);
  ud->SetPosition(1);
  // Associating moves the buttons to the edit's right end, narrows the edit by their 17 pixels and
  // writes the current position into it. Range and position are set first, so the text starts as
  // "1".
  ud->SetAssociate(edit);
  EXPECT_EQ(edit->Width(), 100 - 17) << "the edit gives up the buttons' room";
  EXPECT_EQ(ud->Left(), edit->Left() + edit->Width());
  EXPECT_EQ(edit->Text(), "1");
  std::vector<TUDBtnType> clicks;
  ud->OnClick = TUDClickEvent::Lambda([&](TObject*, TUDBtnType b) { clicks.push_back(b); });
  // The upper half is the next button, the lower half the previous one.
  Click(ud, {5, 3});
  EXPECT_EQ(edit->Text(), "2");
  Click(ud, {5, ud->Height() - 3});
  EXPECT_EQ(edit->Text(), "1");
  Click(ud, {5, ud->Height() - 3});
  EXPECT_EQ(edit->Text(), "1") << "the minimum holds without Wrap";
  // The third click is reported although the position could not go below the minimum: OnClick
  // tells of the button, not of a change.
  EXPECT_EQ(clicks, (std::vector<TUDBtnType>{btNext, btPrev, btPrev}));
  // A number typed into the edit is where the next step starts; the thousands are grouped.
  edit->SetText("998");
  edit->SetFocus();
  // The edit has the focus, so the arrow keys reach it and are passed on as steps of the up-down:
  // 998, 999, 1,000, 1,001. The position keeps the plain number; only the text is grouped.
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit->Text(), "1,001");
  EXPECT_EQ(ud->Position(), 1001);
  bool allow = false;
  // The handler holds allow by reference, so setting it to true further down lets steps through
  // again without a new handler.
  ud->OnChanging = TUDChangingEvent::Lambda([&](TObject*, bool& a) { a = allow; });
  Key(Qt::Key_Up);
  EXPECT_EQ(ud->Position(), 1001) << "OnChanging can refuse a step";
  ud->SetWrap(true);
  allow = true;
  ud->SetPosition(1200);
  Key(Qt::Key_Up);
  EXPECT_EQ(ud->Position(), 1) << "Wrap goes round";
}

// ---------------------------------------------------------------- rich edit

TEST(RichText, TheTextOfARichTextStreamIsRead) {
  struct Case {
    const char* rtf;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi Hello\\par World\\par}", "Hello\r\nWorld"},
      {"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 \\'cb\\'ce\\'cc\\'e5;}}\\f0 \\'ba\\'cf\\'cd\\'ac\\tab x\\par}", "合同\tx"},
      {"{\\rtf1\\uc1 \\u21512?\\u21516?\\par}", "合同"},
      {"{\\rtf1 a\\{b\\}c\\\\d{\\*\\generator Msftedit;}\\line e}", "a{b}c\\d\r\ne"},
      // A sign with no digits is no number: the word has none.
      {"{\\rtf1 a\\li- b\\par}", "ab"},
      // A symbol the reader does not know reads as text.
      {"{\\rtf1 x\\|y}", "x|y"},
      {"{\\rtf1\\uc0 \\u-3913\\emdash\\ldblquote q\\rdblquote}", "\uF0B7—“q”"},
  };
  for (const Case& c : cases) {
    String text;
    ASSERT_TRUE(RtfToText(c.rtf, text)) << c.rtf;
    EXPECT_EQ(text, c.text) << c.rtf;
  }
  String text;
  // Text without an RTF header is reported by the return value; the exception tested below is for
  // a header followed by a number that cannot be read.
  EXPECT_FALSE(RtfToText("plain words", text));
}

// A number no int holds (a 20-digit \u) is the reader's own error, quoting the word; the
// standard library's range error never leaves the reader.
TEST(RichText, ANumberBeyondAnyControlWordIsRefusedByTheReader) {
  // The word as written and the byte it starts at, counted from 0.
  const struct {
    const char* Rtf;
    const char* Message;
  } streams[] = {
      {"{\\rtf1 \\u12345678901234567890?}", "RTF 文本有误：控制字 \\u12345678901234567890 的数值超出范围（位置 7）"},
      {"{\\rtf1\\ansicpg99999999999 x}", "RTF 文本有误：控制字 \\ansicpg99999999999 的数值超出范围（位置 6）"},
      {"{\\rtf1 \\fs-2147483649 x}", "RTF 文本有误：控制字 \\fs-2147483649 的数值超出范围（位置 7）"},
  };
  // The last number is one below the smallest 32-bit int, so the lower limit is tested right at
  // its edge. For the first, the brace is byte 0, \rtf1 takes 1 to 5, the space is 6, and the word
  // starts at 7.
  for (const auto& [rtf, message] : streams) {
    String text = "unchanged";
    try {
      RtfToText(rtf, text);
      ADD_FAILURE() << "read: " << rtf;
    } catch (const ERichTextError& e) {
      EXPECT_EQ(e.Message(), message);
    }
    // A refused stream must not leave half-read text in the caller's string.
    EXPECT_EQ(text, "unchanged") << rtf;
  }
}

// A stray byte (a byte of no character, as a text read from a file in another encoding holds)
// leaves as the byte, and the document's code page reads it back as the stray byte it was.
TEST(RichText, AStrayByteLeavesAsTheByteAndComesBackAsIt) {
  const String text = TextFromBytes("a\xE4 ") + "合{" + TextFromBytes(" \xAD");
  const String rtf = TextToRtf(text);
  EXPECT_NE(rtf.find("a\\'e4 \\u21512?\\{ \\'ad\\par"), String::npos) << rtf;
  String back;
  ASSERT_TRUE(RtfToText(rtf, back));
  EXPECT_EQ(back, text);
  // Written by another program: a GBK character, a lone lead byte, a trail byte alone; and two
  // bytes that spell a character of the code page are that character (B8 AD is 腑 in GBK).
  ASSERT_TRUE(RtfToText("{\\rtf1\\ansi\\ansicpg936 \\'ba\\'cf\\'e4 x\\'ad\\par \\'b8\\'ad}", back));
  // E4 could begin a two-byte character, but the space after it is no valid second byte in GBK, so
  // it stays a stray byte and the space is kept.
  EXPECT_EQ(back, "合" + TextFromBytes("\xE4") + " x" + TextFromBytes("\xAD") + "\r\n腑");
}

TEST(RichText, ARichEditSavesAndLoadsItsLinesAsRichText) {
  auto* edit = new TRichEdit(nullptr);
  edit->Lines()->Add("表头 {左}");
  edit->Lines()->Add("second\\line");
  TMemoryStream ms;
  edit->Lines()->SaveToStream(&ms);
  String rtf(static_cast<std::size_t>(ms.Size()), '\0');
  // Saving leaves the stream at its end; each read here has to go back to the start first.
  ms.SetPosition(0);
  ms.ReadBuffer(rtf.data(), ms.Size());
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_EQ(rtf.find("表"), String::npos) << "non-ASCII text is escaped";
  auto* back = new TRichEdit(nullptr);
  ms.SetPosition(0);
  back->Lines()->LoadFromStream(&ms);
  // Two lines, not three: the paragraph mark that ends the last line must not come back as an
  // empty line.
  EXPECT_EQ(back->Lines()->Count(), 2);
  EXPECT_EQ(back->Lines()->Strings(0), "表头 {左}");
  EXPECT_EQ(back->Lines()->Strings(1), "second\\line");
  // Data that is no rich text is taken as plain text.
  TMemoryStream plain;
  String p = "just text";
  plain.WriteBuffer(p.data(), static_cast<Int64>(p.size()));
  plain.SetPosition(0);
  back->Lines()->LoadFromStream(&plain);
  EXPECT_EQ(back->Text(), "just text");
  delete back;
  delete edit;
}

TEST(RichText, ARangeIsLaidOutPageByPage) {
  auto* edit = new TRichEdit(nullptr);
  String text;
  for (int i = 0; i < 12; ++i) text += "第" + std::to_string(i) + "行内容\r\n";
  edit->SetText(text);
  TBitmap page;
  page.SetSize(200, 60);
  HDC dc = page.Canvas()->Handle();
  int bottom = 0;
  int next = edit->FormatRange(dc, Rect(0, 0, 200, 60), 0, false, &bottom);
  // FormatRange answers with the position where the next page starts, so the end is measured on
  // the edit's own text.
  int len = ::Length(edit->Text());
  EXPECT_GT(next, 0);
  EXPECT_LT(next, len) << "a short page holds part of the text";
  EXPECT_LE(bottom, 60);
  int pages = 1;
  // Each page starts where the one before ended. The limit of 20 and the check that every page
  // advances keep a layout that stands still from looping for ever.
  while (next < len && pages < 20) {
    int again = edit->FormatRange(dc, Rect(0, 0, 200, 60), next, true);
    ASSERT_GT(again, next) << "every page takes text";
    next = again;
    ++pages;
  }
  EXPECT_EQ(next, len);
  EXPECT_GT(pages, 2);
  delete edit;
}

// A bar whose position changes without moving its thumb by a pixel leaves the frame as it was
// painted; every change the bar shows (thumb, range, enabled state) reaches the frame. After each
// step the window's pixels are compared with a paint of the whole frame.
TEST_F(ExtFixture, WindowBarsShowEveryChangeOfTheirThumbAndRange) {
  auto* panel = Add<TScrollBox>(Rect(10, 10, 210, 160));
  HWND h = panel->Handle();
  // Sets range, page and position in a single call with redraw on, so the frame is asked to show
  // one complete change, not three partial ones.
  auto set = [&](int Max, int Page, int Pos) {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    si.nMax = Max;
    si.nPage = UINT(Page);
    si.nPos = Pos;
    SetScrollInfo(h, SB_VERT, &si, true);
  };
  struct Step {
    const char* Name;
    int Max, Page, Pos;
    bool Bar;
  };
  // The order matters, as each step is painted over what the last one left. With 20000 rows one
  // row is far less than a pixel of thumb travel. The last position is 20000 - 10 + 1 = 19991. A
  // maximum of 5 means 6 rows, which fit a page of 10, so the bar goes.
  const Step steps[] = {
      {"a long list at its top", 20000, 10, 0, true},
      {"one row on: the thumb stays", 20000, 10, 1, true},
      {"far on: the thumb moves", 20000, 10, 12000, true},
      {"one row back", 20000, 10, 11999, true},
      {"at the end", 20000, 10, 19991, true},
      {"a shorter range", 200, 10, 150, true},
      {"everything fits: no bar", 5, 10, 0, false},
      {"long again", 20000, 10, 7, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    set(s.Max, s.Page, s.Pos);
    EXPECT_EQ((panel->WindowStyle() & WS_VSCROLL) != 0, s.Bar);
    panel->Update();
    // First the pixels as the change itself left them, then the same window after a forced paint
    // of the whole frame. A difference means the change skipped a repaint it needed.
    QImage shown = Grab();
    RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    QImage fresh = Grab();
    ASSERT_EQ(shown.size(), fresh.size());
    EXPECT_TRUE(shown == fresh);
  }
}

namespace {
// A window with bars that only records what its vertical bar tells it.
class TBarsProbe : public TCustomControl {
public:
  explicit TBarsProbe(TComponent* AOwner) : TCustomControl(AOwner), Bars(this) {}
  TWindowScrollBars Bars;
  struct TTrack {
    int MessagePos, TrackPos, Pos;
  };
  std::vector<TTrack> Tracks;
  // The bars see mouse messages before the control does; one they take, such as a press on the
  // thumb, must not reach it as a click in the client as well.
  void WndProc(TMessage& M) override {
    if (Bars.MouseMessage(M)) return;
    TCustomControl::WndProc(M);
  }
  void Dispatch(TMessage& M) override {
    if (Bars.Dispatch(M)) return;
    // The tracked position is recorded but never set on the bar, which keeps nPos apart from
    // nTrackPos during the drag.
    if (M.Msg == WM_VSCROLL && LoWord(M.WParam) == SB_THUMBTRACK) {
      SCROLLINFO si;
      si.fMask = SIF_POS | SIF_TRACKPOS;
      GetScrollInfo(Handle(), SB_VERT, &si);
      // The message carries the position in 16 bits only; nTrackPos has the full value, and the
      // two agree here because the range is small.
      Tracks.push_back({static_cast<short>(HiWord(M.WParam)), si.nTrackPos, si.nPos});
      return;
    }
    TCustomControl::Dispatch(M);
  }
};
}  // namespace

TEST_F(ExtFixture, WhileTheThumbIsDraggedTheBarAnswersItsTrackPosition) {
  auto* probe = Add<TBarsProbe>(Rect(10, 10, 210, 160));
  probe->Bars.SetInfo(SB_VERT, 0, 199, 20, 0);
  SCROLLBARINFO bi;
  ASSERT_TRUE(GetScrollBarInfo(probe->Handle(), OBJID_VSCROLL, &bi));
  const TPoint origin = probe->ClientToScreen({0, 0});
  const int x = (bi.rcScrollBar.Left + bi.rcScrollBar.Right) / 2 - origin.X;
  // At position 0 the thumb begins right below the top arrow button, so the button's height plus 3
  // lands on the thumb. Subtracting the origin turns screen into client coordinates.
  const int y = bi.rcScrollBar.Top - origin.Y + bi.dxyLineButton + 3;
  Press(probe, {x, y}, Qt::LeftButton, 1000);
  Move(probe, {x, y + 30}, Qt::LeftButton);
  Release(probe, {x, y + 30});
  ASSERT_FALSE(probe->Tracks.empty());
  const auto& t = probe->Tracks.back();
  EXPECT_GT(t.MessagePos, 0);
  EXPECT_EQ(t.TrackPos, t.MessagePos);
  EXPECT_EQ(t.Pos, 0) << "the position stays until the owner sets it";
  SCROLLINFO after;
  after.fMask = SIF_TRACKPOS;
  GetScrollInfo(probe->Handle(), SB_VERT, &after);
  // The probe never moved the bar, so the position to fall back to is still the 0 given to
  // SetInfo.
  EXPECT_EQ(after.nTrackPos, 0) << "after the drag the track position is the position again";
}
