// The report wizards driven offscreen: the registrations, the empty reports, and the list
// report wizard over a report whose data set belongs to one of the program's forms.
#include "GuiTestUtil.h"
#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/StringList.h"
#include "gui/MessageBox.h"
#include "core/Streams.h"
#include "gui/ComCtrls.h"
#include "gui/ComboBox.h"
#include "gui/ListCtrls.h"
#include "gui/Pictures.h"
#include "gui/StdCtrls.h"
#include "report/designer/dialogs/frxNewItem.h"
#include "report/designer/window/frxStdWizard.h"
#include "report/model/frxDMPClass.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/common/frxRes.h"

#include "DesignerFixture.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <functional>

namespace {

// A data set with one field far wider than any page.
class TNotesDataSet : public TfrxUserDataSet {
  KELM_CLASS(TNotesDataSet, TfrxUserDataSet)
public:
  explicit TNotesDataSet(TComponent* AOwner) : TfrxUserDataSet(AOwner) {}
  // "Notes" reports 200 against 10 for every other field, so a report of that field alone
  // overflows the page unless its width is fitted. The fitted and unfitted cases of
  // FinishBuildsTheBandsAndTextObjects rest on this.
  int DisplayWidth(const String& Field) override { return Field == "Notes" ? 200 : 10; }
};

}  // namespace

KELM_PUBLISH(TNotesDataSet) {}

namespace {
using namespace designer_test;

// Pixels per millimetre at 96 dpi, rounded to five decimals. The rounding matters: 7 mm gives
// 26.45671 here but about 26.45669 with 96 / 25.4, and the height checks allow only 1e-6, so the
// exact quotient would fail them.
constexpr double kMM = 3.77953;

// Shared ground for the tests below: a form outside the report that owns two data sets, helpers
// that drive the wizard window, and helpers that read back the bands and text objects it built.
class WizardTest : public DesignerDialogsTest {
protected:
  void SetUp() override {
    DesignerDialogsTest::SetUp();
    Holder.reset();
    Holder = std::make_unique<TForm>(nullptr);
    // The form and the data sets get component names as well as user names. The wizard lists the
    // user names, and generated group conditions use them too, as in Customers."Name".
    static_cast<TComponent*>(Holder.get())->SetName("DataForm");
    Wide = new TNotesDataSet(Holder.get());
    Wide->SetName("CustomersDS");
    Wide->SetUserName("Customers");
    // The text is split at the line breaks into Name, Amount, City and Notes, in that order.
    // Several tests pick entries by index, so City must stay at 2.
    Wide->Fields()->SetText("Name\nAmount\nCity\nNotes");
    Suppliers = new TfrxUserDataSet(Holder.get());
    Suppliers->SetName("SuppliersDS");
    Suppliers->SetUserName("Suppliers");
    Suppliers->Fields()->SetText("Id\nTown");
    // A known file name lets a test tell the outcomes apart: a finished wizard clears it, a
    // cancelled one leaves it, and the question about saving quotes it.
    Report.SetFileName("old.fr3");
  }

  // Runs the wizard with Drive acting on its window; true when it finished.
  bool Run(TfrxCustomWizard& Wizard, const std::function<void(TfrxStdWizardForm*)>& Drive) {
    // The step acts while Execute is inside its modal loop, so Drive has to close the window
    // itself, through Finish or a modal result. The cast is unchecked: the modal form that opens
    // must be the wizard window.
    TModalStep step([&](TCustomForm* f) { Drive(static_cast<TfrxStdWizardForm*>(f)); });
    return Wizard.Execute();
  }

  // Sets the entry and then calls the click handler by hand, because an index set from code does
  // not count as a user's click. A failed ASSERT here leaves only this helper; the calling test
  // goes on.
  static void ChooseDataSet(TfrxStdWizardForm* W, const String& UserName) {
    const int at = W->DatasetsCB->Items()->IndexOf(UserName);
    ASSERT_GE(at, 0) << UserName;
    W->DatasetsCB->SetItemIndex(at);
    W->DatasetsCBClick(W->DatasetsCB);
  }
  // Selects exactly the named entries of a list, the first of them current.
  static void Pick(TListBox* List, std::initializer_list<const char*> Names) {
    bool first = true;
    // Old selections are cleared first, since the move buttons take every selected entry and a
    // leftover one would travel along.
    for (int i = 0; i < List->Items()->Count(); ++i) List->SetSelected(i, false);
    for (const char* n : Names) {
      const int at = List->Items()->IndexOf(n);
      ASSERT_GE(at, 0) << n;
      if (first) List->SetItemIndex(at);
      List->SetSelected(at, true);
      first = false;
    }
  }
  // Copies a list in its order, so that one comparison checks content, order and count and a
  // failure prints all of it.
  static std::vector<String> Entries(TStrings* S) {
    std::vector<String> v;
    for (int i = 0; i < S->Count(); ++i) v.push_back(S->Strings(i));
    return v;
  }

