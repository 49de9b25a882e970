// Tool bars in docks, driven by the mouse: dragged along and across rows, torn off into their
// floating window and dropped back, rows closed up, and the layout kept in a settings file.
#include "GuiTestUtil.h"
#include "TempFolder.h"
#include "core/IniFiles.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Screen.h"
#include "gui/Window.h"
#include "report/designtime/frxDock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace guitest;

class DockTest : public ::testing::Test {
protected:
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(50, 50, 700, 400);
    Top = new TfrxDock(Form.get());
    static_cast<TComponent*>(Top)->SetName("DockTop");
    Top->SetParent(Form.get());
    Top->SetHeight(1);
    Left = new TfrxDock(Form.get());
    static_cast<TComponent*>(Left)->SetName("DockLeft");
    Left->SetParent(Form.get());
    Left->SetAlign(alLeft);
    Left->SetWidth(1);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ReleaseCapture();
    Form.reset();
    Application->ProcessMessages();
  }
  // A bar of Buttons 23-pixel buttons docked at (X, Y).
  TfrxToolBar* AddBar(const String& Name, int Buttons, TfrxDock* D, int X, int Y) {
    auto* bar = new TfrxToolBar(Form.get());
    static_cast<TComponent*>(bar)->SetName(Name);
    bar->SetParent(D);
    for (int i = 0; i < Buttons; ++i) {
      auto* b = new TPanel(bar);
      b->SetParent(bar);
      b->SetBounds(8 + i * 23, 0, 23, 22);
    }
    bar->DockAt(D, X, Y);
    Application->ProcessMessages();
    return bar;
  }
  // Drags a bar by a free spot right of its grip.
  void Drag(TfrxToolBar* Bar, int Dx, int Dy) {
    TPoint from{Bar->Width() - 2, 5};
    Press(Bar, from);
    Move(Bar, {from.X + Dx, from.Y + Dy}, Qt::LeftButton);
    if (!Bar->Floating()) Release(Bar, {from.X + Dx, from.Y + Dy});
    Application->ProcessMessages();
  }

  std::unique_ptr<TForm> Form;
  TfrxDock* Top = nullptr;
  TfrxDock* Left = nullptr;
};

TEST_F(DockTest, DockingMakesRowsAndFitsTheBarToItsButtons) {
  TfrxToolBar* a = AddBar("A", 3, Top, 0, 0);
  EXPECT_EQ(a->Width(), 8 + 3 * 23 + 4);
  EXPECT_EQ(a->Height(), 26);
  EXPECT_EQ(Top->Height(), 27);
  TfrxToolBar* b = AddBar("B", 2, Top, 0, 0);
  b->DockInto(Top);
  EXPECT_EQ(b->Top(), 26);
  EXPECT_EQ(Top->Height(), 53);
  // In a left dock the bar stands upright, its buttons one below the other.
  TfrxToolBar* c = AddBar("C", 2, Left, 0, 0);
  EXPECT_EQ(c->DockOrientation(), doVertical);
  EXPECT_GT(c->Height(), c->Width());
  EXPECT_EQ(c->Height(), 8 + 2 * 22 + 4);
  EXPECT_EQ(Left->Width(), 27);
  // With no buttons it is still a row thick and as long: fitted again and again, it neither
  // turns round nor shrinks below its row.
  TfrxToolBar* empty = AddBar("Empty", 0, Top, 0, 0);
  empty->DockInto(Top);
  for (int i = 0; i < 3; ++i) empty->FitToButtons();
  Top->ArrangeRows();
  EXPECT_EQ(empty->Height(), 26);
  EXPECT_EQ(empty->Width(), 26);
  EXPECT_EQ(Top->Height(), 79);
}

