// Status bars, tool bars and cool bars: panels and their places, simple text, owner-drawn
// panels; tool buttons laid out by the bar, check and grouped buttons, drop-down menus, and
// buttons that follow their actions; bands holding controls; reading them from layouts.
#include "ListsTestUtil.h"
#include "MenuTestUtil.h"

#include "gui/ActnList.h"
#include "core/ClassBuilder.h"
#include "gui/ComCtrls.h"
#include "gui/ExtCtrls.h"
#include "gui/ComboBox.h"
#include "gui/ToolBar.h"
#include "core/Filer.h"
#include "gui/Menus.h"
#include "core/SysUtils.h"
#include "core/Exceptions.h"

using namespace guitest;
using namespace stdtest;
using namespace liststest;

// ================================================================ status bar

namespace {

// Puts status bars, tool bars and cool bars on real forms and checks them by their geometry, by
// pixels of a grabbed picture and by simulated mouse input. Some forms are filled from layout
// text: the reader matches object and handler names in the text with the names published for the
// form class, so the two must agree. The tool bar fixture builds its bar in code instead and each
// test adds the buttons it needs. Handlers write to a log or a counter, and the tests run
// ProcessMessages after input or a change that must be painted before they look at the outcome.
class TSbForm : public TForm {
  KELM_CLASS(TSbForm, TForm)
public:
  explicit TSbForm(TComponent* AOwner) : TForm(AOwner) {}
  TStatusBar* StatusBar1 = nullptr;
  std::vector<std::string> Drawn;
  // Leaves two traces for the test: a log entry of panel index and left edge, such as "1:163", and
  // a solid red area. The entry shows which rectangle was passed in, the red pixels show that
  // painting on the bar's canvas reaches the screen.
  void StatusBar1DrawPanel(TStatusBar* Bar, TStatusPanel* Panel, const TRect& Rect) {
    Drawn.push_back(std::to_string(Panel->Index()) + ":" + std::to_string(Rect.Left));
    Bar->Canvas()->Brush()->SetColor(clRed);
    Bar->Canvas()->FillRect(Rect);
  }
};

}  // namespace

// The strings are what layout text refers to. "OnDrawPanel = StatusBar1DrawPanel" finds its
// handler through the second entry, so a rename here has to be made in the layout as well.
KELM_PUBLISH(TSbForm) {
  b.Field("StatusBar1", &TSbForm::StatusBar1);
  b.Method("StatusBar1DrawPanel", &TSbForm::StatusBar1DrawPanel);
}

// The layout gives the bar no Align and no bounds, so the alignment and position checked below
// come from the control's own defaults.
TEST(StatusBars, PanelsComeFromALayoutAndLieSideBySide) {
  const char* text =
      "object SbForm: TSbForm\n"
      "  Left = 40\n"
      "  Top = 40\n"
      "  Width = 700\n"
      "  Height = 200\n"
      "  BorderStyle = bsSingle\n"
      "  object StatusBar1: TStatusBar\n"
      "    Panels = <\n"
      "      item\n"
      "        Text = ' 当前操作员: Admin'\n"
      "        Width = 160\n"
      "      end\n"
      "      item\n"
      "        Style = psOwnerDraw\n"
      "        Width = 350\n"
      "      end\n"
      "      item\n"
      "        Alignment = taCenter\n"
      "        Width = 50\n"
      "      end>\n"
      "    OnDrawPanel = StatusBar1DrawPanel\n"
      "  end\n"
      "end\n";
  auto* f = new TSbForm(Application);
  ReadComponentFromText(f, text);
  f->Show();
  Application->ProcessMessages();
  TStatusBar* sb = f->StatusBar1;
  ASSERT_EQ(sb->Panels()->Count(), 3);
  EXPECT_EQ(sb->Align(), alBottom) << "a status bar sits at the bottom";
  EXPECT_EQ(sb->Top() + sb->Height(), f->ClientHeight());
  EXPECT_EQ(sb->Panels()->Items(0)->Text(), " 当前操作员: Admin");
  // Panels side by side with their widths; the last one runs to the right edge.
  struct Place {
    int left, right;
  };
  // Panels are 2 pixels apart: the first ends at 160, the second starts at 162 and ends at 162 +
  // 350 = 512, the third starts at 514. The third panel's Width of 50 is not used, since it
  // stretches to the client edge.
  const Place places[] = {{0, 160}, {162, 512}, {514, sb->ClientWidth()}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sb->PanelRect(i).Left, places[i].left);
    EXPECT_EQ(sb->PanelRect(i).Right, places[i].right);
  }
  // 170 lies within 162..512 and 600 is past 514; the form is 700 wide so that 600 still falls on
  // the bar. 161 is in the 2 pixel gap after the first panel.
  EXPECT_EQ(sb->PanelAtPos({170, 5}), 1);
  EXPECT_EQ(sb->PanelAtPos({600, 5}), 2);
  EXPECT_EQ(sb->PanelAtPos({161, 5}), -1) << "the gap belongs to no panel";
  // The owner-drawn panel is drawn by the handler, inside its bevel.
  ASSERT_FALSE(f->Drawn.empty());
  // The panel starts at 162 and the bevel takes one pixel, so the handler gets 163. The last entry
  // is read because the panel may have been painted more than once.
  EXPECT_EQ(f->Drawn.back(), "1:163");
  EXPECT_EQ(At(f, sb, 300, sb->ClientHeight() / 2), QColor(255, 0, 0));
  // Text changes reach the picture.
  EXPECT_NE(At(f, sb, 20, sb->ClientHeight() / 2), SysQColor(COLOR_BTNFACE)) << "text starts there";
  // The pixel 20 from the left is read with the text and again without it. Only the text differs
  // between the two readings, so a return to the face colour proves that the change was repainted.
  sb->Panels()->Items(0)->SetText("");
  Application->ProcessMessages();
  EXPECT_EQ(At(f, sb, 20, sb->ClientHeight() / 2), SysQColor(COLOR_BTNFACE));
  delete f;
}

