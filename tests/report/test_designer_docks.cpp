// The designer window's docks: the default layout's tool bars and docked tool windows, tool bars
// dragged in their dock and torn off, tool windows dragged between dock sites, and all of it
// stored on closing and found again on the next opening.
#include "GuiTestUtil.h"
#include "TempFolder.h"

#include "core/IniFiles.h"
#include "core/Streams.h"
#include "gui/Application.h"
#include "gui/Window.h"
#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/inspector/frxInsp.h"
#include "report/designer/window/frxReportTree.h"
#include "report/model/frxClass.h"
#include "report/designtime/frxDock.h"
#include "report/model/frxPages.h"
#include "report/common/frxUtils.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace guitest;

namespace {

class DesignerDocksTest : public ::testing::Test {
protected:
  void SetUp() override { NewReport(); }
  void TearDown() override { Close(); }
  void NewReport() {
    Report = std::make_unique<TfrxReport>(nullptr);
    Report->SetIniFile(Folder / "designer.ini");
    auto* p = new TfrxReportPage(Report.get());
    p->SetParent(Report.get());
    p->SetName("Page1");
    p->TakePrinterDefaults();
  }
  void Open() {
    W = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, Report.get(), false));
    W->Show();
    Application->ProcessMessages();
  }
  void Close() {
    ReleaseCapture();
    delete W;
    W = nullptr;
    Application->ProcessMessages();
  }
  void Reopen() {
    Close();
    NewReport();
    Open();
  }
  // Drags a bar by the free spot at its end.
  void DragBar(TfrxToolBar* Bar, int Dx, int Dy) {
    TPoint from{Bar->Width() - 2, 5};
    Press(Bar, from);
    Move(Bar, {from.X + Dx, from.Y + Dy}, Qt::LeftButton);
    if (!Bar->Floating()) Release(Bar, {from.X + Dx, from.Y + Dy});
    ReleaseCapture();
    Application->ProcessMessages();
  }
  // Drags a docked tool window's grabber to a point of a control, in steps.
  void DragWindow(TControl* Tool, TControl* Over, TPoint To) {
    auto* site = dynamic_cast<TDockSitePanel*>(HostDockSite(Tool));
    ASSERT_NE(site, nullptr);
    TDockGrabber* g = site->DockManager()->GrabberOf(Tool);
    ASSERT_NE(g, nullptr);
    TPoint from{g->Width() / 2, g->Height() / 2};
    Press(g, from);
    TPoint start = g->ClientToScreen(from), end = Over->ClientToScreen(To);
    for (int i = 1; i <= 5; ++i) {
      TPoint p{start.X + (end.X - start.X) * i / 5, start.Y + (end.Y - start.Y) * i / 5};
      Move(W, W->ScreenToClient(p), Qt::LeftButton);
    }
    Release(W, W->ScreenToClient(end));
    Application->ProcessMessages();
  }
  std::vector<TControl*> Zones(TfrxDockSite* Site) {
    std::vector<TControl*> r;
    TDockTree* t = Site->DockManager();
    for (int i = 0; i < t->ZoneCount(); ++i) r.push_back(t->ZoneClient(i));
    return r;
  }
  // The designer as on a first start (nothing stored), in a window of the given width.
  void FirstStart(int WindowWidth) {
    Close();
    std::filesystem::remove((Folder / "designer.ini").c_str());
    NewReport();
    Open();
    W->SetWindowState(wsNormal);
    W->SetBounds(0, 0, WindowWidth, 600);
    Application->ProcessMessages();
  }
  String Stored(const String& Section, const String& Key) {
    TIniFile ini(Folder / "designer.ini");
    return ini.ValueExists(Section, Key) ? ini.ReadString(Section, Key, "") : String("(none)");
  }

  TempFolder Folder;
  std::unique_ptr<TfrxReport> Report;
  TfrxDesignerForm* W = nullptr;
};

}  // namespace