  // Asks the report each time instead of keeping a pointer, because a finished wizard replaces the
  // pages and an earlier pointer would dangle.
  TfrxReportPage* FirstPage() { return static_cast<TfrxReportPage*>(Report.Objects(0)); }
  // Looks at the page's direct children only and returns them in page order. The dynamic_cast also
  // accepts classes derived from T.
  template <class T> std::vector<T*> Bands() {
    std::vector<T*> found;
    for (int i = 0; i < FirstPage()->ObjectCount(); ++i)
      if (auto* b = dynamic_cast<T*>(FirstPage()->Objects(i))) found.push_back(b);
    return found;
  }
  // A null band gives an empty list. Matching on the common base class finds both the standard and
  // the dot-matrix text objects.
  static std::vector<TfrxCustomMemoView*> Memos(TfrxComponent* Band) {
    std::vector<TfrxCustomMemoView*> found;
    for (int i = 0; Band && i < Band->ObjectCount(); ++i)
      if (auto* m = dynamic_cast<TfrxCustomMemoView*>(Band->Objects(i))) found.push_back(m);
    return found;
  }
  // The printable width in pixels, from millimetres. For a paper width of 210 with margins of 10
  // on both sides, 190 * 96 / 25.4 is about 718.11.
  double PageWidth() {
    TfrxReportPage* p = FirstPage();
    return (p->PaperWidth() - p->LeftMargin() - p->RightMargin()) * 96 / 25.4;
  }

  // Owns the form, and through it both data sets. The two pointers below are borrowed and must not
  // be deleted.
  std::unique_ptr<TForm> Holder;
  TNotesDataSet* Wide = nullptr;
  TfrxUserDataSet* Suppliers = nullptr;
};

// ---------------------------------------------------------------- registrations

TEST_F(WizardTest, TheFourWizardsAreRegisteredInOrderWithTheirButtonsAndTexts) {
  struct Entry {
    TClass Class;
    const char* Text;
    const char* Bitmap;
  };
  const Entry expected[] = {{TfrxStdWizard::StaticClass(), "标准报表向导", "frxSTDWIZARD"},
                            {TfrxStdEmptyWizard::StaticClass(), "标准报表", "frxSTDWIZARD1"},
                            {TfrxDotMatrixWizard::StaticClass(), "点矩阵报表向导", "frxSTDWIZARD"},
                            {TfrxDMPEmptyWizard::StaticClass(), "点矩阵报表", "frxSTDWIZARD1"}};
  // Each index must be greater than the one before. A class that is not found leaves its index at
  // -1, which fails even for the first entry because this also starts at -1. Other wizards may be
  // registered in between.
  int previous = -1;
  for (const Entry& e : expected) {
    int at = -1;
    for (int i = 0; i < WizardRegistry().Count(); ++i)
      if (WizardRegistry().ItemAt(i).WizardClass == e.Class) at = i;
    ASSERT_GT(at, previous) << e.Text << ": registered after the one before it";
    previous = at;
    const TfrxWizardItem& item = WizardRegistry().ItemAt(at);
    EXPECT_FALSE(item.OnToolBar);
    ASSERT_NE(item.Bitmap, nullptr);
    TBitmap authored;
    authored.LoadFromResourceName(e.Bitmap);
    EXPECT_EQ(item.Bitmap->Width(), authored.Width());
    // One row of pixels, at four bytes each, stands for the whole picture. The widths are compared
    // first because the length of this comparison comes from the authored bitmap.
    EXPECT_EQ(std::memcmp(item.Bitmap->ScanLine(16), authored.ScanLine(16), 4 * authored.Width()), 0) << e.Bitmap;
    // Created through its class reference without an owner, so the pointer has to free it.
    std::unique_ptr<TObject> w(e.Class->Create(nullptr));
    EXPECT_EQ(static_cast<TfrxCustomWizard*>(w.get())->Description(), e.Text);
  }
}

// ---------------------------------------------------------------- empty reports

TEST_F(WizardTest, EmptyWizardsLeaveOneBlankPageOfTheirKind) {
  struct Case {
    bool DotMatrix;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    Report.SetFileName("old.fr3");
    // The flag starts as the opposite of what is expected, so the check further down passes only
    // if the wizard really set it. The file name is put back for the same reason, as the first
    // pass cleared it.
    Report.SetDotMatrixReport(!c.DotMatrix);
    TfrxStdEmptyWizard standard(Designer.get());
    TfrxDMPEmptyWizard dmp(Designer.get());
    // Both wizards are constructed, but the conditional executes just the one for this case.
    EXPECT_TRUE(c.DotMatrix ? dmp.Execute() : standard.Execute());
    ASSERT_EQ(Report.ObjectCount(), 1);
    TfrxReportPage* page = FirstPage();
    EXPECT_EQ(page->Name(), "Page1");
    EXPECT_EQ(page->ObjectCount(), 0) << "the old band is gone";
    EXPECT_EQ(dynamic_cast<TfrxDMPPage*>(page) != nullptr, c.DotMatrix);
    EXPECT_EQ(Report.DotMatrixReport(), c.DotMatrix);
    EXPECT_EQ(Report.FileName(), "");
    // Only the standard page has its margin pinned, to 10. For dot-matrix the expected value is
    // the page's own margin.
    EXPECT_NEAR(page->LeftMargin(), c.DotMatrix ? page->LeftMargin() : 10, 1e-9);
    EXPECT_GT(page->PaperWidth(), 0);
  }
}

TEST_F(WizardTest, TheNewItemDialogRunsTheEmptyWizardAndMarksTheDesignerModified) {
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxNewItemForm*>(f);
    // The entry is found by the wizard's description, so this text must match the one in the
    // registration test.
    d->ItemsLB->SetItemIndex(d->ItemsLB->Items()->IndexOf("点矩阵报表"));
    d->OkB->Click();
  });
  EXPECT_TRUE(RunNewItemDialog(Designer.get()));
  EXPECT_TRUE(Report.DotMatrixReport());
  EXPECT_NE(dynamic_cast<TfrxDMPPage*>(Report.Objects(0)), nullptr);
  EXPECT_TRUE(Designer->Modified());
}

