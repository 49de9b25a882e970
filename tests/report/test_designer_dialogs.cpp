// The designer's object and band dialogs driven offscreen through their real controls (frame,
// data band, group), and the designer editors around them: band context menus, the position
// and paper editors in each measuring unit, and the data-set and field editors of text objects.
#include "core/Scope.h"
#include "core/StringList.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/ListCtrls.h"
#include "gui/Menus.h"
#include "gui/Screen.h"
#include "gui/StdCtrls.h"
#include "gui/Timers.h"
#include "gui/ToolBar.h"
#include "report/designer/inspector/frxDesgnEditors.h"
#include "report/designer/dialogs/frxEditDataBand.h"
#include "report/designer/dialogs/frxEditFrame.h"
#include "report/designer/dialogs/frxEditGroup.h"
#include "report/designer/dialogs/frxEditPage.h"
#include "report/designer/dialogs/frxEditHighlight.h"
#include "report/designer/dialogs/frxEditPicture.h"
#include "report/model/frxShapes.h"
#include "report/model/frxDMPClass.h"
#include "gui/Pictures.h"
#include "gui/ComCtrls.h"
#include "gui/Clipbrd.h"
#include "core/FileUtils.h"
#include "core/SysUtils.h"
#include "gui/GraphicsObjects.h"
#include "gui/Colors.h"
#include "gui/Memo.h"
#include "gui/ComCtrlsBasic.h"
#include "report/common/frxPrinter.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/common/frxRes.h"

#include "DesignerFixture.h"
#include "report/common/frxChm.h"
#include "report/designer/dialogs/frxEditFormat.h"
#include "report/designer/dialogs/frxEditMemo.h"
#include "report/designer/dialogs/frxEditStrings.h"
#include "report/designer/dialogs/frxEditSysMemo.h"

#include <gtest/gtest.h>

#include "GuiTestUtil.h"
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <set>

#include <functional>
#include <unistd.h>
#include <memory>

namespace {
using namespace designer_test;


// ---------------------------------------------------------------- frame

TEST_F(DesignerDialogsTest, FrameDialogSetsSidesAndReadsWidthsWithEitherSeparator) {
  // Both decimal separators must be read whatever the system locale uses, so the whole dialog is
  // run once for each spelling.
  for (const char* typed : {"0,5", "0.5"}) {
    TfrxFrame frame;
    // The step is registered before EditFrame because that call returns only after the dialog has
    // closed. The lambda runs while the dialog is open and has to close it, otherwise the test
    // would hang.
    TModalStep step([&](TCustomForm* f) {
      auto* d = static_cast<TfrxFrameEditorForm*>(f);
      d->FrameAllB->Click();
      EXPECT_TRUE(d->FrameLeftB->Down());
      // Down is cleared by hand and Click then runs the button's handler. After FrameAllB had set
      // four sides, this takes the top one out and leaves left, right and bottom.
      d->FrameTopB->SetDown(false);
      d->FrameTopB->Click();  // one side off again
      d->FrameWidthCB->SetText(typed);
      d->OkB->Click();
    });
    ASSERT_TRUE(EditFrame(nullptr, &frame)) << typed;
    EXPECT_TRUE(step.Done());
    EXPECT_EQ(frame.Typ(), (TfrxFrameTypes{ftLeft, ftRight, ftBottom})) << typed;
    // 0.5 has an exact binary form, so the comparison holds without a tolerance after the cast
    // from Extended.
    EXPECT_DOUBLE_EQ(static_cast<double>(frame.Width()), 0.5) << typed;
  }
}

TEST_F(DesignerDialogsTest, FrameDialogKeepsOpenOnABadWidthAndChangesNothing) {
  TfrxFrame frame;
  frame.SetWidth(2);
  frame.SetTyp({ftTop});
  // Recorded inside the step because the dialog may no longer exist once EditFrame has returned.
  // Starting at false, it also fails the test if the step never runs.
  bool stayedOpen = false;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxFrameEditorForm*>(f);
    // Clears the sides in the dialog before the bad width is tried. The frame still having ftTop
    // and width 2 afterwards shows that neither edit reached it.
    d->FrameNoB->Click();
    d->FrameWidthCB->SetText("x");
    // The exception is caught here, inside the step, so it does not travel out through the modal
    // loop and the dialog can still be cancelled.
    EXPECT_THROW(d->OkB->Click(), EConvertError);
    stayedOpen = d->ModalResult() == mrNone && d->Visible();
    d->CancelB->Click();
  });
  EXPECT_FALSE(EditFrame(nullptr, &frame));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(frame.Width(), 2);
  EXPECT_EQ(frame.Typ(), TfrxFrameTypes{ftTop});
}