TEST_F(DesignerDocksTest, TheDefaultLayoutDocksTheToolWindowsAndRowsTheToolBars) {
  Open();
  TControl* inspector = W->InspectorForm();
  TControl* dataTree = W->DataTreeForm();
  TControl* reportTree = W->ReportTreeForm();
  EXPECT_EQ(Zones(W->LeftDockSite2), (std::vector<TControl*>{reportTree, inspector})) << "the report tree on top";
  EXPECT_EQ(Zones(W->RightDockSite), (std::vector<TControl*>{dataTree}));
  EXPECT_EQ(W->LeftDockSite1->DockClientCount(), 0);
  EXPECT_EQ(W->LeftDockSite1->Width(), 10);
  // The layout's 159 pixels, grown to what the inspector needs for its names and values.
  EXPECT_GT(W->LeftDockSite2->Width(), 159);
  EXPECT_EQ(W->RightDockSite->Width(), 143);
  EXPECT_TRUE(inspector->Visible() && dataTree->Visible() && reportTree->Visible());
  EXPECT_TRUE(W->LeftDockSite2->Splitter()->Visible());
  EXPECT_FALSE(W->LeftDockSite1->Splitter()->Visible());
  // Two rows of 27 in the top dock; the other docks are empty.
  EXPECT_EQ(W->DockTop->Height(), 55);
  EXPECT_EQ(W->DockBottom->Height(), 1);
  EXPECT_EQ(W->DockRight->Width(), 1);
  EXPECT_EQ(W->StandardTB->Parent(), W->DockTop);
  EXPECT_EQ(W->TextTB->Top(), 27);
  EXPECT_EQ(W->FrameTB->Top(), 27);
  EXPECT_EQ(W->StandardTB->Width(), 8 + W->StandardTB1->Width() + 4) << "as long as its buttons";
  // The first start as a person sees it.
  W->Repaint();
  Application->ProcessMessages();
  QImage img = WidgetOf(W)->grab().toImage();
  QDir().mkpath("screens");
  ASSERT_TRUE(img.save("screens/designer_docked_tool_windows.png"));
  // The page lies between the two sites.
  TPoint siteRight = W->LeftDockSite2->ClientToScreen({W->LeftDockSite2->Width(), 0});
  TPoint page = W->ScrollBox->ClientToScreen({0, 0});
  EXPECT_GE(page.X, siteRight.X);
  EXPECT_LE(W->ScrollBox->ClientToScreen({W->ScrollBox->Width(), 0}).X,
            W->RightDockSite->ClientToScreen({0, 0}).X);
}

TEST_F(DesignerDocksTest, AToolBarIsDraggedInItsDockAndTornOff) {
  Open();
  TfrxToolBar* text = W->TextTB;
  ASSERT_EQ(text->Left(), 0);
  ASSERT_LT(text->Width() + 10, W->FrameTB->Left()) << "room before the frame bar";
  struct TCase {
    const char* What;
    int Dx, Dy;
    int Left, Top, DockHeight;
  };
  const TCase cases[] = {
      {"10 px right", 10, 0, 10, 27, 55},
      {"10 down: the same row", 0, 10, 10, 27, 55},
      {"30 down: a new row, the dock grows", 0, 30, 10, 54, 82},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    DragBar(text, c.Dx, c.Dy);
    EXPECT_FALSE(text->Floating());
    EXPECT_EQ(text->Left(), c.Left);
    EXPECT_EQ(text->Top(), c.Top);
    EXPECT_EQ(W->DockTop->Height(), c.DockHeight);
  }
  // Pulled 25 pixels before the dock's start it floats; the stored layout says so.
  DragBar(W->StandardTB, -(W->StandardTB->Width() - 2) - 25, 0);
  ASSERT_TRUE(W->StandardTB->Floating());
  ReleaseCapture();
  Reopen();
  EXPECT_EQ(Stored("ToolBar.StandardTB", "Float"), "1");
  EXPECT_EQ(Stored("ToolBar.StandardTB", "Dock"), "(none)");
  EXPECT_EQ(Stored("ToolBar.TextTB", "Dock"), "DockTop");
  EXPECT_TRUE(W->StandardTB->Floating());
  EXPECT_TRUE(W->StandardTB->IsShown());
  // Rows close up with the standard bar gone: the frame bar's row is the first now.
  EXPECT_EQ(W->FrameTB->Top(), 0);
  EXPECT_EQ(W->TextTB->Top(), 27);
  EXPECT_EQ(W->TextTB->Left(), 10);
  EXPECT_EQ(W->DockTop->Height(), 55);
}

