// A dialog page designed on a real desktop, driven by the mouse through the X server (the
// window manager sees every click): the page's form is owned by the designer and stays above
// it whatever is clicked in the designer, goes with its page, and a control chosen on the
// palette lands where it is clicked or dropped on the form, and is saved there.
#include "DesktopTestUtil.h"
#include "TempFolder.h"

#include "gui/ComCtrls.h"
#include "gui/Forms.h"
#include "gui/ToolBar.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/model/frxClass.h"
#include "report/model/frxDCtrl.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>

using namespace guitest;
using namespace desktoptest;
using xdesktop::XWindow;

namespace {

// Where a window lies in the manager's stacking, bottom first; -1 when it is not managed.
int StackIndex(XWindow W) {
  auto list = xdesktop::Stacking();
  auto it = std::find(list.begin(), list.end(), W);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TPoint Centre(TControl* C) { return C->ClientToScreen({C->Width() / 2, C->Height() / 2}); }

void MoveTo(TPoint P) {
  xdesktop::MovePointer(P.X, P.Y);
  Settle(60);
}

void ClickAt(TPoint P) {
  MoveTo(P);
  xdesktop::PressButton(1);
  Settle(60);
  xdesktop::ReleaseButton(1);
  Settle(200);
}

// Pressed at From, carried in steps to To and let go there.
void DragTo(TPoint From, TPoint To) {
  MoveTo(From);
  xdesktop::PressButton(1);
  Settle(60);
  for (int i = 1; i <= 8; ++i) MoveTo({From.X + (To.X - From.X) * i / 8, From.Y + (To.Y - From.Y) * i / 8});
  xdesktop::ReleaseButton(1);
  Settle(250);
}

class DesignerDesktopTest : public ::testing::Test {
protected:
  void SetUp() override {
    Report = std::make_unique<TfrxReport>(nullptr);
    auto* page = new TfrxReportPage(Report.get());
    page->SetParent(Report.get());
    page->SetName("Page1");
    page->TakePrinterDefaults();
    W = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, Report.get(), false));
    W->Show();
    ASSERT_TRUE(Managed(W));
    // Maximised, as the program's designer opens.
    xdesktop::RequestMaximize(XOf(W));
    WaitFor([&] { return WidgetOf(W)->isMaximized(); });
    Settle(300);
  }
  void TearDown() override {
    delete W;
    Report.reset();
    Settle(100);
  }

  // 文件 → 新对话框: the new page's form, shown and managed.
  TCustomForm* NewDialog() {
    W->NewDialogCmd->Execute();
    Settle(300);
    TCustomForm* form = W->DesignedDialogForm();
    if (!form || !Managed(form)) return nullptr;
    Settle(200);
    return form;
  }
  TToolButton* PaletteButtonOf(const char* ClassName) {
    for (TToolButton* b : W->PaletteButtons())
      if (b->Visible() && b->Tag() >= 0 && b->Tag() < ObjectRegistry().Count())
        if (TClass c = ObjectRegistry().ItemAt(static_cast<int>(b->Tag())).ObjectClass; c && c->Name() == ClassName)
          return b;
    return nullptr;
  }
  // A point of the designer's grey page area that the form does not cover.
  TPoint BesideTheForm(TCustomForm* Form) {
    QRect frame = WidgetOf(Form)->frameGeometry();
    TControl* box = W->ScrollBox;
    for (TPoint p : {TPoint{box->Width() - 30, box->Height() - 30}, TPoint{30, 30}, TPoint{box->Width() - 30, 30}}) {
      TPoint s = box->ClientToScreen(p);
      if (!frame.adjusted(-10, -10, 10, 10).contains(s.X, s.Y)) return s;
    }
    ADD_FAILURE() << "the form covers the designer's page area";
    return {};
  }
  bool FormAboveDesigner(TCustomForm* Form) {
    int form = StackIndex(XOf(Form)), designer = StackIndex(XOf(W));
    return form >= 0 && designer >= 0 && form > designer;
  }

  std::unique_ptr<TfrxReport> Report;
  TfrxDesignerForm* W = nullptr;
};