TEST(StatusBars, SimpleModeShowsOneTextAndTheGripFollowsTheForm) {
  auto* f = new TForm(Application);
  f->SetBounds(40, 40, 400, 200);
  auto* sb = new TStatusBar(f);
  sb->SetParent(f);
  // The bar has a real panel before simple mode is switched on, so the later PanelAtPos of -1
  // shows that the mode hides existing panels, not that there were none.
  sb->Panels()->Add()->SetText("面板");
  f->Show();
  Application->ProcessMessages();
  sb->SetSimplePanel(true);
  sb->SetSimpleText("当前共有 12 条记录");
  Application->ProcessMessages();
  QImage img = WidgetOf(f)->grab().toImage();
  // Ink of the simple text spans more than the first panel's width would hold of "面板".
  TPoint o = f->ScreenToClient(sb->ClientToScreen({0, 0}));
  // Finds the rightmost dark pixel of the text. The top two rows are skipped, as are the last 20
  // columns, which contain the 12 pixel corner that cornerInk examines.
  int inkRight = 0;
  for (int x = 0; x < sb->ClientWidth() - 20; ++x)
    for (int y = 2; y < sb->ClientHeight(); ++y)
      if (QColor(img.pixel(o.X + x, o.Y + y)).lightness() < 80) inkRight = std::max(inkRight, x);
  EXPECT_GT(inkRight, 90);
  EXPECT_EQ(sb->PanelAtPos({10, 5}), -1) << "a simple bar has no panels to hit";
  // The grip is drawn only for a form the user can size.
  auto cornerInk = [&] {
    // Counts the pixels in the bottom right 12 x 12 square that are not the face colour; zero
    // means no grip. Pending messages run first so the picture is current. The offset o was taken
    // once, so this works only while the bar keeps its place in the form's client area.
    Application->ProcessMessages();
    QImage g = WidgetOf(f)->grab().toImage();
    int n = 0;
    for (int x = sb->ClientWidth() - 12; x < sb->ClientWidth(); ++x)
      for (int y = sb->ClientHeight() - 12; y < sb->ClientHeight(); ++y)
        if (QColor(g.pixel(o.X + x, o.Y + y)) != SysQColor(COLOR_BTNFACE)) ++n;
    return n;
  };
  EXPECT_GT(cornerInk(), 0);
  f->SetBorderStyle(bsDialog);
  // Asks for a fresh paint of the bar after the border style has changed, so that the next count
  // is not taken from pixels drawn for the sizeable form.
  sb->Invalidate();
  EXPECT_EQ(cornerInk(), 0);
  delete f;
}

// ================================================================ tool bar