TEST_F(DesignerDocksTest, AToolWindowDraggedToAnotherSiteStaysThereNextTime) {
  Open();
  TControl* inspector = W->InspectorForm();
  // From the left site's lower zone to the lower half of the data tree on the right.
  TControl* dataTree = W->DataTreeForm();
  DragWindow(inspector, dataTree, {20, dataTree->Height() - 10});
  EXPECT_EQ(HostDockSite(inspector), W->RightDockSite);
  EXPECT_EQ(Zones(W->RightDockSite), (std::vector<TControl*>{dataTree, inspector}));
  EXPECT_EQ(Zones(W->LeftDockSite2), (std::vector<TControl*>{W->ReportTreeForm()}));
  // Out to float: a tool window of its own.
  TControl* reportTree = W->ReportTreeForm();
  DragWindow(reportTree, W->ScrollBox, {W->ScrollBox->Width() / 2, 200});
  auto* host = dynamic_cast<TFloatingDockHost*>(HostDockSite(reportTree));
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->Visible());
  EXPECT_FALSE(W->LeftDockSite2->Splitter()->Visible()) << "nothing docked there now";
  EXPECT_EQ(W->LeftDockSite2->Width(), 10);

  Reopen();
  EXPECT_EQ(Stored("Form.TfrxObjectInspector", "Dock"), "RightDockSite");
  EXPECT_EQ(Stored("Form.TfrxReportTreeForm", "Dock"), "");
  EXPECT_EQ(Zones(W->RightDockSite), (std::vector<TControl*>{W->DataTreeForm(), W->InspectorForm()}));
  EXPECT_EQ(W->LeftDockSite2->DockClientCount(), 0);
  EXPECT_EQ(HostDockSite(W->ReportTreeForm()), nullptr) << "an undocked window of its own";
}

TEST_F(DesignerDocksTest, TheViewMenuHidesAndShowsDockedWindowsAndBars) {
  Open();
  W->ToolbarsMIClick(nullptr);
  EXPECT_TRUE(W->InspectorMI->Checked());
  W->InspectorMI->Click();
  Application->ProcessMessages();
  EXPECT_FALSE(W->InspectorForm()->Visible());
  EXPECT_EQ(W->ReportTreeForm()->Height() + TDockTree::GrabberSize, W->LeftDockSite2->ClientHeight())
      << "the report tree takes the whole site";
  // The text bar hidden: its row goes, the frame bar's with it.
  W->ToolbarsMIClick(nullptr);
  W->TextMI->Click();
  W->FrameMI->Click();
  Application->ProcessMessages();
  EXPECT_EQ(W->DockTop->Height(), 28);
  Reopen();
  EXPECT_FALSE(W->InspectorForm()->Visible());
  EXPECT_FALSE(W->TextTB->IsShown());
  EXPECT_EQ(W->DockTop->Height(), 28);
}

TEST_F(DesignerDocksTest, AStoredDockTreeThatCannotBeReadGivesTheDefaultLayout) {
  {
    TIniFile ini(Folder / "designer.ini");
    ini.WriteFloat("Form.TfrxDesignerForm", "Scale", 1.5);
    ini.WriteString("Form.TfrxObjectInspector", "Dock", "LeftDockSite1");
    TMemoryStream junk;
    const std::string text = "not a dock tree";
    junk.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
    ini.WriteString("Dock.LeftDockSite1", "Data", StreamToHex(&junk));
    ini.UpdateFile();
  }
  Open();
  EXPECT_DOUBLE_EQ(W->Scale(), 0.75) << "the whole default layout";
  EXPECT_EQ(Zones(W->LeftDockSite2),
            (std::vector<TControl*>{W->ReportTreeForm(), W->InspectorForm()}));
  EXPECT_EQ(W->LeftDockSite1->DockClientCount(), 0);
}