// The left and top a saved .fr3 gives the object of that name ("" when it is not there).
std::pair<String, String> SavedPlace(const String& Fr3, const String& Name) {
  std::smatch m;
  std::regex element("<[A-Za-z]+ [^>]*Name=\"" + Name + "\"[^>]*>");
  if (!std::regex_search(Fr3, m, element)) return {};
  String tag = m.str();
  auto attribute = [&](const char* A) {
    std::smatch v;
    return std::regex_search(tag, v, std::regex(String(" ") + A + "=\"([^\"]*)\"")) ? v.str(1) : String();
  };
  return {attribute("Left"), attribute("Top")};
}

}  // namespace

// The form belongs to the designer (the manager is told so), so clicks on the palette and on
// the designer's grey page area leave it above the maximised designer; it goes with its page
// and comes back with it, above again.
TEST_F(DesignerDesktopTest, TheDialogFormIsOwnedByTheDesignerAndStaysAboveIt) {
  TCustomForm* form = NewDialog();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(xdesktop::Property32(XOf(form), "WM_TRANSIENT_FOR"), (std::vector<std::uint32_t>{XOf(W)}));
  EXPECT_TRUE(FormAboveDesigner(form));
  TToolButton* button = PaletteButtonOf("TfrxButtonControl");
  ASSERT_NE(button, nullptr);
  for (TPoint p : {Centre(button), BesideTheForm(form), Centre(W->SelectToolB), BesideTheForm(form)}) {
    ClickAt(p);
    EXPECT_TRUE(FormAboveDesigner(form)) << "after a click at " << p.X << "," << p.Y;
  }
  xdesktop::SaveScreenshot("designer_dialog_form_above");
  // Page1's tab: the form goes; the dialog's tab: it is back, above.
  ClickAt(W->Tab->ClientToScreen([&] {
    TRect r = W->Tab->TabRect(1);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }()));
  EXPECT_EQ(W->DesignedDialogForm(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return StackIndex(XOf(form)) < 0; })) << "the form is hidden with its page";
  ClickAt(W->Tab->ClientToScreen([&] {
    TRect r = W->Tab->TabRect(2);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }()));
  ASSERT_EQ(W->DesignedDialogForm(), form);
  ASSERT_TRUE(Managed(form));
  Settle(200);
  EXPECT_EQ(xdesktop::Property32(XOf(form), "WM_TRANSIENT_FOR"), (std::vector<std::uint32_t>{XOf(W)}));
  EXPECT_TRUE(FormAboveDesigner(form));
}

// A button chosen on the palette and clicked onto the form, and another dragged from the
// palette and dropped on it, stand where they were put (points on the dialog grid, so the
// grid leaves them there) and the saved report has them there.
TEST_F(DesignerDesktopTest, ControlsClickedOrDroppedOnTheFormLandWhereTheyWerePutAndAreSaved) {
  TCustomForm* form = NewDialog();
  ASSERT_NE(form, nullptr);
  TControl* surface = W->Workspace();
  ASSERT_EQ(surface->Parent(), form);
  TToolButton* button = PaletteButtonOf("TfrxButtonControl");
  ASSERT_NE(button, nullptr);

  ClickAt(Centre(button));
  ClickAt(surface->ClientToScreen({40, 48}));
  auto* clicked = dynamic_cast<TfrxButtonControl*>(Report->FindObject("Button1"));
  ASSERT_NE(clicked, nullptr) << "a click on the form puts the chosen button there";
  EXPECT_DOUBLE_EQ(clicked->Left(), 40);
  EXPECT_DOUBLE_EQ(clicked->Top(), 48);
  EXPECT_TRUE(FormAboveDesigner(form));

  DragTo(Centre(button), surface->ClientToScreen({120, 100}));
  auto* dropped = dynamic_cast<TfrxButtonControl*>(Report->FindObject("Button2"));
  ASSERT_NE(dropped, nullptr) << "a button dragged from the palette is dropped on the form";
  EXPECT_DOUBLE_EQ(dropped->Left(), 120);
  EXPECT_DOUBLE_EQ(dropped->Top(), 100);
  EXPECT_TRUE(W->SelectToolB->Down()) << "the select tool is back after each";
  EXPECT_TRUE(FormAboveDesigner(form));
  xdesktop::SaveScreenshot("designer_dialog_controls_placed");

  TempFolder dir;
  Report->SaveToFile(dir / "dialog.fr3");
  const String fr3 = dir.Read("dialog.fr3");
  EXPECT_EQ(SavedPlace(fr3, "Button1"), (std::pair<String, String>{"40", "48"})) << fr3;
  EXPECT_EQ(SavedPlace(fr3, "Button2"), (std::pair<String, String>{"120", "100"}));
}
