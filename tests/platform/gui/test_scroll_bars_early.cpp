// Scroll bars given their range and position while the control has no window yet (on a form
// not shown, in a layout being read) are there, with that range and position, once the window
// is made and shown.
#include "StdTestUtil.h"

#include "core/Filer.h"
#include "gui/ExtCtrls.h"
#include "gui/Grids.h"
#include "gui/ListCtrls.h"
#include "gui/ListView.h"
#include "gui/TreeView.h"
#include "gui/Memo.h"
#include "gui/WinScroll.h"

#include <functional>

using namespace stdtest;

namespace {

// A grid whose vertical bar is set by the grid itself (ScrollBars ssHorizontal), straight on
// the window's bars, as a data grid sets it from its records.
class TOwnBarGrid : public TCustomGrid {
public:
  explicit TOwnBarGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}
  void SetOwnBar(int Max, int Page, int Pos) { WindowBars()->SetInfo(SB_VERT, 0, Max, Page, Pos); }
};

struct TBarWanted {
  bool Shown;
  int Max, Pos;  // when shown
};

struct TEarlyCase {
  const char* Name;
  // Makes the control on the form, which has no window yet, and sets its bars.
  std::function<TWinControl*(TForm*)> Make;
  TBarWanted Horz, Vert;
};

// A control of the test's size on the form, its window not made yet.
template <class T>
T* Placed(TForm* Form) {
  auto* c = new T(Form);
  c->SetParent(Form);
  c->SetBounds(0, 0, 300, 200);
  return c;
}

TWinControl* MakeGrid(TForm* Form) {
  auto* g = Placed<TCustomGrid>(Form);
  g->SetColCount(30);
  g->SetRowCount(40);
  g->SetLeftCol(5);
  g->SetTopRow(12);
  return g;
}

TWinControl* MakeOwnBarGrid(TForm* Form) {
  auto* g = Placed<TOwnBarGrid>(Form);
  g->SetScrollBars(ssHorizontal);
  g->SetColCount(30);
  g->SetOwnBar(999, 10, 500);
  return g;
}

TWinControl* MakeRangedBox(TForm* Form) {
  auto* b = Placed<TScrollBox>(Form);
  b->SetAutoScroll(false);
  b->VertScrollBar()->SetRange(1000);
  b->HorzScrollBar()->SetRange(900);
  b->VertScrollBar()->SetPosition(200);
  b->HorzScrollBar()->SetPosition(50);
  return b;
}

TWinControl* MakeAutoBox(TForm* Form) {
  auto* b = Placed<TScrollBox>(Form);
  auto* child = new TPanel(Form);
  child->SetParent(b);
  child->SetBounds(10, 600, 100, 50);
  b->VertScrollBar()->SetPosition(120);
  return b;
}

// A layout writes a bar's Position before its Range.
TWinControl* ReadBox(TForm* Form) {
  ReadComponentFromText(Form,
                        "object F: TForm\n"
                        "  object Box: TScrollBox\n"
                        "    Left = 0\n"
                        "    Top = 0\n"
                        "    Width = 300\n"
                        "    Height = 200\n"
                        "    AutoScroll = False\n"
                        "    HorzScrollBar.Position = 40\n"
                        "    HorzScrollBar.Range = 700\n"
                        "    VertScrollBar.Position = 300\n"
                        "    VertScrollBar.Range = 1200\n"
                        "  end\n"
                        "end\n");
  return dynamic_cast<TWinControl*>(Form->FindComponent("Box"));
}

TWinControl* MakeListBox(TForm* Form) {
  auto* l = Placed<TListBox>(Form);
  for (int i = 0; i < 100; ++i) l->Items()->Add("line " + IntToStr(i));
  return l;
}

TWinControl* MakeMemo(TForm* Form) {
  auto* m = Placed<TMemo>(Form);
  m->SetScrollBars(ssVertical);
  String text;
  for (int i = 0; i < 100; ++i) text += "line " + IntToStr(i) + "\r\n";
  m->Lines()->SetText(text);
  return m;
}