// Each wizard's picture shows without its background colour, clear of its caption: read from
// the dialog's list as the user sees it.
TEST_F(WizardTest, TheNewItemDialogDrawsEachPictureWithoutItsBackgroundBesideItsCaption) {
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxNewItemForm*>(f);
    // Pending paint messages have to be handled before the grab, or the picture could show a list
    // that is not drawn yet.
    Application->ProcessMessages();
    QImage shot = guitest::WidgetOf(d)->grab().toImage();
    QDir().mkpath("screens");
    shot.save("screens/new_item_dialog.png");
    QImage list = guitest::WidgetOf(d->ItemsLB)->grab().toImage();
    // The background colour is read near the bottom right corner, so the entries must not reach
    // down there. The mask drops the alpha byte, which would otherwise disturb the comparisons.
    const QRgb back = list.pixel(list.width() - 3, list.height() - 3) & 0xFFFFFF;
    ASSERT_EQ(d->ItemsLB->Items()->Count(), WizardRegistry().Count());
    // Item rectangles count from the client area while the grabbed picture includes the frame.
    // Half the difference is the frame on one side: a width of 200 with a client width of 196
    // gives 2.
    const int inset = (list.width() - d->ItemsLB->ClientWidth()) / 2;
    for (int i = 0; i < d->ItemsLB->Items()->Count(); ++i) {
      TRect r = d->ItemsLB->ItemRect(i);
      // Both start at -1, so an entry without a picture or without a caption fails the checks
      // below instead of passing by accident.
      int pictureRight = -1, textLeft = -1;
      for (int x = r.Left; x < r.Right; ++x)
        for (int y = r.Top; y < r.Bottom; ++y) {
          QRgb c = list.pixel(x + inset, y + inset) & 0xFFFFFF;
          EXPECT_NE(c, 0xFF00FFu) << "item " << i << " at " << x << ", " << y;
          if (c == back) continue;
          // The first 36 columns count as picture and the rest as caption. As x only grows, the
          // first hit past column 36 is the caption's left edge. A caption starting too early is
          // taken for picture: it pushes pictureRight to about 35, the text then seems to start at
          // 36, and the gap check fails because 36 is not above 38.
          if (x < r.Left + 36) pictureRight = std::max(pictureRight, x);
          else if (textLeft < 0) textLeft = x;
        }
      EXPECT_GE(pictureRight, r.Left + 8 + 10) << "item " << i << ": its picture shows";
      if (i == 0) {  // the standard wizard's page shows its lines
        int lines = 0;
        // Counts clearly blue pixels in a 24 by 24 square that starts 8 from the left and 3 from
        // the top of the entry.
        for (int x = r.Left + 8; x < r.Left + 32; ++x)
          for (int y = r.Top + 3; y < r.Top + 27; ++y) {
            QRgb c = list.pixel(x + inset, y + inset);
            lines += qBlue(c) > 100 && qRed(c) < 60 && qGreen(c) < 60;
          }
        EXPECT_GE(lines, 20) << "the lines of the standard wizard's page";
      }
      EXPECT_GT(textLeft, pictureRight + 3) << "item " << i << ": the caption starts after the picture";
    }
    d->CancelB->Click();
  });
  RunNewItemDialog(Designer.get());
  // The expectations above live in the callback, so this makes sure the dialog opened and they
  // were really evaluated.
  EXPECT_TRUE(step.Done());
}

