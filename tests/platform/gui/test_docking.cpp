// Form docking: forms stacked in a dock site under their grabbers, torn out by a drag of the
// grabber into a floating tool window and dropped back, hidden by the close button, resized by
// the splitter between them, and the tree saved and loaded again by the forms' names.
#include "GuiTestUtil.h"

#include "core/Exceptions.h"
#include "core/Streams.h"
#include "gui/Docking.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace guitest;

namespace {

class DockingTest : public ::testing::Test {
protected:
  void SetUp() override {
    Main = std::make_unique<TForm>(nullptr);
    Main->SetBounds(40, 40, 800, 500);
    Site = new TDockSitePanel(Main.get());
    Site->SetParent(Main.get());
    Site->SetAlign(alLeft);
    Site->SetBevelOuter(bvNone);
    Site->SetDockSite(true);
    Site->SetAutoSize(true);
    Other = new TDockSitePanel(Main.get());
    Other->SetParent(Main.get());
    Other->SetAlign(alRight);
    Other->SetBevelOuter(bvNone);
    Other->SetDockSite(true);
    Other->SetWidth(120);
    Site->OnUnDock = TUnDockEvent::Lambda([this](TObject*, TControl* C, TWinControl* To, bool& Allow) {
      Log.push_back("undock " + C->Name() + (To ? " to " + To->Name() : String(" floating")));
      Allow = AllowUnDock;
    });
    Site->OnDockOver = TDockOverEvent::Lambda([this](TObject*, TControl* C, int, int, bool&) {
      if (Log.empty() || Log.back() != "over " + C->Name()) Log.push_back("over " + C->Name());
    });
    Site->OnDockDrop = TDockDropEvent::Lambda([this](TObject*, TControl* C, int, int) { Log.push_back("drop " + C->Name()); });
    A = MakeTool("ToolA", "甲", 150);
    B = MakeTool("ToolB", "乙", 170);
    Main->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ReleaseCapture();
    A.reset();
    B.reset();
    Main.reset();
    Application->ProcessMessages();
  }
  std::unique_ptr<TForm> MakeTool(const String& Name, const String& Caption, int Width) {
    auto f = std::make_unique<TForm>(nullptr);
    static_cast<TComponent*>(f.get())->SetName(Name);
    f->SetCaption(Caption);
    f->SetBorderStyle(bsSizeToolWin);
    f->SetBounds(300, 300, Width, 200);
    return f;
  }
  void DockBoth() {
    ManualDock(A.get(), Site);
    ManualDock(B.get(), Site);
    Application->ProcessMessages();
  }
  // A drag of a client's grabber from its middle through points of the main form's client
  // area, in steps as a hand moves.
  void DragGrabber(TDockGrabber* G, std::initializer_list<TPoint> Path, bool Drop = true) {
    TPoint from{G->Width() / 2, G->Height() / 2};
    Press(G, from);
    TPoint at = G->ClientToScreen(from);
    for (TPoint to : Path) {
      TPoint end = Main->ClientToScreen(to);
      for (int i = 1; i <= 4; ++i) {
        TPoint p{at.X + (end.X - at.X) * i / 4, at.Y + (end.Y - at.Y) * i / 4};
        Move(Main.get(), Main->ScreenToClient(p), Qt::LeftButton);
      }
      at = end;
    }
    if (Drop) Release(Main.get(), Main->ScreenToClient(at));
    Application->ProcessMessages();
  }
  TDockGrabber* GrabberOf(TControl* C) {
    if (auto* host = dynamic_cast<TFloatingDockHost*>(HostDockSite(C))) return host->Grabber();
    return Site->DockManager()->GrabberOf(C);
  }
  std::vector<String> Order() {
    std::vector<String> r;
    TDockTree* t = Site->DockManager();
    for (int i = 0; i < t->ZoneCount(); ++i) r.push_back(t->ZoneClient(i)->Name());
    return r;
  }

  std::unique_ptr<TForm> Main;
  TDockSitePanel* Site = nullptr;
  TDockSitePanel* Other = nullptr;
  std::unique_ptr<TForm> A, B;
  std::vector<String> Log;
  bool AllowUnDock = true;
};

}  // namespace

