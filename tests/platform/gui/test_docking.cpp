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
    if (c.Clients > 0) EXPECT_EQ(Site->DockClients(0)->Visible(), c.Shown);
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