TEST_F(WizardTest, AModifiedReportIsOfferedForSavingAndCancelRunsNothing) {
  struct Case {
    int Answer;
    bool Runs;
  };
  // Yes cannot save through a designer that is not the designer window: nothing runs.
  const Case cases[] = {{IDCANCEL, false}, {IDYES, false}, {IDNO, true}};
  for (const Case& c : cases) {
    for (bool window : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Answer << (window ? " window" : " empty"));
      // The report needs a band at the start of each round, because its disappearance is the sign
      // that the empty wizard ran. The round answered with No removes it. The page owns the new
      // band.
      if (Report.ObjectCount() == 0 || FirstPage()->ObjectCount() == 0) new TfrxMasterData(FirstPage());
      Designer->FlagModified(true);
      std::vector<String> asked;
      // Stands in for the message box: it records each question and returns the case's answer at
      // once, so nothing waits for a user.
      SetMessageBoxHook([&](const String& Text, const String&, int) {
        asked.push_back(Text);
        return c.Answer;
      });
      // The hook refers to locals of this round. Declared after them, this guard is destroyed
      // before them and takes the hook away while they still exist.
      TScopeExit unhook([] { SetMessageBoxHook(nullptr); });
      TfrxStdEmptyWizard empty(Designer.get());
      TfrxStdWizard standard(Designer.get());
      // Cancels the wizard window if it opens. The empty wizard has no window, so in that half the
      // step stays unused.
      TModalStep step([](TCustomForm* f) { f->SetModalResult(mrCancel); });
      const bool ran = window ? standard.Execute() : empty.Execute();
      EXPECT_EQ(asked, std::vector<String>{"保存修改至 old.fr3?"});
      // With a window the result of Execute is false in every case, since the step cancels it.
      // Whether the step was reached is what shows that the wizard got past the question.
      EXPECT_EQ(window ? step.Done() : ran, c.Runs);
      if (!window) { EXPECT_EQ(FirstPage()->ObjectCount() == 0, c.Runs) << "the band is gone only when it ran"; }
      if (window) { EXPECT_EQ(FirstPage()->ObjectCount(), 1) << "a cancelled window changes nothing"; }
      // An empty wizard that ran has cleared the name, and the next round expects the question to
      // quote it again.
      Report.SetFileName("old.fr3");
    }
  }
}

// ---------------------------------------------------------------- the wizard window

TEST_F(WizardTest, NextAndBackWalkTheVisibleSteps) {
  for (bool dmp : {false, true}) {
    std::vector<String> walked;
    // Both start as the opposite of the expected values, so a callback that never ran is noticed.
    bool backAtStart = true, nextAtEnd = true;
    TfrxStdWizard standard(Designer.get());
    TfrxDotMatrixWizard dotMatrix(Designer.get());
    Run(dmp ? static_cast<TfrxCustomWizard&>(dotMatrix) : standard, [&](TfrxStdWizardForm* w) {
      backAtStart = w->BackB->Enabled();
      walked.push_back(w->Pages->ActivePage()->Name());
      // Next is disabled on the last visible step, which ends the walk. For dot-matrix that is
      // LayoutTab, as its style step is hidden.
      while (w->NextB->Enabled()) {
        w->NextB->Click();
        walked.push_back(w->Pages->ActivePage()->Name());
      }
      nextAtEnd = w->NextB->Enabled();
      EXPECT_TRUE(w->BackB->Enabled());
      w->BackB->Click();
      EXPECT_TRUE(w->NextB->Enabled());
      w->ModalResult() == mrNone ? w->SetModalResult(mrCancel) : void();
    });
    std::vector<String> expected = {"DataTab", "FieldsTab", "GroupsTab", "LayoutTab"};
    if (!dmp) expected.push_back("StyleTab");
    EXPECT_EQ(walked, expected) << dmp;
    EXPECT_FALSE(backAtStart);
    EXPECT_FALSE(nextAtEnd);
  }
}