TEST_F(DockingTest, TwoFormsStackInOneSiteUnderTheirGrabbers) {
  DockBoth();
  ASSERT_EQ(Site->DockClientCount(), 2);
  EXPECT_EQ(Site->DockClients(0), A.get());
  EXPECT_EQ(HostDockSite(A.get()), Site);
  EXPECT_EQ(HostDockSite(B.get()), Site);
  EXPECT_EQ(A->Parent(), Site);
  // The site fits the wider client; both fill it.
  EXPECT_EQ(Site->Width(), 170);
  EXPECT_EQ(A->Width(), 170);
  EXPECT_EQ(B->Width(), 170);
  // A's grabber, A, the splitter, B's grabber, B: top to bottom, the whole height.
  TDockGrabber* ga = GrabberOf(A.get());
  TDockGrabber* gb = GrabberOf(B.get());
  ASSERT_TRUE(ga && gb);
  EXPECT_EQ(ga->Top(), 0);
  EXPECT_EQ(A->Top(), TDockTree::GrabberSize);
  EXPECT_EQ(gb->Top(), A->Top() + A->Height() + TDockTree::SplitterSize);
  EXPECT_EQ(B->Top(), gb->Top() + TDockTree::GrabberSize);
  EXPECT_EQ(B->Top() + B->Height(), Site->ClientHeight());
  EXPECT_NEAR(A->Height(), B->Height(), 1) << "an even share each";
  EXPECT_TRUE(A->Visible() && B->Visible());
}

TEST_F(DockingTest, AGrabberDraggedOutFloatsTheFormAndOverASiteDocksItAgain) {
  DockBoth();
  EXPECT_EQ((std::vector<String>{"drop ToolA", "drop ToolB"}), Log) << "docking in code drops too";
  Log.clear();
  const TPoint away{450, 250};
  DragGrabber(GrabberOf(B.get()), {away});
  auto* host = dynamic_cast<TFloatingDockHost*>(HostDockSite(B.get()));
  ASSERT_NE(host, nullptr) << "B floats in a tool window";
  EXPECT_TRUE(host->Visible());
  EXPECT_EQ(B->Parent(), host);
  EXPECT_EQ(Site->DockClientCount(), 1);
  EXPECT_EQ(A->Height() + TDockTree::GrabberSize, Site->ClientHeight()) << "A has the site to itself";
  // The window sits where the pointer let go of its grabber.
  TPoint grip = host->Grabber()->ClientToScreen({host->Grabber()->Width() / 2, host->Grabber()->Height() / 2});
  EXPECT_EQ(grip, Main->ClientToScreen(away));
  EXPECT_EQ((std::vector<String>{"undock ToolB floating"}), Log);

  // The floating window's grabber dragged over the lower half of A's zone: B docks below A.
  Log.clear();
  DragGrabber(host->Grabber(), {{20, 400}});
  EXPECT_EQ(HostDockSite(B.get()), Site);
  EXPECT_EQ(Site->DockClientCount(), 2);
  EXPECT_EQ(Order(), (std::vector<String>{"ToolA", "ToolB"}));
  EXPECT_EQ((std::vector<String>{"over ToolB", "drop ToolB"}), Log);
  Application->ProcessMessages();  // the emptied window goes
  EXPECT_EQ(FindDockSiteAt(B.get(), Main->ClientToScreen(away)), nullptr);

  // Out and back in one drag, over the upper half of A: B comes back above it.
  DragGrabber(GrabberOf(B.get()), {{450, 40}, {20, 40}});
  EXPECT_EQ(HostDockSite(B.get()), Site);
  EXPECT_EQ(Order(), (std::vector<String>{"ToolB", "ToolA"}));
}

