#pragma once
// The designer on a real desktop (an X server with a window manager), maximised as the program
// opens it, with the mouse and the keyboard driven through the server as a person drives them.
#include "DesktopTestUtil.h"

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

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace designer_desktop {

using namespace guitest;
using namespace desktoptest;
using xdesktop::XWindow;

// Where a window lies in the manager's stacking, bottom first; -1 when it is not managed.
inline int StackIndex(XWindow W) {
  auto list = xdesktop::Stacking();
  auto it = std::find(list.begin(), list.end(), W);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

inline TPoint Centre(TControl* C) { return C->ClientToScreen({C->Width() / 2, C->Height() / 2}); }

inline void MoveTo(TPoint P) {
  xdesktop::MovePointer(P.X, P.Y);
  Settle();
}

inline void ClickAt(TPoint P) {
  MoveTo(P);
  xdesktop::PressButton(1);
  Settle();
  xdesktop::ReleaseButton(1);
  Settle();
}

// Pressed at From, carried in steps to To and let go there.
inline void DragTo(TPoint From, TPoint To) {
  MoveTo(From);
  xdesktop::PressButton(1);
  Settle();
  for (int i = 1; i <= 8; ++i) MoveTo({From.X + (To.X - From.X) * i / 8, From.Y + (To.Y - From.Y) * i / 8});
  xdesktop::ReleaseButton(1);
  Settle();
}

class DesignerDesktopTest : public ::testing::Test {
protected:
  void SetUp() override {
    Report = std::make_unique<TfrxReport>(nullptr);
    BuildReport();
    W = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, Report.get(), false));
    W->Show();
    ASSERT_TRUE(Managed(W));
    // Maximised, as the program's designer opens.
    xdesktop::RequestMaximize(XOf(W));
    WaitFor([&] { return WidgetOf(W)->isMaximized(); });
    Settle();
  }
  void TearDown() override {
    delete W;
    Report.reset();
    Settle();
  }

  // The report the designer opens: one report page, "Page1", unless a test builds more.
  virtual void BuildReport() { AddReportPage("Page1"); }
  TfrxReportPage* AddReportPage(const String& Name) {
    auto* page = new TfrxReportPage(Report.get());
    page->SetParent(Report.get());
    page->SetName(Name);
    page->TakePrinterDefaults();
    return page;
  }
  // The centre of a page's tab (tab 0 is the code).
  TPoint TabCentre(int Index) {
    TRect r = W->Tab->TabRect(Index);
    return W->Tab->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }

  // 文件 → 新对话框: the new page's form, shown and managed.
  TCustomForm* NewDialog() {
    W->NewDialogCmd->Execute();
    Settle();
    TCustomForm* form = W->DesignedDialogForm();
    if (!form || !Managed(form)) return nullptr;
    Settle();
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

}  // namespace designer_desktop