TEST_F(DockTest, DraggingMovesByPixelsAlongAndByRowsAcross) {
  TfrxToolBar* a = AddBar("A", 3, Top, 100, 0);
  TfrxToolBar* b = AddBar("B", 3, Top, 0, 0);
  ASSERT_EQ(b->Left(), 0);
  ASSERT_EQ(a->Left(), 100);
  struct TCase {
    const char* What;
    int Dx, Dy;
    int Left, Top, DockHeight;
  };
  const TCase cases[] = {
      {"10 px right", 10, 0, 110, 0, 27},
      {"10 down stays in the row", 0, 10, 110, 0, 27},
      {"30 down makes a new row", 0, 30, 110, 26, 53},
      {"back up closes the row", 0, -30, 110, 0, 27},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Drag(a, c.Dx, c.Dy);
    EXPECT_FALSE(a->Floating());
    EXPECT_EQ(a->Left(), c.Left);
    EXPECT_EQ(a->Top(), c.Top);
    EXPECT_EQ(Top->Height(), c.DockHeight);
  }
  // Into the other bar: it stops just past it, never over it.
  Drag(a, -100, 0);
  EXPECT_EQ(a->Left(), b->Left() + b->Width());
}

TEST_F(DockTest, ABarLeavesItsDockWhenNoRowTakesItOrItIsPulledBeforeTheStart) {
  struct TCase {
    const char* What;
    bool CanFloat;
    int Dx, Dy;
    bool Floats;
    int Left;
  };
  const TCase cases[] = {
      {"the only bar one row down", true, 0, 30, true, 0},
      {"25 px before the start", true, -45, 0, true, 0},
      {"25 px before the start, no floating", false, -45, 0, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TfrxToolBar* a = AddBar(String("A") + (c.CanFloat ? "1" : "0") + IntToStr(c.Dy), 3, Top, 20, 0);
    a->SetCanFloat(c.CanFloat);
    Drag(a, c.Dx, c.Dy);
    EXPECT_EQ(a->Floating(), c.Floats);
    if (c.Floats) {
      ASSERT_NE(a->FloatingWindow(), nullptr);
      EXPECT_EQ(a->Parent(), a->FloatingWindow());
      EXPECT_TRUE(a->FloatingWindow()->Visible());
      EXPECT_EQ(a->FloatingWindow()->ClientWidth(), a->Width() + 6);
      EXPECT_EQ(Top->Height(), 1) << "the dock it left is empty";
      ReleaseCapture();
      delete a;
    } else {
      EXPECT_EQ(a->Parent(), Top);
      EXPECT_EQ(a->Left(), c.Left);
      delete a;
    }
    Top->ArrangeRows();
  }
}

TEST_F(DockTest, AFloatingBarDocksOverADockItMayTake) {
  TfrxToolBar* a = AddBar("A", 3, Top, 0, 0);
  a->SetOrientation(toHorzOnly);
  a->FloatAt(300, 300);
  ASSERT_TRUE(a->Floating());
  TfrxFloatWindow* w = a->FloatingWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(a->Left(), 3);
  EXPECT_EQ(a->Top(), 18);
  // Over the left dock: refused, the bar keeps floating.
  EXPECT_FALSE(a->DockAtPoint(Form.get(), {0, 200}));
  EXPECT_TRUE(a->Floating());
  // The window dragged over the top dock drops the bar there.
  w->PressAt({300, 300});
  TPoint overTop = Form->ClientToScreen({150, 0});
  w->MoveWithPointer(overTop);
  Application->ProcessMessages();
  EXPECT_FALSE(a->Floating());
  EXPECT_EQ(a->Parent(), Top);
  EXPECT_EQ(a->FloatingWindow(), nullptr);
  EXPECT_EQ(Top->Height(), 27);
  EXPECT_EQ(a->Left(), 150 - Top->Left());
}

TEST_F(DockTest, AnEmptiedRowIsClosedUp) {
  TfrxToolBar* a = AddBar("A", 2, Top, 0, 0);
  TfrxToolBar* b = AddBar("B", 2, Top, 0, 0);
  b->DockInto(Top);
  TfrxToolBar* c = AddBar("C", 2, Top, 0, 0);
  c->DockInto(Top);
  ASSERT_EQ(Top->Height(), 79);
  ASSERT_EQ(c->Top(), 52);
  b->Hide();
  Top->ArrangeRows();
  EXPECT_EQ(Top->Height(), 53);
  EXPECT_EQ(a->Top(), 0);
  EXPECT_EQ(c->Top(), 26);
}

// A hidden bar shown again among bars that moved meanwhile: it takes the first free stretch of
// its row from where it stood (then the stretches before it), a new row when none is long
// enough, and never a row beyond the dock's last. The bars already there stay put.
TEST_F(DockTest, AShownBarTakesAFreePlaceOfItsRowOrANewOne) {
  struct TCase {
    const char* What;
    bool Vertical;  // in the left dock, else in the top one
    int Buttons;    // of the bar shown
    int X, Y;       // where it stood while hidden; X < 0 counts from the dock's end
    int Left, Top, Thickness;
  };
  // The top dock holds A at 0..81 and B at 100..181; the left dock holds A' at 0..56 down.
  const TCase cases[] = {
      {"over A: after B, the first stretch long enough", false, 2, 30, 0, 181, 0, 27},
      {"over B: right after it", false, 2, 150, 0, 181, 0, 27},
      {"free where it stood", false, 2, 300, 0, 300, 0, 27},
      {"past the dock's end: the stretch before it", false, 2, -10, 0, 181, 0, 27},
      {"longer than the row's room: a new row", false, 24, 30, 0, 0, 26, 53},
      {"on a row that closed meanwhile: the next row, not a later one", false, 2, 0, 52, 0, 26, 53},
      {"down a left dock: below the bar it met", true, 2, 0, 20, 0, 56, 27},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TfrxDock* d = c.Vertical ? Left : Top;
    const String k = IntToStr(++n);
    std::vector<TfrxToolBar*> others;
    if (c.Vertical) {
      others.push_back(AddBar("V" + k, 2, d, 0, 0));
    } else {
      others.push_back(AddBar("A" + k, 3, d, 0, 0));
      others.push_back(AddBar("B" + k, 3, d, 100, 0));
    }
    std::vector<TRect> before;
    for (TfrxToolBar* o : others) before.push_back(o->BoundsRect());
    // Docked on a row of its own, then hidden: its row closes.
    TfrxToolBar* bar = AddBar("C" + k, c.Buttons, d, c.Vertical ? 26 : 0, c.Vertical ? 0 : 26);
    bar->SetShown(false);
    ASSERT_EQ(c.Vertical ? d->Width() : d->Height(), 27) << "its row closed";
    const int length = c.Vertical ? d->Height() : d->Width();
    bar->SetBounds(c.X < 0 ? length + c.X : c.X, c.Y, bar->Width(), bar->Height());
    bar->SetShown(true);
    Application->ProcessMessages();
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Left(), c.Left);
    EXPECT_EQ(bar->Top(), c.Top);
    EXPECT_EQ(c.Vertical ? d->Width() : d->Height(), c.Thickness);
    for (std::size_t i = 0; i < others.size(); ++i) {
      EXPECT_EQ(others[i]->BoundsRect(), before[i]) << others[i]->Name() << " stays put";
      TRect o = others[i]->BoundsRect(), r = bar->BoundsRect();
      EXPECT_FALSE(o.Left < r.Right && r.Left < o.Right && o.Top < r.Bottom && r.Top < o.Bottom) << others[i]->Name();
    }
    delete bar;
    for (TfrxToolBar* o : others) delete o;
    d->ArrangeRows();
  }
}