namespace {

// Common ground for the tool bar tests: a bar 360 wide and an image list with a single blue
// picture, so 0 is the one valid image index. The list is not attached to the bar here; a test
// that needs images attaches it to the bar or to an action list.
struct ToolBarFixture : FormFixture {
  TToolBar* Bar = nullptr;
  TImageList* Images = nullptr;
  void SetUp() override {
    FormFixture::SetUp();
    Bar = Add<TToolBar>(Rect(0, 0, 360, 29));
    Images = new TImageList(Form);
    TBitmap bmp;
    bmp.SetSize(16, 16);
    bmp.Canvas()->Brush()->SetColor(clBlue);
    bmp.Canvas()->FillRect(Rect(0, 0, 16, 16));
    Images->AddMasked(&bmp, clNone);
  }
  // Puts the button on the bar before setting caption and style, so the bar has to follow both
  // changes on a button it already holds. The form owns the button, the bar is only its parent.
  TToolButton* AddButton(const String& caption, TToolButtonStyle style = tbsButton) {
    auto* b = new TToolButton(Form);
    b->SetParent(Bar);
    b->SetCaption(caption);
    b->SetStyle(style);
    return b;
  }
  // The middle in the control's own coordinates, which is what Click, Press and Move take.
  TPoint Mid(TControl* c) { return {c->Width() / 2, c->Height() / 2}; }
};

}  // namespace

TEST_F(ToolBarFixture, ButtonsAreLaidOutInTheirOrderAndWrap) {
  auto* a = AddButton("添加");
  auto* sep = AddButton("", tbsSeparator);
  auto* b = AddButton("编辑");
  auto* dd = AddButton("新增", tbsDropDown);
  // These places are read straight after the buttons were added, with no ProcessMessages between,
  // so the layout must already be up to date at that point.
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(sep->Left(), a->Width());
  EXPECT_EQ(sep->Width(), 8) << "a separator is narrow";
  EXPECT_EQ(b->Left(), sep->Left() + 8);
  EXPECT_EQ(dd->Width(), b->Width() + TToolButton::DropDownWidth);
  EXPECT_EQ(Bar->ButtonCount(), 4);
  EXPECT_EQ(Bar->Buttons(3), dd);
  EXPECT_EQ(b->Index(), 2);
  // The main window's bar: captions shown, 55 x 51 buttons, images from a list.
  Bar->SetImages(Images);
  Bar->SetButtonWidth(55);
  Bar->SetButtonHeight(51);
  Bar->SetShowCaptions(true);
  Bar->SetAutoSize(true);
  EXPECT_EQ(a->Width(), 55);
  EXPECT_EQ(a->Height(), 51);
  // The bar's edges lie outside its client area. One row of 51 therefore needs 51 plus the top and
  // bottom margins, and two rows need 102 plus the same margins.
  TRect nc = Bar->NonClientMargins();
  EXPECT_EQ(Bar->Height(), 51 + nc.Top + nc.Bottom) << "AutoSize fits one row";
  // A button that wraps starts a new row.
  sep->SetWrap(true);
  EXPECT_EQ(b->Top(), 51);
  EXPECT_EQ(b->Left(), 0);
  EXPECT_EQ(Bar->RowCount(), 2);
  EXPECT_EQ(Bar->Height(), 102 + nc.Top + nc.Bottom);
}