TEST_F(WizardTest, FieldsMoveBetweenTheListsAndGroupsFollowTheSelection) {
  // A data set inside the report would go with the report's pages on Finish: not offered.
  auto* inner = new TfrxUserDataSet(Page);
  inner->SetName("InnerDS");
  inner->SetUserName("Inner");
  TfrxStdWizard wizard(Designer.get());
  Run(wizard, [&](TfrxStdWizardForm* w) {
    EXPECT_EQ(Entries(w->DatasetsCB->Items()), (std::vector<String>{"Customers", "Suppliers"}));
    EXPECT_EQ(w->ChosenDataSet(), Wide);
    ChooseDataSet(w, "Suppliers");
    EXPECT_EQ(Entries(w->FieldsLB->Items()), (std::vector<String>{"Id", "Town"}));
    EXPECT_EQ(w->FieldsLB->ItemIndex(), 0);
    ChooseDataSet(w, "Customers");
    EXPECT_EQ(Entries(w->FieldsLB->Items()), (std::vector<String>{"Name", "Amount", "City", "Notes"}));

    // Two entries that are not neighbours move in one click and keep their order. Amount was at 1,
    // and after the move index 1 is City.
    Pick(w->FieldsLB, {"Amount", "Notes"});
    w->AddFieldB->Click();
    EXPECT_EQ(Entries(w->SelectedFieldsLB->Items()), (std::vector<String>{"Amount", "Notes"}));
    EXPECT_EQ(Entries(w->FieldsLB->Items()), (std::vector<String>{"Name", "City"}));
    EXPECT_EQ(w->FieldsLB->ItemIndex(), 1) << "where the first moved field was";
    Pick(w->FieldsLB, {"City"});
    w->AddFieldB->Click();
    EXPECT_EQ(w->FieldsLB->ItemIndex(), 0) << "one up when the last entry went";

    // City was added last, so the list reads Amount, Notes, City, and one step up puts it between
    // the two. Of the two clicks that follow, the first brings it to the top and the second
    // changes nothing.
    Pick(w->SelectedFieldsLB, {"City"});
    w->FieldUpB->Click();
    EXPECT_EQ(Entries(w->SelectedFieldsLB->Items()), (std::vector<String>{"Amount", "City", "Notes"}));
    EXPECT_EQ(w->SelectedFieldsLB->ItemIndex(), 1);
    w->FieldUpB->Click();
    w->FieldUpB->Click();
    EXPECT_EQ(Entries(w->SelectedFieldsLB->Items()), (std::vector<String>{"City", "Amount", "Notes"}));

    w->Pages->SetActivePage(w->GroupsTab);
    w->GroupsTabShow(nullptr);
    EXPECT_EQ(Entries(w->AvailableFieldsLB->Items()), (std::vector<String>{"City", "Amount", "Notes"}));
    // Adding takes the field out of the available list, so indexes shift. From City, Amount, Notes
    // entry 1 is Amount; City, Notes remain, and entry 0 is then City.
    w->AvailableFieldsLB->SetItemIndex(1);
    w->AddGroupB->Click();
    w->AvailableFieldsLB->SetItemIndex(0);
    w->AddGroupB->Click();
    EXPECT_EQ(Entries(w->GroupsLB->Items()), (std::vector<String>{"Amount", "City"}));
    w->GroupsLB->SetItemIndex(1);
    w->GroupUpB->Click();
    EXPECT_EQ(Entries(w->GroupsLB->Items()), (std::vector<String>{"City", "Amount"}));
    EXPECT_EQ(w->GroupsLB->ItemIndex(), 0);
    // Moving City up made it the current group, so this removes City. It returns at the end of the
    // available list, after Notes, and not at its old place.
    w->RemoveGroupB->Click();
    EXPECT_EQ(Entries(w->AvailableFieldsLB->Items()), (std::vector<String>{"Notes", "City"}));

    // A change of the selected fields starts the groups afresh.
    Pick(w->SelectedFieldsLB, {"Notes"});
    w->RemoveFieldB->Click();
    EXPECT_EQ(Entries(w->AvailableFieldsLB->Items()), (std::vector<String>{"City", "Amount"}));
    EXPECT_EQ(w->GroupsLB->Items()->Count(), 0);
    // The result is in the order of the data set, not City and Amount followed by the rest: adding
    // all discards the order chosen before.
    w->AddAllFieldsB->Click();
    EXPECT_EQ(Entries(w->SelectedFieldsLB->Items()), (std::vector<String>{"Name", "Amount", "City", "Notes"}));
    EXPECT_EQ(w->FieldsLB->Items()->Count(), 0);
    w->RemoveAllFieldsB->Click();
    EXPECT_EQ(w->SelectedFieldsLB->Items()->Count(), 0);
    EXPECT_EQ(w->FieldsLB->Items()->Count(), 4);
    w->SetModalResult(mrCancel);
  });
}

TEST_F(WizardTest, CancellingLeavesTheReportAsItWas) {
  TfrxStdWizard wizard(Designer.get());
  TStringStream before;
  // The saved text serves as a snapshot of the whole report, so any change a cancelled wizard left
  // behind shows up as a difference.
  Report.SaveToStream(&before);
  EXPECT_FALSE(Run(wizard, [&](TfrxStdWizardForm* w) {
    w->AddAllFieldsB->Click();
    w->Pages->SetActivePage(w->StyleTab);
    w->SetModalResult(mrCancel);
  }));
  TStringStream after;
  Report.SaveToStream(&after);
  EXPECT_EQ(after.DataString(), before.DataString());
  EXPECT_EQ(Report.FileName(), "old.fr3");
  EXPECT_EQ(Page->ObjectCount(), 1) << "the band is still there";
}

// What one run of the wizard is to build, table by table.
struct GenerationCase {
  const char* Name;
  bool DotMatrix;
  std::vector<const char*> Fields;
  std::vector<const char*> Groups;
  bool Columnar;
  bool FitWidth;
  double PageHeaderMM;  // 0: no page header
  std::vector<String> HeaderTexts;
  std::vector<String> DataFields;
  double MasterMM;
};