TEST_F(DockingTest, DragsThatDoNotLeaveTheSiteOrAreRefusedChangeNothing) {
  DockBoth();
  struct TCase {
    const char* What;
    TPoint To;
    bool Allow;
  };
  const TCase cases[] = {
      {"a short drag inside the site", {40, 300}, true},
      {"out of the site, leaving refused", {450, 250}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    AllowUnDock = c.Allow;
    DragGrabber(GrabberOf(B.get()), {c.To});
    EXPECT_EQ(HostDockSite(B.get()), Site);
    EXPECT_EQ(Order(), (std::vector<String>{"ToolA", "ToolB"}));
  }
  // The refusal holds for the program as well.
  EXPECT_EQ(ManualFloat(B.get(), {500, 300, 600, 400}), nullptr);
  EXPECT_FALSE(ManualDock(B.get(), Other));
  EXPECT_EQ(HostDockSite(B.get()), Site);
  // A click on the grabber is no drag either.
  Click(GrabberOf(A.get()), {20, 5});
  EXPECT_EQ(HostDockSite(A.get()), Site);
}

TEST_F(DockingTest, TheCloseButtonHidesTheFormAndItsZone) {
  DockBoth();
  TDockGrabber* ga = GrabberOf(A.get());
  TRect close = ga->CloseButtonRect();
  Click(ga, {(close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2});
  Application->ProcessMessages();
  EXPECT_FALSE(A->Visible());
  EXPECT_FALSE(ga->Visible());
  EXPECT_EQ(HostDockSite(A.get()), Site) << "hidden, still docked";
  EXPECT_EQ(GrabberOf(B.get())->Top(), 0);
  EXPECT_EQ(B->Height() + TDockTree::GrabberSize, Site->ClientHeight());
  // With nothing left to show, the auto-sized site closes up; a client shown again opens it.
  B->Hide();
  Application->ProcessMessages();
  EXPECT_EQ(Site->Width(), 0);
  A->Show();
  Application->ProcessMessages();
  EXPECT_EQ(Site->Width(), 170);
  EXPECT_EQ(A->Top(), TDockTree::GrabberSize);
}

TEST_F(DockingTest, TheSplitterMovesTheBorderBetweenTwoZones) {
  DockBoth();
  int a = A->Height(), b = B->Height();
  TPoint on{20, A->Top() + A->Height() + 1};
  // The bar between the zones is the site's child under that point.
  TWinControl* bar = nullptr;
  for (int i = 0; i < Site->ControlCount(); ++i) {
    auto* c = dynamic_cast<TWinControl*>(Site->Controls(i));
    if (c && c->Visible() && PtInRect(c->BoundsRect(), on)) bar = c;
  }
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Cursor(), crVSplit);
  TPoint in{on.X - bar->Left(), on.Y - bar->Top()};
  Press(bar, in);
  Move(bar, {in.X, in.Y + 30}, Qt::LeftButton);
  Release(bar, {in.X, in.Y + 30});
  Application->ProcessMessages();
  EXPECT_EQ(A->Height(), a + 30);
  EXPECT_EQ(B->Height(), b - 30);
}

TEST_F(DockingTest, TheTreeIsSavedAndLoadedByTheFormsNames) {
  DockBoth();
  TDockTree* tree = Site->DockManager();
  tree->SetZoneSize(0, 100);
  tree->SetZoneSize(1, 300);
  tree->ResetBounds();
  Application->ProcessMessages();
  int aHeight = A->Height();
  TMemoryStream saved;
  tree->SaveToStream(&saved);

  // Everything moved: B floats, A shrinks to all the height, the site is wider.
  ManualFloat(B.get(), {500, 300, 670, 500});
  Site->SetAutoSize(false);
  Site->SetWidth(210);
  Site->SetAutoSize(true);
  Application->ProcessMessages();
  ASSERT_EQ(Site->DockClientCount(), 1);

  saved.SetPosition(0);
  tree->LoadFromStream(&saved);
  Application->ProcessMessages();
  EXPECT_EQ(Order(), (std::vector<String>{"ToolA", "ToolB"}));
  EXPECT_EQ(HostDockSite(B.get()), Site);
  EXPECT_EQ(Site->Width(), 170);
  EXPECT_NEAR(A->Height(), aHeight, 1);

  // Another site loads it too: both forms move there, in order.
  saved.SetPosition(0);
  Other->DockManager()->LoadFromStream(&saved);
  Application->ProcessMessages();
  EXPECT_EQ(Other->DockClientCount(), 2);
  EXPECT_EQ(Site->DockClientCount(), 0);
  EXPECT_EQ(Other->DockManager()->ZoneClient(1), B.get());
}

TEST_F(DockingTest, LoadingSkipsUnknownNamesAndRefusesWhatIsNoTree) {
  struct TCase {
    const char* What;
    std::string Data;
    bool Raises;
    int Clients;
    bool Shown;  // the docked client
  };
  const TCase cases[] = {
      {"a name no form has", "kelm-dock-tree 1\nwidth 140\nzone 80 1 Nobody\nzone 80 1 ToolA\n", false, 1, true},
      {"a hidden client", "kelm-dock-tree 1\nzone 80 0 ToolB\n", false, 1, false},
      {"no header", "zone 80 1 ToolA\n", true, 0, false},
      {"an unknown row", "kelm-dock-tree 1\nsplit 4\n", true, 0, false},
      {"empty", "", true, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TMemoryStream s;
    if (!c.Data.empty()) s.WriteBuffer(c.Data.data(), static_cast<Int64>(c.Data.size()));
    s.SetPosition(0);
    if (c.Raises) {
      EXPECT_THROW(Site->DockManager()->LoadFromStream(&s), EConvertError);
    } else {
      Site->DockManager()->LoadFromStream(&s);
    }
    ASSERT_EQ(Site->DockClientCount(), c.Clients);
    if (c.Clients > 0) { EXPECT_EQ(Site->DockClients(0)->Visible(), c.Shown); }
    while (Site->DockClientCount() > 0) {
      TControl* cl = Site->DockClients(0);
      cl->Show();
      ManualFloat(cl, {500, 300, 600, 400});
    }
    Application->ProcessMessages();
  }
}

TEST_F(DockingTest, AFloatingWindowGoesWithItsForm) {
  DockBoth();
  ManualFloat(B.get(), {500, 300, 670, 500});
  ASSERT_NE(dynamic_cast<TFloatingDockHost*>(HostDockSite(B.get())), nullptr);
  int forms = Screen->CustomFormCount();
  B.reset();
  Application->ProcessMessages();
  EXPECT_EQ(Screen->CustomFormCount(), forms - 2) << "the form and its floating window";
  // A docked form that goes leaves its zone to the others.
  A.reset();
  Application->ProcessMessages();
  EXPECT_EQ(Site->DockClientCount(), 0);
  EXPECT_EQ(Site->DockManager()->ZoneCount(), 0);
  EXPECT_EQ(Site->Width(), 0);
}

// The border of a floating window resizes it: the pointer over an edge or corner takes that
// edge's sizing shape, and a drag there moves just those edges; grabber and client follow.
TEST_F(DockingTest, AFloatingWindowIsResizedByItsEdgesAndCorners) {
  DockBoth();
  TFloatingDockHost* host = ManualFloat(B.get(), {500, 300, 670, 500});
  ASSERT_NE(host, nullptr);
  Application->ProcessMessages();
  const int e = TFloatingDockHost::EdgeSize();
  ASSERT_GT(e, 1);
  EXPECT_EQ(B->ClientToScreen({0, 0}), (TPoint{500, 300})) << "the client sits where it was asked to";
  const TRect start{host->Left(), host->Top(), host->Left() + host->Width(), host->Top() + host->Height()};
  const int w = start.Width(), h = start.Height();
  struct TCase {
    const char* What;
    TPoint At;  // in the window
    TCursor Shape;
    Qt::CursorShape QtShape;
    TRect Expected;  // bounds after a drag by (+30, +20)
  };
  const TCase cases[] = {
      {"left", {1, h / 2}, crSizeWE, Qt::SizeHorCursor, {start.Left + 30, start.Top, start.Right, start.Bottom}},
      {"right", {w - 2, h / 2}, crSizeWE, Qt::SizeHorCursor, {start.Left, start.Top, start.Right + 30, start.Bottom}},
      {"top", {w / 2, 1}, crSizeNS, Qt::SizeVerCursor, {start.Left, start.Top + 20, start.Right, start.Bottom}},
      {"bottom", {w / 2, h - 1}, crSizeNS, Qt::SizeVerCursor, {start.Left, start.Top, start.Right, start.Bottom + 20}},
      {"bottom right", {w - 1, h - 1}, crSizeNWSE, Qt::SizeFDiagCursor,
       {start.Left, start.Top, start.Right + 30, start.Bottom + 20}},
      {"top left", {0, 0}, crSizeNWSE, Qt::SizeFDiagCursor, {start.Left + 30, start.Top + 20, start.Right, start.Bottom}},
      {"top right", {w - 1, 0}, crSizeNESW, Qt::SizeBDiagCursor,
       {start.Left, start.Top + 20, start.Right + 30, start.Bottom}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    host->SetBounds(start.Left, start.Top, w, h);
    Application->ProcessMessages();
    Move(host, c.At);
    EXPECT_EQ(host->Cursor(), c.Shape);
    EXPECT_EQ(WidgetOf(host)->cursor().shape(), c.QtShape);
    TPoint from = host->ClientToScreen(c.At);
    Press(host, c.At);
    for (int i = 1; i <= 3; ++i) Move(Main.get(), Main->ScreenToClient({from.X + 10 * i, from.Y + 20 * i / 3}), Qt::LeftButton);
    Release(Main.get(), Main->ScreenToClient({from.X + 30, from.Y + 20}));
    Application->ProcessMessages();
    EXPECT_EQ((TRect{host->Left(), host->Top(), host->Left() + host->Width(), host->Top() + host->Height()}), c.Expected);
    EXPECT_EQ(host->Grabber()->Width(), host->Width() - 2 * e);
    EXPECT_EQ(B->Width(), host->Width() - 2 * e);
    EXPECT_EQ(B->Top() + B->Height(), host->ClientHeight() - e) << "the client fills the window inside the border";
    EXPECT_EQ(HostDockSite(B.get()), host) << "a resize is no dock drag";
  }
  // Inside the border the pointer keeps its own shape and a press moves nothing.
  host->SetBounds(start.Left, start.Top, w, h);
  Move(host->Grabber(), {20, 5});
  Move(host, {w / 2, h / 2});
  EXPECT_EQ(host->Cursor(), crDefault);
  // The window cannot be shrunk away: the grabber and a little of the client stay.
  Press(host, {w - 1, h - 1});
  TPoint corner = host->ClientToScreen({w - 1, h - 1});
  Move(Main.get(), Main->ScreenToClient({corner.X - 1000, corner.Y - 1000}), Qt::LeftButton);
  Release(Main.get(), Main->ScreenToClient({corner.X - 1000, corner.Y - 1000}));
  EXPECT_EQ(host->Left(), start.Left);
  EXPECT_GT(host->Width(), 2 * e);
  EXPECT_GT(B->Height(), 0);
}

// Escape during a grabber drag puts the form back where the drag found it: a floating window
// at its former place, a form torn out of its site docked in its old zone again at its size.
TEST_F(DockingTest, EscapeCancelsAGrabberDrag) {
  DockBoth();
  TDockGrabber* ga = GrabberOf(A.get());
  const int sizeA = Site->DockManager()->ZoneSize(0);
  // Not an even share, so a restore shows.
  Site->DockManager()->SetZoneSize(0, sizeA + 40);
  Site->DockManager()->SetZoneSize(1, Site->DockManager()->ZoneSize(1) - 40);
  Site->DockManager()->ResetBounds();
  const int heightA = A->Height(), heightB = B->Height(), width = Site->Width();
  Log.clear();
  DragGrabber(ga, {{450, 250}}, false);
  auto* host = dynamic_cast<TFloatingDockHost*>(HostDockSite(A.get()));
  ASSERT_NE(host, nullptr) << "the drag tore A out";
  TypeKey(Qt::Key_Escape);
  EXPECT_EQ(HostDockSite(A.get()), Site);
  EXPECT_EQ(Order(), (std::vector<String>{"ToolA", "ToolB"}));
  EXPECT_EQ(A->Height(), heightA);
  EXPECT_EQ(B->Height(), heightB);
  EXPECT_EQ(Site->Width(), width);
  EXPECT_EQ(GetCapture(), HWND(0)) << "the drag let go of the pointer";
  // The rest of the gesture is no drag any more.
  Move(Main.get(), {460, 260}, Qt::LeftButton);
  Release(Main.get(), {460, 260});
  Application->ProcessMessages();
  EXPECT_EQ(HostDockSite(A.get()), Site);

  // A floating window dragged over the other site and let go after Escape stays where it was.
  host = ManualFloat(B.get(), {500, 300, 670, 500});
  Application->ProcessMessages();
  const TPoint before{host->Left(), host->Top()};
  DragGrabber(host->Grabber(), {{400, 100}, {700, 100}}, false);
  EXPECT_NE((TPoint{host->Left(), host->Top()}), before);
  TypeKey(Qt::Key_Escape);
  EXPECT_EQ((TPoint{host->Left(), host->Top()}), before);
  Release(Main.get(), {700, 100});
  Application->ProcessMessages();
  EXPECT_EQ(HostDockSite(B.get()), host) << "not docked into the site it was over";
  EXPECT_EQ(Other->DockClientCount(), 0);
}