// ---------------------------------------------------------------- bars sharing a row

namespace {

std::vector<TfrxToolBar*> Bars(TfrxDesignerForm* W) {
  return {W->StandardTB, W->TextTB, W->FrameTB, W->AlignTB, W->ExtraToolsTB};
}

// The top dock's visible bars row by row, each row left to right: "StandardTB | TextTB FrameTB".
String TopRows(TfrxDesignerForm* W) {
  std::vector<TfrxToolBar*> bars;
  for (TfrxToolBar* b : Bars(W))
    if (b->Parent() == W->DockTop && b->Visible()) bars.push_back(b);
  std::stable_sort(bars.begin(), bars.end(), [](TfrxToolBar* a, TfrxToolBar* b) {
    return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
  });
  String rows;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    if (i > 0) rows += bars[i]->Top() == bars[i - 1]->Top() ? " " : " | ";
    rows += static_cast<TComponent*>(bars[i])->Name();
  }
  return rows;
}

// Pairs of visible bars of the top dock lying over each other.
String Overlaps(TfrxDesignerForm* W) {
  String r;
  auto bars = Bars(W);
  for (std::size_t i = 0; i < bars.size(); ++i)
    for (std::size_t j = i + 1; j < bars.size(); ++j) {
      TfrxToolBar *a = bars[i], *b = bars[j];
      if (a->Parent() != W->DockTop || b->Parent() != W->DockTop || !a->Visible() || !b->Visible()) continue;
      TRect x = a->BoundsRect(), y = b->BoundsRect();
      if (x.Left < y.Right && y.Left < x.Right && x.Top < y.Bottom && y.Top < x.Bottom)
        r += static_cast<TComponent*>(a)->Name() + "/" + static_cast<TComponent*>(b)->Name() + " ";
    }
  return r;
}

}  // namespace