TEST_F(WizardTest, FinishBuildsTheBandsAndTextObjects) {
  // A grouped field moves to its group header, so Name is missing from the captions and the data
  // in the second case. Unfitted, the wide field takes a second row, which doubles the page header
  // from 6 to 12 mm and the master band from 5 to 10. The columnar layout has no page header and
  // puts the captions in the master band.
  const GenerationCase cases[] = {
      {"no fields", false, {}, {}, false, true, 6, {}, {}, 5},
      {"one field grouped", false, {"Name", "Amount"}, {"Name"}, false, true, 6, {"Amount"}, {"Amount"}, 5},
      {"columnar", false, {"Name", "Amount"}, {}, true, true, 0, {}, {"Name", "Amount"}, 15},
      {"dot-matrix", true, {"Name", "Amount"}, {}, false, true, 6, {"Name", "Amount"}, {"Name", "Amount"}, 5},
      {"wide field, fitted", false, {"Notes"}, {}, false, true, 6, {"Notes"}, {"Notes"}, 5},
      {"wide field, not fitted", false, {"Notes"}, {}, false, false, 12, {"Notes"}, {"Notes"}, 10},
  };
  // All cases build into the same report, so the counts of one title, one data set and so on also
  // prove that nothing of the previous case remains.
  for (const GenerationCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Report.SetFileName("old.fr3");
    TfrxStdWizard standard(Designer.get());
    TfrxDotMatrixWizard dotMatrix(Designer.get());
    bool styleTabShown = true;
    const bool finished =
        Run(c.DotMatrix ? static_cast<TfrxCustomWizard&>(dotMatrix) : standard, [&](TfrxStdWizardForm* w) {
          styleTabShown = w->StyleTab->TabVisible();
          w->DatasetsCB->SetItemIndex(w->DatasetsCB->Items()->IndexOfObject(Wide));
          w->DatasetsCBClick(nullptr);
          for (const char* f : c.Fields) {
            Pick(w->FieldsLB, {f});
            w->AddFieldB->Click();
          }
          // Two steps lead from DataTab past FieldsTab to GroupsTab. The field lists were already
          // filled and used while DataTab was showing.
          w->NextB->Click();
          w->NextB->Click();
          for (const char* g : c.Groups) {
            w->AvailableFieldsLB->SetItemIndex(w->AvailableFieldsLB->Items()->IndexOf(g));
            w->AddGroupB->Click();
          }
          w->NextB->Click();
          // Only departures from the defaults are clicked, so the table relies on a window that
          // opens with the tabular layout and fitted width.
          if (c.Columnar) w->ColumnarRB->SetChecked(true);
          if (!c.FitWidth) w->FitWidthCB->SetChecked(false);
          w->FinishB->Click();
        });
    ASSERT_TRUE(finished);
    EXPECT_EQ(styleTabShown, !c.DotMatrix);
    EXPECT_EQ(Report.DotMatrixReport(), c.DotMatrix);
    EXPECT_EQ(Report.FileName(), "");
    ASSERT_EQ(Report.DataSets()->Count(), 1);
    EXPECT_EQ(Report.DataSets()->Items(0)->DataSet(), Wide);

    // Every text object is of the mode's class and has a name of its own.
    std::set<String> names;
    for (TfrxComponent* o : Report.AllObjects())
      if (auto* m = dynamic_cast<TfrxCustomMemoView*>(o)) {
        EXPECT_EQ(dynamic_cast<TfrxDMPMemoView*>(m) != nullptr, c.DotMatrix) << m->Name();
        // insert reports false for a name already in the set, which catches duplicates across all
        // bands.
        EXPECT_TRUE(names.insert(m->Name()).second) << m->Name();
      }

    auto titles = Bands<TfrxReportTitle>();
    ASSERT_EQ(titles.size(), 1u);
    // Dot-matrix bands keep to whole character rows, so only standard heights are exact.
    const double tolerance = c.DotMatrix ? 2 * kMM : 1e-6;
    EXPECT_NEAR(titles[0]->Height(), 7 * kMM, tolerance);
    ASSERT_EQ(Memos(titles[0]).size(), 1u);
    EXPECT_EQ(Memos(titles[0])[0]->Text(), "Report");

    auto headers = Bands<TfrxPageHeader>();
    ASSERT_EQ(headers.size(), c.PageHeaderMM > 0 ? 1u : 0u);
    if (c.PageHeaderMM > 0) {
      EXPECT_NEAR(headers[0]->Height(), c.PageHeaderMM * kMM, tolerance);
      std::vector<String> texts;
      int lines = 0;
      for (TfrxCustomMemoView* m : Memos(headers[0])) {
        // The line under the captions is a text object too, so it is told apart by its style and
        // kept out of the compared captions.
        if (m->Style() == "Header line") {
          ++lines;
          EXPECT_NEAR(m->Width(), PageWidth(), 1e-6);
          EXPECT_NEAR(m->Height(), headers[0]->Height(), 1e-6);
        } else {
          texts.push_back(m->Text());
        }
      }
      EXPECT_EQ(lines, c.DotMatrix ? 0 : 1);
      EXPECT_EQ(texts, c.HeaderTexts);
    }

    auto groups = Bands<TfrxGroupHeader>();
    ASSERT_EQ(groups.size(), c.Groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
      // The condition is made of the data set's user name and the quoted field, for example
      // Customers."Name".
      EXPECT_EQ(groups[i]->Condition(), String("Customers.\"") + c.Groups[i] + "\"");
      ASSERT_EQ(Memos(groups[i]).size(), 1u);
      EXPECT_EQ(Memos(groups[i])[0]->DataField(), c.Groups[i]);
      EXPECT_EQ(Memos(groups[i])[0]->DataSet(), Wide);
    }
    EXPECT_EQ(Bands<TfrxGroupFooter>().size(), c.Groups.size());

    auto masters = Bands<TfrxMasterData>();
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0]->DataSet(), Wide);
    EXPECT_NEAR(masters[0]->Height(), c.MasterMM * kMM, tolerance);
    std::vector<String> bound, labels;
    for (TfrxCustomMemoView* m : Memos(masters[0])) {
      // A text object without a data field is a caption. These occur in the master band only in
      // the columnar layout, where they must match the fields in order.
      if (m->DataField().empty()) {
        labels.push_back(m->Text());
        continue;
      }
      bound.push_back(m->DataField());
      EXPECT_EQ(m->DataSet(), Wide);
      // One pixel is allowed for rounding. Without fitting, adding 1e6 lifts the limit, as the
      // wide field may then pass the edge.
      if (!c.Columnar) { EXPECT_LE(m->Left() + m->Width(), PageWidth() + 1 + (c.FitWidth ? 0 : 1e6)); }
      if (!c.FitWidth) { EXPECT_NEAR(m->Top(), 5 * kMM, 1e-6) << "the first row stays empty"; }
    }
    EXPECT_EQ(bound, c.DataFields);
    EXPECT_EQ(labels, c.Columnar ? c.DataFields : std::vector<String>{});

    auto footers = Bands<TfrxPageFooter>();
    ASSERT_EQ(footers.size(), 1u);
    std::vector<String> footerTexts;
    for (TfrxCustomMemoView* m : Memos(footers[0])) footerTexts.push_back(m->Text());
    EXPECT_EQ(footerTexts, (std::vector<String>{"", "[Date] [Time]", "Page [Page#]"}));
    EXPECT_EQ(Report.Styles()->Count(), c.DotMatrix ? 0 : 6);
  }
}