// The dialog opens showing the frame it edits: every button of its layout on its bar with its
// picture, the sides and the shadow down as the frame has them, both widths in their boxes,
// and no control over another.
TEST_F(DesignerDialogsTest, FrameDialogShowsEveryButtonAndBothWidthsOfTheFrame) {
  TfrxFrame frame;
  frame.SetTyp({ftTop, ftLeft});
  frame.SetWidth(1.5);
  frame.SetDropShadow(true);
  frame.SetShadowWidth(6);
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxFrameEditorForm*>(f);
    // Lets the dialog finish painting, since the picture checks below read pixels from this one
    // grab.
    Application->ProcessMessages();
    QImage shot = guitest::WidgetOf(d)->grab().toImage();
    QDir().mkpath("screens");
    shot.save("screens/frame_dialog.png");
    EXPECT_EQ(d->FrameWidthCB->Text(), "1.5");
    EXPECT_EQ(d->ShadowWidthCB->Text(), "6");
    EXPECT_TRUE(d->FrameTopB->Down());
    EXPECT_TRUE(d->FrameLeftB->Down());
    EXPECT_FALSE(d->FrameBottomB->Down());
    EXPECT_TRUE(d->ShadowB->Down());
    const TRect client = d->ClientRect();
    for (TToolButton* b : {d->FrameTopB, d->FrameBottomB, d->FrameLeftB, d->FrameRightB, d->FrameAllB, d->FrameNoB,
                           d->FrameColorB, d->FrameStyleB, d->ShadowB, d->ShadowColorB}) {
      // Button positions are relative to the toolbar they sit on, so they are measured against
      // that bar's client area and not against the form's.
      TToolBar* bar = static_cast<TToolBar*>(b->Parent());
      EXPECT_TRUE(b->Visible()) << b->Name();
      EXPECT_LE(b->Left() + b->Width(), bar->ClientWidth()) << b->Name() << " lies on its bar";
      EXPECT_LE(b->Top() + b->Height(), bar->ClientHeight()) << b->Name();
      // Its picture shows: the button's face holds more than one colour.
      TPoint at = b->ClientToScreen({0, 0});
      // The grab uses the form's coordinates while the button is nested in a bar. Going through
      // screen coordinates converts one into the other.
      QPoint local = guitest::WidgetOf(d)->mapFromGlobal(QPoint(at.X, at.Y));
      // Takes 3 pixels off each side, hence 6 from width and height, so that the button's border
      // does not add colours to the count.
      QImage face = shot.copy(local.x() + 3, local.y() + 3, b->Width() - 6, b->Height() - 6);
      std::set<QRgb> colours;
      for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) colours.insert(face.pixel(x, y));
      // At least three different colours are required; a blank face, or one with just two, fails.
      EXPECT_GT(colours.size(), 2u) << b->Name() << " shows its picture";
    }
    std::vector<TControl*> laidOut;
    for (int i = 0; i < d->ControlCount(); ++i) laidOut.push_back(d->Controls(i));
    for (TControl* a : laidOut) {
      EXPECT_TRUE(a->Left() >= 0 && a->Top() >= 0 && a->Left() + a->Width() <= client.Right &&
                  a->Top() + a->Height() <= client.Bottom)
          << a->Name() << " inside the window";
      for (TControl* b : laidOut) {
        // Comparing the pointers visits each pair once and skips a control paired with itself.
        // Which of the two comes first is arbitrary, so the exceptions below are written for both
        // orders.
        if (a >= b) continue;
        // A width box stands on its bar's empty end; nothing else meets.
        if ((a == d->LineTB && b == d->FrameWidthCB) || (a == d->FrameWidthCB && b == d->LineTB)) continue;
        if ((a == d->ShadowTB && b == d->ShadowWidthCB) || (a == d->ShadowWidthCB && b == d->ShadowTB)) continue;
        TRect ra = a->BoundsRect(), rb = b->BoundsRect();
        // Rectangles that only share an edge count as apart: one ending at x = 10 and another
        // starting at 10 do not meet.
        const bool apart = ra.Right <= rb.Left || rb.Right <= ra.Left || ra.Bottom <= rb.Top || rb.Bottom <= ra.Top;
        EXPECT_TRUE(apart) << a->Name() << " meets " << b->Name();
      }
    }
    EXPECT_GE(d->OkB->Top() - (d->ShadowWidthCB->Top() + d->ShadowWidthCB->Height()), 3) << "room above 确定";
    d->CancelB->Click();
  });
  EXPECT_FALSE(EditFrame(nullptr, &frame));
  EXPECT_TRUE(step.Done());
}

// ---------------------------------------------------------------- data band