// A bar also holds boxes and panels between its buttons (a font box, a zoom box). Counting and
// indexing go over the same tool buttons, so a loop up to ButtonCount reaches every button
// once and never runs past the last.
TEST_F(ToolBarFixture, ButtonCountAndButtonsNumberTheSameToolButtons) {
  auto* a = AddButton("A");
  auto* box = new TComboBox(Form);
  box->SetParent(Bar);
  auto* sep = AddButton("", tbsSeparator);
  auto* b = AddButton("B");
  auto* panel = new TPanel(Form);
  panel->SetParent(Bar);
  panel->SetWidth(40);
  auto* c = AddButton("C", tbsCheck);
  struct TCase {
    const char* What;
    TControl* Removed;  // taken off the bar before counting
    std::vector<TToolButton*> Buttons;
  };
  // The cases build on each other: what one case takes off the bar stays off in the next, so their
  // order matters. The separator counts as a tool button, the combo box and the panel do not,
  // which gives 4, 4 and 3.
  const TCase cases[] = {
      {"buttons around a box and a panel", nullptr, {a, sep, b, c}},
      {"the box gone", box, {a, sep, b, c}},
      {"a button gone", b, {a, sep, c}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    // Clearing the parent takes the control off the bar without destroying it, so the pointers
    // remain usable until both are deleted at the end of the test.
    if (k.Removed) k.Removed->SetParent(nullptr);
    ASSERT_EQ(Bar->ButtonCount(), static_cast<int>(k.Buttons.size()));
    for (int i = 0; i < Bar->ButtonCount(); ++i) {
      EXPECT_EQ(Bar->Buttons(i), k.Buttons[static_cast<std::size_t>(i)]) << i;
      EXPECT_EQ(Bar->Buttons(i)->Index(), i);
    }
    // Valid indexes run from 0 to ButtonCount - 1. The first one past the end, 4 and later 3, must
    // raise the error instead of returning a neighbouring box or panel.
    EXPECT_THROW(Bar->Buttons(Bar->ButtonCount()), EListError);
  }
  delete box;
  delete b;
}

TEST_F(ToolBarFixture, ButtonsFollowTheirActions) {
  auto* list = new TActionList(Form);
  list->SetImages(Images);
  auto* act = new TAction(Form);
  act->SetActionList(list);
  act->SetCaption("添加");
  act->SetImageIndex(0);
  int runs = 0;
  act->OnExecute = TNotifyEvent::Lambda([&](TObject*) { ++runs; });
  // The button starts without a caption or image of its own, so the values checked next can only
  // have come from the action.
  auto* b = AddButton("");
  b->SetAction(act);
  EXPECT_EQ(b->Caption(), "添加");
  EXPECT_EQ(b->ImageIndex(), 0);
  Click(b, Mid(b));
  Application->ProcessMessages();
  EXPECT_EQ(runs, 1) << "the click runs the action";
  act->SetEnabled(false);
  EXPECT_FALSE(b->Enabled()) << "disabling the action disables its button";
  // The counter must stay at 1 here: the disabled state has to stop the click itself, not just
  // change how the button looks.
  Click(b, Mid(b));
  Application->ProcessMessages();
  EXPECT_EQ(runs, 1);
  act->SetEnabled(true);
  act->SetChecked(true);
  EXPECT_TRUE(b->Down()) << "Checked shows as Down";
  act->SetCaption("新增");
  EXPECT_EQ(b->Caption(), "新增");
  act->SetVisible(false);
  EXPECT_FALSE(b->Visible());
}

TEST_F(ToolBarFixture, CheckButtonsStayDownAndGroupsKeepOneDown) {
  auto* a = AddButton("甲", tbsCheck);
  auto* b = AddButton("乙", tbsCheck);
  auto* c = AddButton("丙", tbsCheck);
  auto* lone = AddButton("单", tbsCheck);
  for (TToolButton* t : {a, b, c}) t->SetGrouped(true);
  int clicks = 0;
  for (TToolButton* t : {a, b, c, lone}) t->OnClick = TNotifyEvent::Lambda([&](TObject*) { ++clicks; });
  // One digit for each grouped button in the order a, b, c, so "001" means that only the third is
  // down. The ungrouped button is checked on its own.
  auto downs = [&] { return std::string{a->Down() ? '1' : '0', b->Down() ? '1' : '0', c->Down() ? '1' : '0'}; };
  Click(a, Mid(a));
  EXPECT_EQ(downs(), "100");
  Click(c, Mid(c));
  EXPECT_EQ(downs(), "001") << "one of a group is down";
  Click(c, Mid(c));
  EXPECT_EQ(downs(), "001") << "a group without AllowAllUp keeps one down";
  // Set on one button of the group, and that button is the one clicked, which now lets the whole
  // group come up.
  c->SetAllowAllUp(true);
  Click(c, Mid(c));
  EXPECT_EQ(downs(), "000");
  Click(lone, Mid(lone));
  EXPECT_TRUE(lone->Down());
  Click(lone, Mid(lone));
  EXPECT_FALSE(lone->Down()) << "an ungrouped check button toggles";
  // One click on a, three on c and two on lone make 6. The second click on c counts too, although
  // it left the group as it was: OnClick runs whether or not Down changes.
  EXPECT_EQ(clicks, 6);
  // A press released outside the button is no click.
  Press(a, Mid(a), Qt::LeftButton, 1000);
  // The pointer goes 30 pixels past the right edge before the release. The group was all up before
  // the press, so a button left down would show that the press alone had changed it.
  Move(a, {a->Width() + 30, 5}, Qt::LeftButton);
  Release(a, {a->Width() + 30, 5});
  Application->ProcessMessages();
  EXPECT_EQ(clicks, 6);
  EXPECT_FALSE(a->Down());
}

// A check button that is down and not held shows a fine checkerboard of highlight and face;
// held, it is plain face again.
TEST_F(ToolBarFixture, ADownCheckButtonShowsAFineCheckerboard) {
  auto* b = AddButton("", tbsCheck);
  auto* up = AddButton("", tbsCheck);
  // Set by code and not by the mouse, so the button is down without being held, the state in which
  // the pattern is drawn.
  b->SetDown(true);
  Application->ProcessMessages();
  // The button colours are system colours, so ColorToRGB turns them into real ones before they are
  // compared with pixels. If the two were equal no pattern could be seen, hence the ASSERT that
  // follows.
  const QColor light = QColor::fromRgb(GetRValue(ColorToRGB(clBtnHighlight)), GetGValue(ColorToRGB(clBtnHighlight)),
                                       GetBValue(ColorToRGB(clBtnHighlight)));
  const QColor face = QColor::fromRgb(GetRValue(ColorToRGB(clBtnFace)), GetGValue(ColorToRGB(clBtnFace)),
                                      GetBValue(ColorToRGB(clBtnFace)));
  ASSERT_NE(light, face);
  const QImage img = Grab();
  // The grab shows the whole form, so a point of the control is moved into form coordinates before
  // its pixel is read.
  auto at = [&](TControl* c, int x, int y) {
    TPoint p = c->ClientToParent({x, y}, Form);
    return QColor(img.pixel(p.X, p.Y));
  };
  int checked = 0;
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) {
      const QColor c = at(b, x, y), right = at(b, x + 1, y), below = at(b, x, y + 1);
      // A pixel counts when it has one of the two colours, its right and lower neighbours differ
      // from it and its diagonal neighbour equals it. The block covers 4..7 in both directions, 4
      // x 4 = 16 pixels, and reads one further, to 8.
      checked += (c == light || c == face) && right != c && below != c && at(b, x + 1, y + 1) == c;
    }
  EXPECT_EQ(checked, 16) << "every pixel differs from its neighbours and matches its diagonal";
  // Two pixels side by side are enough: in a one pixel checkerboard one of them would have the
  // highlight colour.
  EXPECT_EQ(at(up, 5, 5), face) << "a button that is up is plain face";
  EXPECT_EQ(at(up, 6, 5), face);
}