TEST_F(WizardTest, TheChosenStyleIsCopiedIntoTheReportAndApplied) {
  TfrxStdWizard wizard(Designer.get());
  ASSERT_TRUE(Run(wizard, [&](TfrxStdWizardForm* w) {
    EXPECT_EQ(Entries(w->StyleLB->Items()),
              (std::vector<String>{"Vizerav Report", "Standard", "Soft gray", "Corporate"}));
    Pick(w->FieldsLB, {"Name"});
    w->AddFieldB->Click();
    // Entry 3 is Corporate. No data set is chosen here because Customers, the first in the list,
    // is current when the window opens.
    w->StyleLB->SetItemIndex(3);
    w->StyleLBClick(nullptr);
    w->FinishB->Click();
  }));
  EXPECT_EQ(Report.Styles()->Name(), "Corporate");
  ASSERT_EQ(Report.Styles()->Count(), 6);
  TfrxCustomMemoView* title = Memos(Bands<TfrxReportTitle>()[0])[0];
  EXPECT_EQ(title->Style(), "Title");
  // Black ground under white bold text: 16777215 is 0xFFFFFF. The object has to carry these values
  // itself, not just the style's name.
  EXPECT_EQ(title->Color(), 0);
  EXPECT_EQ(title->Font()->Color(), 16777215);
  EXPECT_TRUE(title->Font()->Style().Contains(fsBold));
  TfrxCustomMemoView* group = nullptr;
  // The page header also holds an object styled "Header line", so the style must match exactly and
  // not by its beginning.
  for (TfrxCustomMemoView* m : Memos(Bands<TfrxPageHeader>()[0]))
    if (m->Style() == "Header") group = m;
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Color(), 0);
  TfrxCustomMemoView* data = Memos(Bands<TfrxMasterData>()[0])[0];
  EXPECT_EQ(data->Style(), "Data");
  EXPECT_EQ(data->Color(), clNone);
}

TEST_F(WizardTest, TheBuiltInStyleSheetHoldsFourCollectionsOfSixStyles) {
  TfrxStyleSheet sheet;
  FillWizardStyleSheet(&sheet);
  ASSERT_EQ(sheet.StylesCount(), 4);
  const char* names[] = {"Title", "Header", "Group header", "Data", "Group footer", "Header line"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(sheet.ItemAt(i)->Count(), 6);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(sheet.ItemAt(i)->ItemAt(k)->Name(), names[k]);
  }
  struct Probe {
    const char* Sheet;
    const char* Style;
    // The bytes run blue, green, red: 8388608 is 0x800000, navy, and 52479 is 0x00CCFF, the gold
    // that the paint test below looks for as 0xFFCC00.
    TColor Color;
    // 0 means the style keeps the size of 10 points, which is checked instead. A negative height
    // is the character height in pixels, so -16 is 12 points at 96 dpi.
    int Height;
    bool Bold;
    TfrxFrameTypes Frame;
    double FrameWidth;
  };
  const Probe probes[] = {
      {"Vizerav Report", "Title", 8388608, -16, true, {}, 1},
      {"Standard", "Group header", clNone, 0, false, {ftBottom}, 1},
      {"Standard", "Group footer", clNone, 0, false, {ftTop}, 1},
      {"Soft gray", "Data", clNone, 0, false, {}, 1},
      {"Corporate", "Group header", 52479, 0, true, {}, 1},
      {"Vizerav Report", "Header line", clNone, 0, false, {ftBottom}, 2},
  };
  for (const Probe& p : probes) {
    TfrxStyleItem* item = sheet.FindByName(p.Sheet)->FindByName(p.Style);
    ASSERT_NE(item, nullptr) << p.Sheet << p.Style;
    EXPECT_EQ(item->Color(), p.Color) << p.Sheet << p.Style;
    if (p.Height) { EXPECT_EQ(item->Font()->Height(), p.Height); }
    else EXPECT_EQ(item->Font()->Size(), 10);
    EXPECT_EQ(item->Font()->Name(), "Arial");
    EXPECT_EQ(item->Font()->Style().Contains(fsBold), p.Bold) << p.Sheet << p.Style;
    EXPECT_EQ(item->Frame()->Typ(), p.Frame) << p.Sheet << p.Style;
    EXPECT_DOUBLE_EQ(item->Frame()->Width(), p.FrameWidth);
  }
}