TEST_F(DesignerDialogsTest, DataBandDialogKeepsAnyRowCountAndTheFirstEntryMeansNoDataSet) {
  // A row count far above the usual few must survive opening the dialog and pressing OK without
  // being clipped or reset.
  Band->SetRowCount(250);
  std::vector<String> listed;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxDataBandEditorForm*>(f);
    for (int i = 0; i < d->DatasetsLB->Items()->Count(); ++i) listed.push_back(d->DatasetsLB->Items()->Strings(i));
    // A band without a data set opens on entry 0, the "not assigned" text. Pressing OK on that
    // entry leaves DataSet null and the count as typed.
    EXPECT_EQ(d->DatasetsLB->ItemIndex(), 0);
    EXPECT_EQ(d->RecordsE->Text(), "250");
    d->OkB->Click();
  });
  EXPECT_TRUE(OpenComponentEditor(Designer.get(), Band));
  EXPECT_EQ(listed, (std::vector<String>{ReportResources()->TextOf("dbNotAssigned"), "Customers", "Orders"}));
  EXPECT_EQ(Band->RowCount(), 250);
  EXPECT_EQ(Band->DataSet(), nullptr);
  EXPECT_TRUE(Designer->Modified());
}

TEST_F(DesignerDialogsTest, DataBandDialogPicksADataSetAndRefusesABadCount) {
  Band->SetRowCount(7);
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxDataBandEditorForm*>(f);
    // Entry 0 is "not assigned", so index 1 is Customers. Setting the index in code is no user
    // click, so the list's click handler is called directly to make the dialog react.
    d->DatasetsLB->SetItemIndex(1);
    d->DatasetsLBClick(d->DatasetsLB);
    EXPECT_EQ(d->RecordsE->Text(), "0");  // a data set resets the count
    // "-3" is a well-formed integer, yet it is refused with the same exception as unreadable text.
    // The dialog stays open and accepts the corrected count.
    d->RecordsE->SetText("-3");
    EXPECT_THROW(d->OkB->Click(), EConvertError);
    EXPECT_EQ(d->ModalResult(), mrNone);
    d->RecordsE->SetText("0");
    d->OkB->Click();
  });
  EXPECT_TRUE(OpenComponentEditor(Designer.get(), Band));
  EXPECT_EQ(Band->DataSet(), &Customers);
  EXPECT_EQ(Band->RowCount(), 0);
}

// ---------------------------------------------------------------- group

TEST_F(DesignerDialogsTest, GroupDialogReopensOnWhatTheConditionNames) {
  auto* group = new TfrxGroupHeader(Page);
  // One condition and what the dialog should show for it: whether it opens on the data field
  // choice, and with which data set and field.
  struct Case {
    const char* Condition;
    bool ByField;
    const char* DataSet;
    const char* Field;
  };
  // A condition that is exactly one field reference opens on that field. One that merely contains
  // a field, like the Copy call, opens as an expression. An empty condition opens on the field
  // choice with the first data set and no field.
  const Case cases[] = {
      {"Customers.\"Name\"", true, "Customers", "Name"},
      {"Copy(<Customers.\"Name\">, 1, 1)", false, "", ""},
      {"", true, "Customers", ""},
  };
  for (const Case& c : cases) {
    group->SetCondition(c.Condition);
    TModalStep step([&](TCustomForm* f) {
      auto* d = static_cast<TfrxGroupEditorForm*>(f);
      EXPECT_EQ(d->DataFieldRB->Checked(), c.ByField) << c.Condition;
      EXPECT_EQ(d->ExpressionE->Enabled(), !c.ByField) << c.Condition;
      if (c.ByField) {
        EXPECT_EQ(d->DataSetCB->Text(), c.DataSet) << c.Condition;
        EXPECT_EQ(d->DataFieldCB->Text(), c.Field) << c.Condition;
        // The field list is filled even when no field is chosen, as in the empty condition, so the
        // user can pick one at once.
        EXPECT_EQ(d->DataFieldCB->Items()->Count(), 2) << c.Condition;
      } else {
        EXPECT_EQ(d->ExpressionE->Text(), c.Condition);
      }
      d->CancelB->Click();
    });
    EXPECT_FALSE(OpenComponentEditor(Designer.get(), group));
    // Opening and cancelling must hand back the condition untouched, including the text of the
    // expression.
    EXPECT_EQ(group->Condition(), c.Condition);
  }
}