void CheckBars(TWinControl* Control, TBarWanted Horz, TBarWanted Vert) {
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  struct TBarCheck {
    const char* Bar;
    int Which, ObjectId;
    DWORD Style;
    TBarWanted Wanted;
  };
  for (const TBarCheck& b : {TBarCheck{"horizontal", SB_HORZ, OBJID_HSCROLL, WS_HSCROLL, Horz},
                             TBarCheck{"vertical", SB_VERT, OBJID_VSCROLL, WS_VSCROLL, Vert}}) {
    SCOPED_TRACE(b.Bar);
    SCROLLBARINFO bi;
    ASSERT_TRUE(GetScrollBarInfo(Control->Handle(), b.ObjectId, &bi));
    EXPECT_EQ((Control->WindowStyle() & b.Style) != 0, b.Wanted.Shown);
    EXPECT_EQ(!(bi.rgstate[0] & STATE_SYSTEM_INVISIBLE), b.Wanted.Shown);
    if (!b.Wanted.Shown) continue;
    EXPECT_GT(bi.rcScrollBar.Width() * bi.rcScrollBar.Height(), 0);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(Control->Handle(), b.Which, &si));
    if (b.Wanted.Max >= 0) { EXPECT_EQ(si.nMax, b.Wanted.Max); }
    else EXPECT_GT(si.nMax, static_cast<int>(si.nPage));  // lines or pixels, whatever the font
    EXPECT_EQ(si.nPos, b.Wanted.Pos);
    // The bar takes its room from the client.
    if (b.Which == SB_VERT) { EXPECT_LE(Control->ClientWidth() + cx, Control->Width()); }
    else EXPECT_LE(Control->ClientHeight() + cy, Control->Height());
  }
}

TWinControl* MakeTree(TForm* Form) {
  auto* t = Placed<TTreeView>(Form);
  for (int i = 0; i < 100; ++i) t->Items()->Add(nullptr, "node " + IntToStr(i));
  return t;
}

TWinControl* MakeListView(TForm* Form) {
  auto* v = Placed<TListView>(Form);
  v->SetViewStyle(vsReport);
  for (int i = 0; i < 4; ++i) v->Columns()->Add()->SetWidth(120);
  for (int i = 0; i < 100; ++i) v->Items()->Add()->SetCaption("item " + IntToStr(i));
  return v;
}

TEST(ScrollBarsBeforeTheWindow, AreThereOnceTheWindowIsShown) {
  const TEarlyCase cases[] = {
      {"grid", MakeGrid, {true, 28, 4}, {true, 38, 11}},
      {"grid with its own vertical bar", MakeOwnBarGrid, {true, 28, 0}, {true, 999, 500}},
      {"scroll box with ranges", MakeRangedBox, {true, 899, 50}, {true, 999, 200}},
      {"scroll box sized by a child", MakeAutoBox, {false, 0, 0}, {true, 649, 120}},
      {"scroll box read from a layout", ReadBox, {true, 699, 40}, {true, 1199, 300}},
      {"list box", MakeListBox, {false, 0, 0}, {true, 99, 0}},
      {"memo", MakeMemo, {false, 0, 0}, {true, -1, 0}},
      {"tree view", MakeTree, {false, 0, 0}, {true, 99, 0}},
      {"list view", MakeListView, {true, -1, 0}, {true, -1, 0}},
  };
  for (const TEarlyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto form = std::make_unique<TForm>(Application);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 360, 260);
    TWinControl* control = c.Make(form.get());
    ASSERT_FALSE(control->HandleAllocated()) << "the case must set its bars before the window exists";
    form->Show();
    Application->ProcessMessages();

    CheckBars(control, c.Horz, c.Vert);
    {
      SCOPED_TRACE("its window made again");
      control->RecreateWnd();
      Application->ProcessMessages();
      CheckBars(control, c.Horz, c.Vert);
    }
  }
}

}  // namespace