TEST_F(WizardTest, AGeneratedReportSavesAndReloadsEqual) {
  TfrxStdWizard wizard(Designer.get());
  ASSERT_TRUE(Run(wizard, [&](TfrxStdWizardForm* w) {
    w->DatasetsCB->SetItemIndex(w->DatasetsCB->Items()->IndexOfObject(Wide));
    w->DatasetsCBClick(nullptr);
    w->AddAllFieldsB->Click();
    // The available list follows the selected fields as soon as they change, so it can be used
    // without visiting GroupsTab. Entry 2 is City, which the last check looks for.
    w->AvailableFieldsLB->SetItemIndex(2);
    w->AddGroupB->Click();
    w->FinishB->Click();
  }));
  TStringStream saved;
  Report.SaveToStream(&saved);
  TfrxReport copy(nullptr);
  // The stream stands at its end after saving and has to be rewound, or the load would find
  // nothing to read.
  saved.SetPosition(0);
  copy.LoadFromStream(&saved);
  TStringStream again;
  copy.SaveToStream(&again);
  // The page's own line is left out: the printer's measured paper comes back as the paper
  // size's nominal one.
  auto withoutPageLine = [](String Text) {
    const size_t at = Text.find("<TfrxReportPage ");
    // Removes the text from the tag up to the line break, which stays, so all other lines still
    // line up. Text without the tag is returned unchanged.
    if (at != String::npos) Text.erase(at, Text.find('\n', at) - at);
    return Text;
  };
  EXPECT_EQ(withoutPageLine(again.DataString()), withoutPageLine(saved.DataString()));
  // The quotes around the field name must be stored as entities, since the condition is itself
  // inside a quoted attribute.
  EXPECT_NE(saved.DataString().find("Customers.&#34;City&#34;"), String::npos) << saved.DataString().substr(0, 400);
}

TEST_F(WizardTest, ThePreviewsFollowTheChosenLayoutAndStyle) {
  TfrxStdWizard wizard(Designer.get());
  Run(wizard, [&](TfrxStdWizardForm* w) {
    auto texts = [](TfrxReport* R) {
      std::vector<String> t;
      for (TfrxComponent* o : R->AllObjects())
        if (auto* m = dynamic_cast<TfrxCustomMemoView*>(o)) t.push_back(m->Text());
      return t;
    };
    auto tabular = texts(w->LayoutSample());
    EXPECT_EQ(tabular[0], "Report");
    EXPECT_EQ(tabular[1], "Company");
    EXPECT_EQ(tabular.size(), 3u + 12u);
    w->ColumnarRB->SetChecked(true);
    // The handler is called directly so that the preview is rebuilt for the new layout before it
    // is read. The text count then goes from 15 to 17.
    w->TabularRBClick(nullptr);
    EXPECT_EQ(texts(w->LayoutSample()).size(), 1u + 2u * 8u);
    w->StyleLB->SetItemIndex(2);
    w->StyleLBClick(nullptr);
    EXPECT_EQ(w->StyleSample()->Styles()->Name(), "Soft gray");
    EXPECT_EQ(texts(w->StyleSample()).back(), "Count: 3");
    w->SetModalResult(mrCancel);
  });
}

TEST_F(WizardTest, TheStylePreviewPaintsTheChosenCollection) {
  TfrxStdWizard wizard(Designer.get());
  // Pixels of each colour ($BBGGRR) in the preview's scroll box.
  auto count = [](TfrxStdWizardForm* w, unsigned Rgb, const char* Shot) {
    Application->ProcessMessages();
    QImage img = guitest::WidgetOf(w->StyleSB)->grab().toImage();
    QDir().mkpath("screens");
    img.save(QString("screens/") + Shot);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == Rgb;
    return n;
  };
  const unsigned navy = 0x000080, gold = 0xFFCC00;  // the first collection's title, the last's group header
  int navyFirst = 0, goldFirst = 0, navyLast = 0, goldLast = 0;
  Run(wizard, [&](TfrxStdWizardForm* w) {
    // The style page has to be the active one, since the preview is grabbed from the screen widget
    // and must be laid out and painted.
    w->Pages->SetActivePage(w->StyleTab);
    navyFirst = count(w, navy, "wizard_style_first.png");
    goldFirst = count(w, gold, "wizard_style_first_gold.png");
    w->StyleLB->SetItemIndex(3);
    w->StyleLBClick(nullptr);
    navyLast = count(w, navy, "wizard_style_corporate.png");
    goldLast = count(w, gold, "wizard_style_corporate_gold.png");
    w->SetModalResult(mrCancel);
  });
  // Each colour is checked in both states. Navy has to vanish and gold has to appear, which shows
  // that the preview was repainted and not merely drawn once. The threshold of 1000 pixels asks
  // for a filled area and not a stray line.
  EXPECT_GT(navyFirst, 100 * 10) << "the title's background";
  EXPECT_EQ(goldFirst, 0);
  EXPECT_EQ(navyLast, 0);
  EXPECT_GT(goldLast, 100 * 10) << "the group header's background";
}

}  // namespace