TEST_F(DesignerDialogsTest, GroupDialogWritesTheConditionAndRefusesAnEmptyField) {
  auto* group = new TfrxGroupHeader(Page);
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxGroupEditorForm*>(f);
    d->DataFieldCB->SetText("");
    // An empty field is refused without an exception: the result stays mrNone, the dialog stays
    // open and the step goes on with it.
    d->OKB->Click();
    EXPECT_EQ(d->ModalResult(), mrNone);  // data field chosen, no field: refused
    // This list has no "not assigned" entry, so index 1 is Orders, unlike the list in the data
    // band dialog. The handler call then refills the field list, which shrinks to the single field
    // of Orders.
    d->DataSetCB->SetItemIndex(1);
    d->DataSetCBClick(d->DataSetCB);
    EXPECT_EQ(d->DataFieldCB->Items()->Count(), 1);
    d->DataFieldCB->SetText("Id");
    d->OutlineCB->SetChecked(true);
    d->StartNewPageCB->SetChecked(true);
    d->OKB->Click();
  });
  EXPECT_TRUE(OpenComponentEditor(Designer.get(), group));
  EXPECT_EQ(group->Condition(), "Orders.\"Id\"");
  // Ticking the outline box copies the new condition into the outline text; both read Orders."Id"
  // here.
  EXPECT_EQ(group->OutlineText(), "Orders.\"Id\"");
  EXPECT_TRUE(group->StartNewPage());

  // A second visit to the same group, now switching from field to expression. It starts from the
  // state the first visit wrote, so the outline box begins ticked.
  TModalStep byExpression([&](TCustomForm* f) {
    auto* d = static_cast<TfrxGroupEditorForm*>(f);
    d->ExpressionRB->SetChecked(true);
    // The click handler is called by hand after the check, so that the dialog changes over to the
    // expression before the expression button is used.
    d->RBClick(d->ExpressionRB);
    d->ExpressionB->Click();  // the designer's expression
    // Unticking the box empties the outline text even though the condition itself is not empty.
    d->OutlineCB->SetChecked(false);
    d->OKB->Click();
  });
  EXPECT_TRUE(OpenComponentEditor(Designer.get(), group));
  EXPECT_EQ(group->Condition(), "<Customers.\"Amount\"> > 0");
  EXPECT_EQ(group->OutlineText(), "");
}

// ---------------------------------------------------------------- highlight

TEST_F(DesignerDialogsTest, HighlightTakesTheObjectsFontWithTheDialogsStyleAndATransparentBackground) {
  // Sets the object's own font and the highlight's apart, so the result shows where each part
  // comes from: name and size from the memo, style from the dialog, colour from the highlight.
  Memo->Font()->SetName("Arial");
  Memo->Font()->SetSize(14);
  Memo->Highlight()->SetColor(clRed);
  Memo->Highlight()->Font()->SetColor(clBlue);
  Memo->Highlight()->SetCondition("Value > 0");
  // Starts as true so that the later check for false also fails when the step never runs.
  bool backEnabled = true;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxHighlightEditorForm*>(f);
    EXPECT_TRUE(d->OtherRB->Checked());
    EXPECT_EQ(d->ConditionE->Text(), "Value > 0");
    d->TransparentRB->SetChecked(true);
    d->RBClick(d->TransparentRB);
    backEnabled = d->BackColorB->Enabled();
    d->BoldCB->SetChecked(true);
    d->UnderlineCB->SetChecked(true);
    d->ConditionB->Click();  // the designer's expression
    d->OKB->Click();
  });
  EXPECT_TRUE(EditHighlight(Designer.get(), Memo));
  EXPECT_FALSE(backEnabled);
  TfrxHighlight* h = Memo->Highlight();
  // Choosing the transparent background replaces the red set above with this colour value, rather
  // than leaving the old colour in place.
  EXPECT_EQ(h->Color(), 536870911);
  EXPECT_EQ(h->Condition(), "<Customers.\"Amount\"> > 0");
  EXPECT_EQ(h->Font()->Name(), "Arial");
  EXPECT_EQ(h->Font()->Size(), 14);
  EXPECT_EQ(h->Font()->Style(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(h->Font()->Color(), clBlue);
}

TEST_F(DesignerDialogsTest, HighlightCancelChangesNothing) {
  Memo->Highlight()->SetCondition("A");
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxHighlightEditorForm*>(f);
    d->ConditionE->SetText("B");
    d->CancelB->Click();
  });
  EXPECT_FALSE(EditHighlight(Designer.get(), Memo));
  EXPECT_EQ(Memo->Highlight()->Condition(), "A");
}

// ---------------------------------------------------------------- picture