// Bars shown and hidden from the View menu, each case from the default layout in a window of a
// given width. The default layout leaves the second row as the text bar from 0, a gap, and the
// frame bar from 651; the alignment bar waits hidden at 300 on that row and the tools bar at 600.
// A bar shown takes a free place: where it stands when nothing is there, else the first stretch
// of its row long enough, else a row of its own. The bars already shown never move along their
// row, and no two bars of the dock lie over each other.
TEST_F(DesignerDocksTest, ABarShownFromTheMenuNeverCoversAnotherOfItsDock) {
  struct TCase {
    const char* What;
    int WindowWidth;
    std::vector<const char*> Clicks;  // items of the tool bars menu, in turn
    const char* Rows;
  };
  const TCase cases[] = {
      {"alignment bar, narrow window: no room on its row", 800, {"AlignmentMI"},
       "StandardTB | TextTB FrameTB | AlignTB"},
      {"alignment bar, wide window: after the frame bar", 1400, {"AlignmentMI"},
       "StandardTB | TextTB FrameTB AlignTB"},
      {"tools bar: free where it stands, in the gap", 800, {"ToolsMI"}, "StandardTB | TextTB ExtraToolsTB FrameTB"},
      {"both", 800, {"AlignmentMI", "ToolsMI"}, "StandardTB | TextTB ExtraToolsTB FrameTB | AlignTB"},
      {"the text bar back after the alignment bar took its place", 800, {"TextMI", "AlignmentMI", "TextMI"},
       "StandardTB | AlignTB FrameTB | TextTB"},
      {"the standard bar hidden and shown: its row closed, it comes in below", 800,
       {"StandardMI", "StandardMI"}, "TextTB FrameTB | StandardTB"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FirstStart(c.WindowWidth);
    const int dockWidth = W->DockTop->Width();
    ASSERT_GE(dockWidth, c.WindowWidth - 20);
    ASSERT_EQ(TopRows(W), "StandardTB | TextTB FrameTB") << "the default layout";
    for (const char* name : c.Clicks) {
      auto* item = dynamic_cast<TMenuItem*>(W->FindComponent(name));
      ASSERT_NE(item, nullptr) << name;
      std::map<TfrxToolBar*, int> lefts;
      for (TfrxToolBar* b : Bars(W))
        if (b->Visible()) lefts[b] = b->Left();
      W->ToolbarsMIClick(nullptr);
      item->Click();
      Application->ProcessMessages();
      SCOPED_TRACE(name);
      EXPECT_EQ(Overlaps(W), "");
      for (TfrxToolBar* b : Bars(W)) {
        if (!b->Visible()) continue;
        if (lefts.count(b)) { EXPECT_EQ(b->Left(), lefts[b]) << b->Name() << " stays where it was"; }
        else EXPECT_LE(b->Left() + b->Width(), dockWidth) << b->Name() << " inside the dock";
      }
      EXPECT_EQ(W->DockTop->Height() % 27, 1) << "whole rows";
    }
    EXPECT_EQ(TopRows(W), c.Rows);
  }

  // The dock as a person sees it: each bar shows all of itself, nothing of another drawn over it.
  FirstStart(800);
  for (TMenuItem* item : {W->AlignmentMI, W->ToolsMI}) {
    W->ToolbarsMIClick(nullptr);
    item->Click();
  }
  W->Repaint();
  Application->ProcessMessages();
  ASSERT_EQ(TopRows(W), "StandardTB | TextTB ExtraToolsTB FrameTB | AlignTB");
  QImage dock = WidgetOf(W->DockTop)->grab().toImage();
  QDir().mkpath("screens");
  ASSERT_TRUE(dock.save("screens/designer_dock_rows.png"));
  for (TfrxToolBar* b : Bars(W)) {
    if (!b->Visible()) continue;
    SCOPED_TRACE(b->Name());
    QImage own = WidgetOf(b)->grab().toImage();
    int differ = 0;
    for (int y = 0; y < own.height(); ++y)
      for (int x = 0; x < own.width(); ++x) {
        int dx = b->Left() + x, dy = b->Top() + y;
        if (dx >= dock.width() || dy >= dock.height()) continue;
        differ += (own.pixel(x, y) | 0xFF000000) != (dock.pixel(dx, dy) | 0xFF000000);
      }
    EXPECT_EQ(differ, 0);
  }
}

// A stored layout whose bars lie over each other in a row (a bar grown since, a hand-edited
// store): the bars are pushed apart along the row in the order they start.
TEST_F(DesignerDocksTest, StoredBarsLyingOverEachOtherArePushedApartInTheirOrder) {
  {
    TIniFile ini(Folder / "designer.ini");
    ini.WriteFloat("Form.TfrxDesignerForm", "Scale", 1);
    struct TBar {
      const char* Name;
      int Left, Top;
      bool Visible;
    };
    const TBar bars[] = {{"StandardTB", 0, 0, true},
                         {"TextTB", 100, 27, true},
                         {"FrameTB", 40, 27, true},
                         {"AlignTB", 0, 27, true},
                         {"ExtraToolsTB", 20, 0, false}};
    for (const TBar& b : bars) {
      String s = String("ToolBar.") + b.Name;
      ini.WriteBool(s, "Float", false);
      ini.WriteBool(s, "Visible", b.Visible);
      ini.WriteInteger(s, "Left", b.Left);
      ini.WriteInteger(s, "Top", b.Top);
      ini.WriteString(s, "Dock", "DockTop");
    }
    ini.UpdateFile();
  }
  Open();
  EXPECT_EQ(TopRows(W), "StandardTB | AlignTB FrameTB TextTB");
  EXPECT_EQ(Overlaps(W), "");
  EXPECT_EQ(W->AlignTB->Left(), 0);
  EXPECT_EQ(W->FrameTB->Left(), W->AlignTB->Width());
  EXPECT_EQ(W->TextTB->Left(), W->AlignTB->Width() + W->FrameTB->Width());
  EXPECT_FALSE(W->ExtraToolsTB->Visible()) << "a hidden bar is not in the way";
  EXPECT_EQ(W->DockTop->Height(), 55);
}