// Bars lying over each other in a row, as a bar grown or a layout read back may leave them:
// arranging the dock pushes them apart along the row in the order they start.
TEST_F(DockTest, ArrangingPushesBarsLyingOverEachOtherApartInTheirOrder) {
  TfrxToolBar* a = AddBar("A", 3, Top, 0, 0);
  TfrxToolBar* b = AddBar("B", 2, Top, 200, 0);
  TfrxToolBar* c = AddBar("C", 2, Top, 300, 0);
  TfrxToolBar* lower = AddBar("Lower", 2, Top, 0, 0);
  lower->DockInto(Top);
  // A grows over B; C lies over B's end; the bar on the next row is not in their way.
  a->SetBounds(0, 0, 230, a->Height());
  c->SetLeft(b->Left() + 10);
  lower->SetLeft(5);
  Top->ArrangeRows();
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(b->Left(), 230);
  EXPECT_EQ(c->Left(), 230 + b->Width());
  EXPECT_EQ(lower->Left(), 5);
  EXPECT_EQ(Top->Height(), 53);
}

TEST_F(DockTest, TheLayoutIsKeptInTheSettingsStore) {
  TempFolder folder;
  TIniFile store(folder / "layout.ini");
  TfrxToolBar* a = AddBar("A", 3, Top, 40, 0);
  TfrxToolBar* b = AddBar("B", 2, Top, 0, 0);
  b->DockInto(Top);
  SaveToolBarLayout(&store, a);
  b->FloatAt(250, 260);
  SaveToolBarLayout(&store, b);
  EXPECT_TRUE(store.ReadBool("ToolBar.B", "Float", false));
  EXPECT_FALSE(store.ValueExists("ToolBar.B", "Dock"));
  EXPECT_EQ(store.ReadString("ToolBar.A", "Dock", ""), "DockTop");
  EXPECT_EQ(store.ReadInteger("ToolBar.A", "Left", -1), 40);
  // Moved away and brought back by the store.
  a->DockAt(Left, 0, 0);
  ASSERT_EQ(a->Parent(), Left);
  RestoreToolBarLayout(&store, a);
  EXPECT_EQ(a->Parent(), Top);
  EXPECT_EQ(a->Left(), 40);
  EXPECT_TRUE(a->IsShown());
  EXPECT_EQ(Left->Width(), 1);
  // A hidden floating bar comes back floating and hidden.
  b->SetShown(false);
  SaveToolBarLayout(&store, b);
  b->DockInto(Top);
  RestoreToolBarLayout(&store, b);
  EXPECT_TRUE(b->Floating());
  EXPECT_FALSE(b->IsShown());
}