TEST_F(DesignerDialogsTest, PictureDialogLoadsByExtensionShowsTheSizeAndClears) {
  // A picture with unequal sides, so that width and height swapped in the status text or after
  // loading would show up.
  TBitmap bmp;
  bmp.SetWidth(40);
  bmp.SetHeight(30);
  // The process id keeps test runs going on at the same time from writing and deleting each
  // other's file.
  const String file = IncludeTrailingPathDelimiter(GetTempDir()) + "kelm_picture_"+ IntToStr(static_cast<int>(getpid())) + ".bmp";
  bmp.SaveToFile(file);
  // Runs when the test function is left by any path, including an early return from a failed
  // assertion.
  TScopeExit remove([&] { DeleteFile(file); });
  auto* picture = new TfrxPictureView(Band);
  // Collects the status text at four moments: on opening, after loading, after clearing and after
  // pasting. The expected list below follows that order.
  std::vector<String> status;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxPictureEditorForm*>(f);
    status.push_back(d->StatusBar->Panels()->Items(0)->Text());
    d->LoadFile(file);
    status.push_back(d->StatusBar->Panels()->Items(0)->Text());
    // The copy has to come before the clear, because the later paste takes the picture back from
    // the clipboard.
    d->CopyB->Click();
    d->ClearB->Click();
    status.push_back(d->StatusBar->Panels()->Items(0)->Text());
    d->PasteB->Click();
    status.push_back(d->StatusBar->Panels()->Items(0)->Text());
    // A refused load must leave the pasted picture alone: after OK the view still measures 40 by
    // 30.
    EXPECT_THROW(d->LoadFile(file + ".xyz"), Exception);
    d->OkB->Click();
  });
  EXPECT_TRUE(OpenComponentEditor(Designer.get(), picture));
  const String empty = ReportResources()->TextOf("piEmpty");
  EXPECT_EQ(status, (std::vector<String>{empty, "40 x 30", empty, "40 x 30"}));
  EXPECT_EQ(picture->Picture()->Width(), 40);
  EXPECT_EQ(picture->Picture()->Height(), 30);
}

// ---------------------------------------------------------------- view, text, line and picture menus

TEST_F(DesignerDialogsTest, ObjectMenusCarryTheirEntriesAndSkipRestrictedObjects) {
  auto* line = new TfrxLineView(Band);
  auto* picture = new TfrxPictureView(Band);
  struct Case {
    TfrxComponent* Object;
    std::vector<String> Captions;
  };
  // The entries each view's menu ends with; an asterisk marks one that is checked. The line's and
  // the picture's own entries are put in front of them.
  const std::vector<String> view = {"下移*", "重叠时下移", "可见*", "可打印*"};
  // The head is taken by value, so appending the common tail changes only the copy that is
  // returned.
  auto with = [&](std::vector<String> head) {
    head.insert(head.end(), view.begin(), view.end());
    return head;
  };
  const Case cases[] = {
      {line, with({"对角线", "伸展"})},
      {picture, with({"自动大小", "伸展*", "居中", "保持纵横比*", "-"})},
  };
  for (const Case& c : cases) {
    Designer->SelectedObjects() = {c.Object};
    EXPECT_EQ(MenuOf(Designer.get(), c.Object), c.Captions) << c.Object->ClassName();
  }
  // Two lines selected, one restricted: only the other changes.
  auto* line2 = new TfrxLineView(Band);
  line2->SetRestrictions({rfDontModify});
  Designer->SelectedObjects() = {line, line2};
  // The third argument picks the menu entry and the last one is the state to set. The change goes
  // to the selected objects, and the result is true although line2 was skipped.
  EXPECT_TRUE(RunComponentMenuItem(Designer.get(), line, 1, true));
  EXPECT_EQ(line->StretchMode(), smMaxHeight);
  EXPECT_EQ(line2->StretchMode(), smDontStretch);
  EXPECT_TRUE(RunComponentMenuItem(Designer.get(), line, 51, true));
  EXPECT_EQ(line->ShiftMode(), smWhenOverlapped);
  EXPECT_EQ(line2->ShiftMode(), smAlways);
  Designer->SelectedObjects() = {line2};
  // The selection decides, not the object passed in: line is handed over but line2 alone is
  // selected. As it is restricted, nothing changes and the call returns false.
  EXPECT_FALSE(RunComponentMenuItem(Designer.get(), line, 52, false));
  EXPECT_TRUE(line2->Visible());
}

TEST_F(DesignerDialogsTest, ASubreportDoubleClickShowsItsPage) {
  auto* subPage = new TfrxReportPage(&Report);
  auto* sub = new TfrxSubreport(Band);
  sub->SetPage(subPage);
  // False means the report was not modified. The visible effect is in the designer instead, which
  // has moved to the subreport's page.
  EXPECT_FALSE(OpenComponentEditor(Designer.get(), sub));  // nothing changed
  EXPECT_EQ(Designer->Page(), subPage);
  Designer->SelectedObjects() = {sub};
  EXPECT_EQ(MenuOf(Designer.get(), sub), (std::vector<String>{"在父对象上打印"}));
  EXPECT_TRUE(RunComponentMenuItem(Designer.get(), sub, 0, true));
  EXPECT_TRUE(sub->PrintOnParent());
}

// ---------------------------------------------------------------- page

// Opens the page dialog through the page's component editor, runs Step and answers OK.
bool EditPageThrough(TTestDesigner* D, TfrxReportPage* P, const std::function<void(TfrxPageEditorForm*)>& Step) {
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxPageEditorForm*>(f);
    Step(d);
    // OK is pressed only if Step left the dialog open and unanswered. A Step that ends with Cancel
    // keeps its own answer, and the function then returns false.
    if (d->Visible() && d->ModalResult() == mrNone) d->OKB->Click();
  });
  return OpenComponentEditor(D, P);
}