TEST_F(ToolBarFixture, DropDownButtonsShowTheirMenuFromTheArrow) {
  auto* menu = new TPopupMenu(Form);
  auto* sibling = new TMenuItem(Form);
  sibling->SetCaption("新增同级节点");
  menu->Items()->Add(sibling);
  auto* child = new TMenuItem(Form);
  child->SetCaption("新增下级节点");
  menu->Items()->Add(child);
  std::vector<std::string> log;
  child->OnClick = TNotifyEvent::Lambda([&](TObject*) { log.push_back("child item"); });
  auto* dd = AddButton("新增&A", tbsDropDown);
  dd->SetDropdownMenu(menu);
  dd->OnClick = TNotifyEvent::Lambda([&](TObject*) { log.push_back("button"); });
  // The main part is a button.
  Click(dd, {5, dd->Height() / 2});
  Application->ProcessMessages();
  EXPECT_EQ(log, std::vector<std::string>{"button"});
  // The arrow opens the menu under the button for it.
  TPoint shownAt;
  QStringList entries;
  // The watch is set up before the click, because its body has to run while the menu is open. It
  // notes position and entries, then triggers the second entry.
  auto watch = mnutest::WhilePopupOpen([&](QMenu* m) {
    shownAt = {m->pos().x(), m->pos().y()};
    entries = mnutest::EntryTexts(m);
    if (QAction* a = mnutest::FindEntry(m, "新增下级节点")) a->trigger();
  });
  // Four pixels from the right edge is inside the extra width that a drop-down button has for its
  // arrow. The earlier click at x = 5 hit the main part.
  Click(dd, {dd->Width() - 4, dd->Height() / 2});
  Application->ProcessMessages();
  WaitFor([&] { return log.size() >= 2; });
  EXPECT_EQ(entries, (QStringList{"新增同级节点", "新增下级节点"}));
  EXPECT_EQ(menu->PopupComponent(), dd);
  TPoint below = dd->ClientToScreen({0, dd->Height()});
  EXPECT_EQ(shownAt.Y, below.Y) << "the menu opens under the button";
  EXPECT_EQ(log, (std::vector<std::string>{"button", "child item"})) << "the arrow runs no click of its own";
}