// ---------------------------------------------------------------- dock sites

class DockSiteTest : public ::testing::Test {
protected:
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(50, 50, 700, 400);
    Site = new TfrxDockSite(Form.get());
    static_cast<TComponent*>(Site)->SetName("LeftSite");
    Site->SetParent(Form.get());
    Right = new TfrxDockSite(Form.get());
    static_cast<TComponent*>(Right)->SetName("RightSite");
    Right->SetParent(Form.get());
    Right->SetAlign(alRight);
    // Tool windows belong to the window they dock into, as the designer's do.
    Tool = new TForm(Form.get());
    static_cast<TComponent*>(Tool)->SetName("Tool");
    Tool->SetCaption("Tool");
    Tool->SetBounds(400, 300, 160, 200);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ReleaseCapture();
    Form.reset();
    Application->ProcessMessages();
  }
  std::unique_ptr<TForm> Form;
  TfrxDockSite* Site = nullptr;
  TfrxDockSite* Right = nullptr;
  TForm* Tool = nullptr;
};

TEST_F(DockSiteTest, TheSplitterFollowsTheSiteAndResizesIt) {
  EXPECT_EQ(Site->Width(), 10) << "empty";
  EXPECT_EQ(Site->Caption(), " ");
  ASSERT_EQ(Site->Splitter()->Parent(), Form.get());
  EXPECT_FALSE(Site->Splitter()->Visible());
  ManualDock(Tool, Site);
  Application->ProcessMessages();
  EXPECT_EQ(Site->Width(), 160);
  EXPECT_TRUE(Site->Splitter()->Visible());
  EXPECT_EQ(Site->Splitter()->Left(), Site->Left() + Site->Width()) << "right beside a left site";
  EXPECT_EQ(Right->Splitter()->Align(), alRight);
  // Dragged 25 pixels right: the site widens by as much and stays that wide.
  TfrxDockSiteSplitter* bar = Site->Splitter();
  Press(bar, {0, 50});
  EXPECT_TRUE(Site->Resizing());
  Move(bar, {25, 50}, Qt::LeftButton);
  Release(bar, {25, 50});
  Application->ProcessMessages();
  EXPECT_FALSE(Site->Resizing());
  EXPECT_EQ(Site->Width(), 185);
  EXPECT_EQ(Tool->Width(), 185);
  EXPECT_TRUE(Site->AutoSize());
  // The last window leaving hides the splitter; the site closes up to 10 pixels.
  ManualFloat(Tool, {300, 300, 460, 500});
  Application->ProcessMessages();
  EXPECT_FALSE(Site->Splitter()->Visible());
  EXPECT_EQ(Site->Width(), 10);
}