TEST_F(DesignerDialogsTest, PageDialogOpensOnTheCustomEntryForAPaperThePrinterLacks) {
  TfrxCustomPrinter* printer = ReportPrinters()->CurrentPrinter();
  ASSERT_NE(printer, nullptr);
  Page->AssignPaper(9, 210, 297);
  // The paper code is replaced after the sizes were assigned, so the page has real dimensions
  // under a code the printer does not list.
  Page->SetPaperSize(12345);  // no printer offers it
  String shownSize, shownWidth;
  EXPECT_TRUE(EditPageThrough(Designer.get(), Page, [&](TfrxPageEditorForm* d) {
    shownSize = d->SizeCB->Text();
    shownWidth = d->WidthE->Text();
    EXPECT_EQ(d->UnitL1->Caption(), "cm");
  }));
  // The list falls back to the printer's entry for code 256, while the width box keeps the page's
  // own 210 mm, shown as 21 cm.
  EXPECT_EQ(shownSize, printer->PaperList()->Strings(printer->PaperIndexOf(256)));
  EXPECT_EQ(shownWidth, "21");
}

TEST_F(DesignerDialogsTest, PageDialogReadsMarginsWithEitherSeparatorAndLaysOutColumns) {
  Page->AssignPaper(9, 210, 297);
  for (const char* typed : {"1,5", "1.5", " 1 .5"}) {
    // Put back to 10 on each pass, otherwise the 15 left by one spelling would let the next pass
    // succeed without reading anything.
    Page->SetLeftMargin(10);
    EXPECT_TRUE(EditPageThrough(Designer.get(), Page, [&](TfrxPageEditorForm* d) { d->MarginLeftE->SetText(typed); }));
    // The dialog works in centimetres and the page in millimetres, so 1.5 typed becomes 15 stored.
    // The third spelling shows that blanks inside the number are ignored as well.
    EXPECT_NEAR(double(Page->LeftMargin()), 15, 1e-9) << typed;
  }
  // Column count 0 lays out one column over the width between the margins.
  Page->SetRightMargin(15);
  std::vector<String> positions;
  String columnWidth;
  EXPECT_TRUE(EditPageThrough(Designer.get(), Page, [&](TfrxPageEditorForm* d) {
    // The position is set in code, so ColumnsChanged is called directly to work out the widths and
    // positions again.
    d->UpDown1->SetPosition(0);
    d->ColumnsChanged();
    columnWidth = d->ColumnWidthE->Text();
    for (int i = 0; i < d->ColumnPositionsM->Lines()->Count(); ++i) positions.push_back(d->ColumnPositionsM->Lines()->Strings(i));
    d->UpDown1->SetPosition(2);
    d->ColumnsChanged();
  }));
  // The left margin is still 15 from the loop above, so 210 - 15 - 15 leaves 180 mm, shown as 18
  // cm.
  EXPECT_EQ(columnWidth, "18");
  EXPECT_EQ(positions, (std::vector<String>{"0"}));
  EXPECT_EQ(Page->Columns(), 2);
  // Two columns share the same 180 mm, which gives 90 each, and the second one starts at 90. The
  // page keeps these in millimetres, unlike the dialog's boxes.
  EXPECT_NEAR(double(Page->ColumnWidth()), 90, 1e-9);
  ASSERT_EQ(Page->ColumnPositions()->Count(), 2);
  EXPECT_EQ(Page->ColumnPositions()->Strings(1), "90");
}

TEST_F(DesignerDialogsTest, PageDialogAppliesToSubreportPagesAndNothingOnABadNumber) {
  Page->AssignPaper(9, 210, 297);
  auto* subPage = new TfrxReportPage(&Report);
  auto* sub = new TfrxSubreport(Band);
  // This link is what ties the second page to the first; through it the dialog's settings reach
  // the subreport's page too.
  sub->SetPage(subPage);
  EXPECT_TRUE(EditPageThrough(Designer.get(), Page, [&](TfrxPageEditorForm* d) {
    d->MarginTopE->SetText("2");
    d->LandscapeRB->SetChecked(true);
    // One handler serves both orientation buttons, so it is called with the landscape button as
    // sender. Landscape turns the 210 by 297 sheet, making 297 the paper width.
    d->PortraitRBClick(d->LandscapeRB);
    d->MirrorMarginsCB->SetChecked(true);
  }));
  for (TfrxReportPage* p : {Page, subPage}) {
    EXPECT_NEAR(double(p->TopMargin()), 20, 1e-9);
    EXPECT_EQ(p->Orientation(), poLandscape);
    EXPECT_NEAR(double(p->PaperWidth()), 297, 0.5);
    EXPECT_TRUE(p->MirrorMargins());
  }
  // A bad margin: the error, the field focused, the dialog open; Cancel leaves all as it was.
  bool open = false;
  EXPECT_FALSE(EditPageThrough(Designer.get(), Page, [&](TfrxPageEditorForm* d) {
    // The valid margin comes with a bad one on purpose. If values were stored one by one, the top
    // margin would become 50 before the error; it has to stay at 20.
    d->MarginTopE->SetText("5");
    d->MarginBottomE->SetText("abc");
    EXPECT_THROW(d->OKB->Click(), EConvertError);
    open = d->Visible() && d->ModalResult() == mrNone;
    d->CancelB->Click();
  }));
  EXPECT_TRUE(open);
  EXPECT_NEAR(double(Page->TopMargin()), 20, 1e-9);
  // The subreport's own page opens nothing.
  TModalStep never([](TCustomForm* f) { static_cast<TForm*>(f)->SetModalResult(mrCancel); });
  EXPECT_FALSE(OpenComponentEditor(Designer.get(), subPage));
  EXPECT_FALSE(never.Done());
}

