// The popup edit on a shown form: a panel or a form shown in the popup and restored, the
// parent-cycle check, a typed character reaching the popup's control, the watched control.
#include "DropDownFixture.h"

#include "editors/cxPopupEdit.h"
#include "gui/ExtCtrls.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace droptest;
using namespace guitest;

namespace {

// Puts a popup edit on a form together with a hidden panel that holds one edit, and checks how
// that panel is borrowed by the popup and handed back. A test registers its in-popup checks with
// WhenOpen before it opens the popup, since those checks run only while the popup is showing. Each
// of them ends by closing the popup, and the checks after Pump then look at the restored state.
// The panel is 160 by 120 with its own place and alignment, so that a size or a place which is not
// restored shows up.
struct PopupEditForm : DropDownForm {
  TcxPopupEdit* PE = nullptr;
  TPanel* Panel = nullptr;
  TEdit* Inside = nullptr;
  void SetUp() override {
    DropDownForm::SetUp();
    PE = Add<TcxPopupEdit>(Rect(10, 60, 170, 81));
    Wire(PE);
    Panel = Add<TPanel>(Rect(190, 100, 350, 220));
    Panel->SetAlign(alNone);
    Panel->SetVisible(false);
    Inside = new TEdit(Form);
    Inside->SetParent(Panel);
    Inside->SetBounds(10, 10, 100, 21);
    PE->Properties()->SetPopupControl(Panel);
    Application->ProcessMessages();
  }
};

}  // namespace

TEST_F(PopupEditForm, AHiddenPanelShowsInThePopupAndGetsItsPlaceBackAfterwards) {
  EXPECT_EQ(PE->Properties()->PopupWidth(), 250);
  EXPECT_EQ(PE->Properties()->PopupHeight(), 200);
  EXPECT_TRUE(PE->Properties()->PopupSizeable());
  WhenOpen(PE, [&] {
    EXPECT_TRUE(PE->IsPopupOpen());
    // The panel itself is moved, not copied: the popup form becomes its parent, it is made visible
    // and it fills the client area until the popup closes.
    EXPECT_EQ(Panel->Parent(), PE->PopupForm());
    EXPECT_TRUE(Panel->Visible());
    EXPECT_EQ(Panel->Align(), alClient);
    // Auto size: the client area is the panel's own size at opening.
    const TRect c = PE->PopupForm()->ViewInfo()->ClientRect;
    // 350 - 190 = 160 and 220 - 100 = 120: the panel's own size wins over the 250 by 200 of the
    // properties.
    EXPECT_EQ(c.Width(), 160);
    EXPECT_EQ(c.Height(), 120);
    EXPECT_EQ(Panel->BoundsRect().Left, c.Left);
    EXPECT_TRUE(Inside->Focused() || Panel->Focused()) << "the popup takes the focus";
    SaveScreen(Form, "popup_edit_open");
    PE->ClosePopup(pcrAccept);
  });
  PE->SetPopupOpen(true);
  Pump();
  EXPECT_FALSE(PE->IsPopupOpen());
  EXPECT_EQ(Panel->Parent(), Form);
  EXPECT_FALSE(Panel->Visible());
  EXPECT_EQ(Panel->Align(), alNone);
  const TRect b = Panel->BoundsRect();
  EXPECT_TRUE(b.Left == 190 && b.Top == 100 && b.Right == 350 && b.Bottom == 220);
  EXPECT_EQ(Log, (std::vector<std::string>{"init", "popup", "done", "closepopup 4", "closeup"}));
}

TEST_F(PopupEditForm, AFormShowsWithoutItsBorderAndGetsItBack) {
  auto* f = new TForm(Form);
  f->SetBorderStyle(bsDialog);
  f->SetBounds(0, 0, 150, 100);
  PE->Properties()->SetPopupControl(f);
  WhenOpen(PE, [&] {
    EXPECT_TRUE(PE->IsPopupOpen());
    EXPECT_EQ(f->BorderStyle(), bsNone);
    EXPECT_EQ(f->Parent(), PE->PopupForm());
    PE->ClosePopup(pcrCancel);
  });
  PE->SetPopupOpen(true);
  Pump();
  EXPECT_EQ(f->BorderStyle(), bsDialog);
  EXPECT_EQ(f->Parent(), nullptr);
  EXPECT_FALSE(f->Visible());
}

TEST_F(PopupEditForm, TheEditorOrItsParentAsPopupControlIsRefusedAndNothingOpens) {
  for (TControl* c : std::initializer_list<TControl*>{PE, Form}) {
    // Assigning the control has to succeed, as it stands outside the try block. The cycle is found
    // only when the popup is opened.
    PE->Properties()->SetPopupControl(c);
    try {
      PE->SetPopupOpen(true);
      ADD_FAILURE() << "no error";
    } catch (const EcxEditError& e) {
      EXPECT_EQ(String(e.Message()), String("不允许循环引用"));
    }
    Pump();
    EXPECT_FALSE(PE->IsPopupOpen());
    EXPECT_FALSE(PE->PopupPrepared);
  }
}

TEST_F(PopupEditForm, ACharacterTypedIntoTheClosedEditorOpensThePopupAndReachesItsControl) {
  PE->SetFocus();
  Pump();
  // Set inside the callback and checked after it, so the test fails if the popup never opens and
  // the callback never runs.
  bool wasOpen = false;
  String typed;
  WhenOpen(PE, [&] {
    wasOpen = PE->IsPopupOpen();
    // The forwarded character arrives through the popup's own loop.
    WaitFor([&] { return Inside->Text() == String("a"); });
    typed = Inside->Text();
    EXPECT_TRUE(Inside->Focused());
    PE->ClosePopup(pcrCancel);
  });
  TypeKey(Qt::Key_A, Qt::NoModifier, "a");
  Pump();
  EXPECT_TRUE(wasOpen);
  EXPECT_EQ(typed, String("a"));
  EXPECT_EQ(PE->Text(), String()) << "the editor's own text is untouched";
}

TEST_F(PopupEditForm, AFreedFormerPopupControlNeverClearsTheNewerOne) {
  auto* first = new TPanel(Form);
  auto* second = new TPanel(Form);
  PE->Properties()->SetPopupControl(first);
  PE->Properties()->SetPopupControl(second);
  // The edit watches its control for being freed. Freeing the one it no longer uses must leave the
  // newer one set, while freeing the current one resets the property to null.
  delete first;
  EXPECT_EQ(PE->Properties()->PopupControl(), second);
  delete second;
  EXPECT_EQ(PE->Properties()->PopupControl(), nullptr);
  PE->SetPopupOpen(true);
  Pump();
  EXPECT_FALSE(PE->IsPopupOpen()) << "nothing to show";
}

TEST_F(PopupEditForm, ClosePopupLaterClosesThroughTheQueueWithItsReason) {
  bool openAfterPosting = false;
  WhenOpen(PE, [&] {
    PE->ClosePopupLater(Panel, pcrAccept);
    // Read straight after the request, while the popup has not yet returned to its message loop.
    openAfterPosting = PE->IsPopupOpen();
  });
  PE->SetPopupOpen(true);
  Pump();
  EXPECT_TRUE(openAfterPosting) << "the close waits for the queue";
  EXPECT_FALSE(PE->IsPopupOpen());
  EXPECT_EQ(PE->LastCloseReason, pcrAccept);
  EXPECT_EQ(Panel->Parent(), Form);
}