TEST_F(DockSiteTest, AWindowDroppedOnANarrowerSiteKeepsItsWidth) {
  auto* narrow = new TForm(Form.get());
  static_cast<TComponent*>(narrow)->SetName("Narrow");
  narrow->SetBounds(0, 0, 90, 100);
  ManualDock(narrow, Right);
  Application->ProcessMessages();
  ASSERT_EQ(Right->Width(), 90);
  // Dragged over the site by its grabber from a floating window, and let go there.
  TFloatingDockHost* host = ManualFloat(Tool, {300, 100, 460, 300});
  ASSERT_NE(host, nullptr);
  TDockGrabber* g = host->Grabber();
  Press(g, {20, 5});
  TPoint over = Right->ClientToScreen({40, 150});
  for (int i = 1; i <= 3; ++i) {
    TPoint s = g->ClientToScreen({20, 5});
    Move(Form.get(), Form->ScreenToClient({s.X + (over.X - s.X) * i / 3, s.Y + (over.Y - s.Y) * i / 3}), Qt::LeftButton);
  }
  Release(Form.get(), Form->ScreenToClient(over));
  Application->ProcessMessages();
  EXPECT_EQ(HostDockSite(Tool), Right);
  EXPECT_EQ(Right->DragWidth(), 160);
  EXPECT_EQ(Right->Width(), 160);
  EXPECT_EQ(Tool->Width(), 160);
}

TEST_F(DockSiteTest, SitesAndFormsAreKeptInTheSettingsStore) {
  TempFolder folder;
  TIniFile store(folder / "layout.ini");
  auto* second = new TForm(Form.get());
  static_cast<TComponent*>(second)->SetName("Second");
  second->SetBounds(0, 0, 140, 100);
  ManualDock(second, Site);
  ManualDock(Tool, Site, 0);  // above the first
  Application->ProcessMessages();
  SaveDockSiteLayout(&store, Site);
  SaveFormLayout(&store, Tool);
  EXPECT_EQ(store.ReadString("Form.TForm", "Dock", ""), "LeftSite");
  String data = store.ReadString("Dock.LeftSite", "Data", "");
  EXPECT_FALSE(data.empty());
  EXPECT_EQ(data.find_first_not_of("0123456789ABCDEF"), String::npos) << "hexadecimal text";

  // Both moved to the other site, then the stored tree brings them back in order. Another
  // window's form of the same name, ahead in the application's list, stays where it is.
  TForm stranger(nullptr);
  static_cast<TComponent*>(&stranger)->SetName("Tool");
  stranger.Show();
  Application->ProcessMessages();
  ASSERT_EQ(Screen->CustomForms(0), &stranger);
  ManualDock(second, Right);
  ManualDock(Tool, Right);
  Application->ProcessMessages();
  RestoreDockSiteLayout(&store, Site);
  Application->ProcessMessages();
  ASSERT_EQ(Site->DockClientCount(), 2);
  EXPECT_EQ(Site->DockManager()->ZoneClient(0), Tool);
  EXPECT_EQ(Site->DockManager()->ZoneClient(1), second);
  EXPECT_EQ(Right->DockClientCount(), 0);
  EXPECT_FALSE(Right->Splitter()->Visible());
  EXPECT_EQ(HostDockSite(&stranger), nullptr);

  // A form's section docks it into the site it names; a floating form stores no site.
  ManualFloat(Tool, {300, 300, 460, 500});
  SaveFormLayout(&store, Tool);
  EXPECT_EQ(store.ReadString("Form.TForm", "Dock", "x"), "");
  store.WriteString("Form.TForm", "Dock", "RightSite");
  RestoreFormLayout(&store, Tool);
  Application->ProcessMessages();
  EXPECT_EQ(HostDockSite(Tool), Right);
  EXPECT_TRUE(Tool->Visible());
  // Nothing stored, or what is no tree: the site stays as it is.
  store.WriteString("Dock.LeftSite", "Data", "");
  RestoreDockSiteLayout(&store, Site);
  EXPECT_EQ(Site->DockClientCount(), 1);
}