// ---------------------------------------------------------------- help

// F1 anywhere in a dialog opens the help at the dialog's class; other keys open nothing.
TEST_F(DesignerDialogsTest, F1OpensTheHelpTopicOfEveryDialog) {
  std::vector<String> paths;
  SetHtmlHelpEntry([&](std::uintptr_t, const String& Path, int, std::intptr_t) { paths.push_back(Path); });
  // The hook writes into the local paths vector, so it must be removed before that vector dies.
  // Being declared later, this guard is destroyed first.
  TScopeExit unhook([] { SetHtmlHelpEntry(nullptr); });
  // The dialogs are never shown; their key handlers are called directly. The list destroys them at
  // the end of the test, while the designer passed as their owner still exists.
  std::vector<std::unique_ptr<TForm>> dialogs;
  dialogs.emplace_back(new TfrxFrameEditorForm(Designer.get()));
  dialogs.emplace_back(new TfrxPictureEditorForm(Designer.get()));
  dialogs.emplace_back(new TfrxHighlightEditorForm(Designer.get()));
  dialogs.emplace_back(new TfrxDataBandEditorForm(Designer.get()));
  dialogs.emplace_back(new TfrxGroupEditorForm(Designer.get()));
  dialogs.emplace_back(new TfrxPageEditorForm(Designer.get()));
  dialogs.emplace_back(new TfrxMemoEditorForm(Designer.get()));
  dialogs.emplace_back(new TfrxSysMemoEditorForm(Designer.get()));
  dialogs.emplace_back(new TfrxFormatEditorForm(Designer.get()));
  dialogs.emplace_back(new TfrxStringsEditorForm(Designer.get()));
  for (auto& d : dialogs) {
    d->InitForm();
    // With KeyPreview on, the form sees a key before the focused control does, so F1 works from
    // inside an edit box too.
    EXPECT_TRUE(d->KeyPreview()) << d->ClassName();
    ASSERT_TRUE(d->OnKeyDown.Assigned()) << d->ClassName();
    // Variables rather than constants, because a key handler takes the key by reference and may
    // change it.
    Word other = VK_F2, help = VK_F1;
    d->OnKeyDown(d.get(), other, {});
    d->OnKeyDown(d.get(), help, {});
    ASSERT_FALSE(paths.empty()) << d->ClassName();
    EXPECT_EQ(paths.back(), ReportResources()->HelpPathFor(d.get())) << d->ClassName();
  }
  // One path for each dialog: F1 opened the help once every time, and F2 added nothing.
  EXPECT_EQ(paths.size(), dialogs.size());
}

// ---------------------------------------------------------------- band menus


TEST_F(DesignerDialogsTest, BandMenusFollowTheKindAndTheSelection) {
  // Switched on so that one entry of the band's menu is checked, which shows as the asterisk in
  // the expected list.
  Band->SetAllowSplit(true);
  Designer->SelectedObjects() = {Band};
  EXPECT_EQ(MenuOf(Designer.get(), Band),
            (std::vector<String>{"伸展", "允许拆分*", "子区段保持在一起", "不可见时也打印子区段",
                                 "开始新页", "明细为空时也打印", "每行之后打印表尾",
                                 "明细保持在一起", "表尾保持在一起", "表头保持在一起"}));
  auto* footer = new TfrxPageFooter(Page);
  // The page footer offers just two entries, with none for stretching. The page header further
  // down has stretching but no entry for the last page.
  Designer->SelectedObjects() = {footer};
  EXPECT_EQ(MenuOf(Designer.get(), footer), (std::vector<String>{"在第一页打印*", "在最后一页打印*"}));
  auto* pageHeader = new TfrxPageHeader(Page);
  Designer->SelectedObjects() = {pageHeader};
  EXPECT_EQ(MenuOf(Designer.get(), pageHeader),
            (std::vector<String>{"伸展", "不可见时也打印子区段", "在第一页打印*"}));
  // Two bands: no band entries at all.
  Designer->SelectedObjects() = {Band, footer};
  EXPECT_TRUE(MenuOf(Designer.get(), Band).empty());
}