namespace {

class TTbForm : public TForm {
  KELM_CLASS(TTbForm, TForm)
public:
  explicit TTbForm(TComponent* AOwner) : TForm(AOwner) {}
  TCoolBar* CoolBar1 = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TToolButton* Pact_M = nullptr;
  TToolButton* ToolButton8 = nullptr;
  int Clicks = 0;
  void ToolButton8Click(TObject*) { ++Clicks; }
};

}  // namespace

KELM_PUBLISH(TTbForm) {
  b.Field("CoolBar1", &TTbForm::CoolBar1);
  b.Field("ToolBar1", &TTbForm::ToolBar1);
  b.Field("Pact_M", &TTbForm::Pact_M);
  b.Field("ToolButton8", &TTbForm::ToolButton8);
  b.Method("ToolButton8Click", &TTbForm::ToolButton8Click);
}

// The band names ToolBar1 as its Control before the text has created that tool bar. The reader
// therefore has to settle the reference once the object exists, which the check of the band's
// Control confirms.
TEST(ToolBarLayouts, ACoolBarBandHoldsTheToolBarOfTheLayout) {
  // Buttons listed out of order: the bar orders them by their place.
  const char* text =
      "object TbForm: TTbForm\n"
      "  Left = 40\n"
      "  Top = 40\n"
      "  Width = 600\n"
      "  Height = 300\n"
      "  object CoolBar1: TCoolBar\n"
      "    Left = 0\n"
      "    Top = 0\n"
      "    Width = 600\n"
      "    Height = 59\n"
      "    AutoSize = True\n"
      "    Bands = <\n"
      "      item\n"
      "        Control = ToolBar1\n"
      "        ImageIndex = -1\n"
      "        MinHeight = 51\n"
      "        Width = 596\n"
      "      end>\n"
      "    object ToolBar1: TToolBar\n"
      "      Left = 9\n"
      "      Top = 0\n"
      "      Width = 583\n"
      "      Height = 51\n"
      "      ButtonHeight = 51\n"
      "      ButtonWidth = 55\n"
      "      Caption = 'ToolBar1'\n"
      "      EdgeBorders = []\n"
      "      Flat = True\n"
      "      ShowCaptions = True\n"
      "      TabOrder = 0\n"
      "      object ToolButton8: TToolButton\n"
      "        Left = 55\n"
      "        Top = 0\n"
      "        Caption = '事务提醒'\n"
      "        OnClick = ToolButton8Click\n"
      "      end\n"
      "      object Pact_M: TToolButton\n"
      "        Left = 0\n"
      "        Top = 0\n"
      "        Caption = '合同管理'\n"
      "      end\n"
      "    end\n"
      "  end\n"
      "end\n";
  auto* f = new TTbForm(Application);
  ReadComponentFromText(f, text);
  f->Show();
  Application->ProcessMessages();
  ASSERT_NE(f->ToolBar1, nullptr);
  EXPECT_EQ(f->CoolBar1->Bands()->Count(), 1);
  EXPECT_EQ(f->CoolBar1->Bands()->Items(0)->Control(), f->ToolBar1);
  EXPECT_EQ(f->ToolBar1->Parent(), f->CoolBar1);
  TRect band = f->CoolBar1->BandRect(0);
  // The layout asks for 51 as MinHeight, which is also the tool bar's height, and the band adds 4
  // around it, 55 in all.
  EXPECT_EQ(band.Height(), 51 + 4) << "the band is as high as its control and a margin";
  EXPECT_GT(f->ToolBar1->Left(), band.Left) << "the grip comes first";
  EXPECT_EQ(f->ToolBar1->Height(), 51);
  // The text lists ToolButton8 with Left 55 before Pact_M with Left 0, so reading order alone
  // would have put them the other way round.
  EXPECT_EQ(f->ToolBar1->Buttons(0), f->Pact_M) << "ordered by their place";
  EXPECT_EQ(f->Pact_M->Left(), 0);
  EXPECT_EQ(f->ToolButton8->Left(), 55);
  EXPECT_TRUE(f->ToolBar1->Flat());
  Click(f->ToolButton8, {20, 20});
  Application->ProcessMessages();
  EXPECT_EQ(f->Clicks, 1);
  // Written back, the buttons come out in their order inside the tool bar.
  String written = WriteComponentToText(f);
  EXPECT_LT(written.find("object Pact_M"), written.find("object ToolButton8"));
  delete f;
}