TEST_F(DesignerDialogsTest, MenuEntriesChangeTheFirstSelectedBandUnlessRestricted) {
  Designer->SelectedObjects() = {Band};
  EXPECT_TRUE(RunComponentMenuItem(Designer.get(), Band, 2, true));
  EXPECT_TRUE(Band->KeepTogether());
  EXPECT_TRUE(RunComponentMenuItem(Designer.get(), Band, 14, true));
  EXPECT_TRUE(Band->StartNewPage());
  Band->SetRestrictions({rfDontModify});
  // Asks to clear a flag that is set. On the restricted band the call returns false and
  // KeepTogether stays true, so the refusal can be told apart from a change.
  EXPECT_FALSE(RunComponentMenuItem(Designer.get(), Band, 2, false));
  EXPECT_TRUE(Band->KeepTogether());
}

// ---------------------------------------------------------------- property editors

TEST_F(DesignerDialogsTest, PositionsAndPaperShowInTheDesignersUnits) {
  struct Case {
    TfrxRulerUnits Units;
    const char* Property;
    Extended Stored;
    const char* Shown;
  };
  // Positions are stored in pixels, 96 to the inch. 37.7952 is a hair under one centimetre, so it
  // shows two decimals as 1.00, and as 0.39 inches, while exactly 96 shows as a plain 1. In
  // characters, 96 across is 10 and 34 down is 2, so a cell is 9.6 by 17 pixels.
  const Case cases[] = {
      {ruCM, "Left", 37.7952, "1.00"}, {ruInches, "Left", 37.7952, "0.39"}, {ruInches, "Left", 96, "1"},
      {ruChars, "Width", 96, "10"},    {ruChars, "Height", 34, "2"},        {ruPixels, "Top", 12.5, "12.50"},
  };
  for (const Case& c : cases) {
    Designer->Units = c.Units;
    SetFloatProp(Memo, c.Property, c.Stored);
    // A new list for each case, built after the units and the value are set, so that no row
    // carries anything over from the case before.
    TfrxPropertyList list(Designer.get());
    list.AssignObject(Memo);
    EXPECT_EQ(list.Find(c.Property)->Editor()->ValueText(), c.Shown) << c.Property << " " << int(c.Units);
  }
  Designer->Units = ruCM;
  TfrxPropertyList list(Designer.get());
  list.AssignObject(Memo);
  // Typing works in the other direction and takes a comma too: 2.54 cm is one inch, which is
  // stored as 96 pixels.
  list.Find("Left")->Editor()->ApplyValueText("2,54");
  EXPECT_NEAR(double(Memo->Left()), 96, 1e-9);

  TfrxPropertyList pageRows(Designer.get());
  pageRows.AssignObject(Page);
  // Page measures are stored in millimetres and not in pixels, so the same kind of input converts
  // differently: 1.5 cm becomes 15.
  pageRows.Find("LeftMargin")->Editor()->ApplyValueText("1,5");
  EXPECT_NEAR(double(Page->LeftMargin()), 15, 1e-9);
  // The row was built while the units were centimetres. It must follow the change without being
  // rebuilt, now dividing the millimetres by 25.4.
  Designer->Units = ruInches;
  EXPECT_EQ(pageRows.Find("PaperWidth")->Editor()->ValueText(), UnitsValueText(Page->PaperWidth() / 25.4));
}

TEST_F(DesignerDialogsTest, PickingADataSetAndFieldBindsTheTextToTheField) {
  TfrxPropertyList list(Designer.get());
  list.AssignObject(Memo);
  TfrxPropertyEditor* ds = list.Find("DataSet")->Editor();
  EXPECT_EQ(ds->ValueText(), ReportResources()->TextOf("prNotAssigned"));
  ds->FillValueList();
  EXPECT_EQ(ds->Values()->Count(), 2);
  // The data set has to be applied before the field row fills its list, because the fields offered
  // are those of the memo's current data set.
  ds->ApplyValueText("Customers");
  TfrxPropertyEditor* field = list.Find("DataField")->Editor();
  field->FillValueList();
  EXPECT_EQ(field->Values()->Strings(0), "Name");
  field->ApplyValueText("Name");
  // Picking the field also rewrites the memo's text as a bracketed reference to it, with the field
  // name in quotes.
  EXPECT_EQ(Memo->Text(), "[Customers.\"Name\"]");
  EXPECT_EQ(ds->ValueText(), "Customers");
  // An unknown name raises an error before anything is assigned, so the memo stays bound to
  // Customers.
  EXPECT_THROW(ds->ApplyValueText("Nobody"), Exception);
  EXPECT_EQ(Memo->DataSet(), &Customers);
  EXPECT_EQ(ReportResources()->TextOf("prInvProp"), "属性值无效");
}

}  // namespace
