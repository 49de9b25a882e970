// The designer's undo buffer and clipboard: whole-report snapshots taken on every change and
// read back by undo and redo, and report objects copied to the system clipboard as text and
// pasted onto the edited page.
#include "ReportTestUtil.h"
#include "core/Exceptions.h"
#include "core/Streams.h"
#include "gui/Application.h"
#include "gui/Clipbrd.h"
#include "gui/Forms.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDMPClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/serialize/frxXML.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A designer that, like the designer window, takes a snapshot and forgets the redo list on
// every change.
class TUndoDesigner : public TfrxCustomDesigner {
public:
  explicit TUndoDesigner(TfrxReport* R) : TfrxCustomDesigner(nullptr, R) {}
  TfrxUndoBuffer Undo;
  int Changes = 0;
  void FlagModified(bool Value) override {
    TfrxCustomDesigner::FlagModified(Value);
    if (!Value) return;
    ++Changes;
    Undo.AddUndo(Report());
    Undo.ClearRedo();
  }
  void CurrentCodeLines(TStrings*) override {}
  bool AskExpression(String&) override { return false; }
  void DropSelection() override { SelectedObjects().clear(); }
  void RebuildPageTabs(int) override {}
  void RefreshFromReport() override {}
  void RefreshDataTree() override {}
  void RepaintPage() override {}
};

int Count(const String& Text, const String& What) {
  int n = 0;
  for (std::size_t at = Text.find(What); at != String::npos; at = Text.find(What, at + 1)) ++n;
  return n;
}

// A page with a master band (Top 100, Height 40) holding two memos, and a memo on the page.
class UndoClipboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    Clipboard()->Clear();
    Page = new TfrxReportPage(&Report);
    Page->SetName("Page1");
    Band = new TfrxMasterData(Page);
    Band->SetName("MasterData1");
    Band->SetTop(100);
    Band->SetHeight(40);
    MemoA = AddMemo(Band, "MemoA", 10, 0, "A");
    MemoB = AddMemo(Band, "MemoB", 200, 20, "B");
    Loose = AddMemo(Page, "Loose", 50, 300, "L");
    Designer = std::make_unique<TUndoDesigner>(&Report);
    Designer->ChangePage(Page);
    Clip = std::make_unique<TfrxClipboard>(Designer.get());
  }
  void TearDown() override {
    Clip.reset();
    Clipboard()->Clear();
  }
  TfrxMemoView* AddMemo(TfrxComponent* Parent, const String& Name, double Left, double Top, const String& Text) {
    auto* m = new TfrxMemoView(Parent);
    m->SetName(Name);
    m->SetLeft(Left);
    m->SetTop(Top);
    m->SetWidth(80);
    m->SetHeight(18);
    m->SetText(Text);
    return m;
  }
  void Select(std::vector<TfrxComponent*> Objects) {
    Designer->SelectedObjects().assign(Objects.begin(), Objects.end());
  }
  // The class and name of each pasted object, with its parent's name.
  std::vector<String> Pasted() const {
    std::vector<String> out;
    for (TObject* o : Designer->Objects()) {
      auto* c = static_cast<TfrxComponent*>(o);
      out.push_back(c->ClassName() + ":" + c->Name() + "@" + c->Parent()->Name());
    }
    return out;
  }

  TfrxReport Report{nullptr};
  TfrxReportPage* Page = nullptr;
  TfrxMasterData* Band = nullptr;
  TfrxMemoView *MemoA = nullptr, *MemoB = nullptr, *Loose = nullptr;
  std::unique_ptr<TUndoDesigner> Designer;
  std::unique_ptr<TfrxClipboard> Clip;
};

// ---------------------------------------------------------------- undo buffer

TEST_F(UndoClipboardTest, UndoAndRedoReadBackTheSnapshotsAroundAChange) {
  TfrxUndoBuffer& undo = Designer->Undo;
  undo.AddUndo(&Report);  // as the designer opens
  String before = SaveText(Report);

  // One snapshot: nothing to undo, the report stays.
  undo.Undo(&Report);
  EXPECT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(SaveText(Report), before);

  Loose->SetLeft(123);
  Designer->FlagModified(true);
  String moved = SaveText(Report);
  ASSERT_NE(moved, before);
  ASSERT_EQ(undo.UndoCount(), 2);

  // The undo command: the current state to redo, then back one snapshot.
  undo.AddRedo(&Report);
  undo.Undo(&Report);
  EXPECT_EQ(SaveText(Report), before);
  EXPECT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(undo.RedoCount(), 1);

  // The redo command: forward again, and the restored state becomes the last snapshot.
  undo.Redo(&Report);
  undo.AddUndo(&Report);
  EXPECT_EQ(SaveText(Report), moved);
  EXPECT_EQ(undo.RedoCount(), 0);
  EXPECT_EQ(undo.UndoCount(), 2);
  auto* m = static_cast<TfrxMemoView*>(Report.FindObject("Loose"));
  ASSERT_NE(m, nullptr);
  EXPECT_DOUBLE_EQ(m->Left(), 123);

  // A change after an undo forgets what could be redone.
  undo.AddRedo(&Report);
  undo.Undo(&Report);
  ASSERT_EQ(undo.RedoCount(), 1);
  Designer->FlagModified(true);
  EXPECT_EQ(undo.RedoCount(), 0);
  EXPECT_GT(undo.Size(), 0);
  undo.ClearUndo();
  EXPECT_EQ(undo.UndoCount(), 0);
  EXPECT_EQ(undo.Size(), 0);
}

// The designer's undo and redo commands move snapshots between the lists instead of writing
// the report out again: the states they return to are the same as written ones, step by step.
TEST_F(UndoClipboardTest, UndoAndRedoByMovingSnapshotsGiveTheWrittenStates) {
  TfrxUndoBuffer& undo = Designer->Undo;
  undo.AddUndo(&Report);
  std::vector<String> states{SaveText(Report)};
  for (int left : {40, 80, 120}) {
    Loose->SetLeft(left);
    Designer->FlagModified(true);
    states.push_back(SaveText(Report));
  }
  ASSERT_EQ(undo.UndoCount(), 4);
  // Back to the start: each undo shows the state before, and what it left can be redone.
  for (int i = 3; i > 0; --i) {
    undo.UndoToRedo(&Report);
    EXPECT_EQ(SaveText(Report), states[std::size_t(i - 1)]) << "undo to state " << i - 1;
    EXPECT_EQ(undo.UndoCount(), i);
    EXPECT_EQ(undo.RedoCount(), 4 - i);
  }
  undo.UndoToRedo(&Report);  // one snapshot left: nothing to undo
  EXPECT_EQ(SaveText(Report), states[0]);
  EXPECT_EQ(undo.RedoCount(), 3);
  // Forward again, and a further undo after a redo undoes that redo.
  undo.RedoToUndo(&Report);
  undo.RedoToUndo(&Report);
  EXPECT_EQ(SaveText(Report), states[2]);
  EXPECT_EQ(undo.UndoCount(), 3);
  EXPECT_EQ(undo.RedoCount(), 1);
  undo.UndoToRedo(&Report);
  EXPECT_EQ(SaveText(Report), states[1]);
  undo.RedoToUndo(&Report);
  undo.RedoToUndo(&Report);
  EXPECT_EQ(SaveText(Report), states[3]);
  EXPECT_EQ(undo.RedoCount(), 0);
  undo.RedoToUndo(&Report);  // nothing left to redo
  EXPECT_EQ(SaveText(Report), states[3]);
  EXPECT_EQ(undo.UndoCount(), 4);
  // Every snapshot is still the state it was written for: undoing from the end walks them all.
  for (int i = 3; i > 0; --i) {
    undo.UndoToRedo(&Report);
    EXPECT_EQ(SaveText(Report), states[std::size_t(i - 1)]) << "second walk, state " << i - 1;
  }
}

// Snapshots of a large report share what did not change: a hundred steps on one object hold
// one copy of the report and the pieces that changed, and every snapshot still reads back as the report was, also
// after a step that lengthens an element near the start and one that adds an element.
TEST_F(UndoClipboardTest, SnapshotsOfALargeReportShareWhatDidNotChange) {
  for (int i = 0; i < 400; ++i) AddMemo(Band, "Row" + IntToStr(i), 10 + i % 7, 0, "Row text " + IntToStr(i));
  TfrxUndoBuffer& undo = Designer->Undo;
  undo.AddUndo(&Report);
  const String first = SaveText(Report);
  ASSERT_GT(first.size(), 40000u);
  std::vector<String> states{first};
  auto step = [&](const std::function<void()>& Change) {
    Change();
    Designer->FlagModified(true);
    states.push_back(SaveText(Report));
  };
  for (int i = 0; i < 100; ++i) step([&] { Loose->SetLeft(i); });
  // One copy of the report and, for each step, the piece of a few kilobytes that changed;
  // written out whole they would be a hundred copies.
  EXPECT_LT(undo.Size(), Int64(first.size() + 100 * 6000));
  step([&] { MemoA->SetText(String(3000, 'x')); });
  step([&] { AddMemo(Page, "Added", 5, 5, "new"); });
  step([&] { Loose->SetLeft(777); });
  ASSERT_EQ(undo.UndoCount(), int(states.size()));
  for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(undo.UndoText(int(i)), states[i]) << "snapshot " << i;
  // The memo lengthened near the start leaves the later pieces shared: the last step (one
  // attribute) costs far less than a copy.
  const Int64 before = undo.Size();
  step([&] { Loose->SetLeft(778); });
  EXPECT_LT(undo.Size() - before, Int64(first.size() / 4));
  // Undo walks back through them all, each state as it was written.
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    undo.UndoToRedo(&Report);
    ASSERT_EQ(SaveText(Report), states[i - 1]) << "undo to state " << i - 1;
  }
}

// ---------------------------------------------------------------- copy

TEST_F(UndoClipboardTest, CopyWritesHeadingAndRelativeElementsInPageOrder) {
  struct TCase {
    const char* Label;
    std::vector<TfrxComponent*> Selection;
    std::vector<String> Elements;  // the start of each element, in order
  };
  const std::vector<TCase> cases = {
      {"one object", {MemoB}, {"<TfrxMemoView Name=\"MemoB\""}},
      {"band without selected children",
       {Band},
       {"<TfrxMasterData Name=\"MasterData1\"", "<TfrxMemoView Name=\"MemoA\"", "<TfrxMemoView Name=\"MemoB\""}},
      {"band and one child", {MemoB, Band}, {"<TfrxMasterData Name=\"MasterData1\"", "<TfrxMemoView Name=\"MemoB\""}},
      {"page order, not selection order",
       {Loose, MemoA},
       {"<TfrxMemoView Name=\"MemoA\"", "<TfrxMemoView Name=\"Loose\""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Select(c.Selection);
    Clip->Copy();
    String text = Clipboard()->AsText();
    ASSERT_EQ(text.compare(0, 17, "#FR3 clipboard#\n\r"), 0);
    String body = text.substr(17);
    EXPECT_EQ(Count(body, "<"), static_cast<int>(c.Elements.size()));
    std::size_t at = 0;
    for (const String& e : c.Elements) {
      ASSERT_EQ(body.compare(at, e.size(), e), 0) << body.substr(at);
      at = body.find("/>", at);
      ASSERT_NE(at, String::npos);
      at += 2;
    }
    EXPECT_EQ(at, body.size());
  }
  // The page's objects are as before: the temporary copies are gone.
  EXPECT_EQ(Page->AllObjects().size(), 4u);
}

TEST_F(UndoClipboardTest, CopiedPositionsAreRelativeToTheSelectionsCorner) {
  // MemoB sits at 200, 120 on the page, Loose at 50, 300: the corner is 50, 120.
  Select({Loose, MemoB});
  String body = Clip->CopyText().substr(17);
  struct TCase {
    const char* Name;
    double Left, Top;
  };
  for (const TCase& c : {TCase{"MemoB", 150, 0}, TCase{"Loose", 0, 180}}) {
    std::size_t at = body.find(String("Name=\"") + c.Name + "\"");
    ASSERT_NE(at, String::npos) << c.Name;
    TfrxXMLItem item;
    item.SetText(body.substr(at, body.find("/>", at) - at));
    EXPECT_DOUBLE_EQ(StrToFloat(item.AttrValue("Left")), c.Left) << c.Name;
    EXPECT_DOUBLE_EQ(StrToFloat(item.AttrValue("Top")), c.Top) << c.Name;
  }
}

// ---------------------------------------------------------------- paste

TEST_F(UndoClipboardTest, PastedBandBringsItsChildrenAndNamesAreKeptOrRenumbered) {
  Select({Band});
  Clip->Copy();
  // Into a fresh report whose names are free: the names are kept.
  TfrxReport other(nullptr);
  auto* page2 = new TfrxReportPage(&other);
  page2->SetName("Page1");
  TUndoDesigner d2(&other);
  d2.ChangePage(page2);
  {
    TfrxClipboard clip2(&d2);
    clip2.Paste();
  }
  std::vector<String> got;
  for (TObject* o : d2.Objects()) {
    auto* c = static_cast<TfrxComponent*>(o);
    got.push_back(c->ClassName() + ":" + c->Name() + "@" + c->Parent()->Name());
  }
  EXPECT_EQ(got, (std::vector<String>{"TfrxMasterData:MasterData1@Page1", "TfrxMemoView:MemoA@MasterData1",
                                       "TfrxMemoView:MemoB@MasterData1"}));
  // Only the band is selected; its children move with it.
  ASSERT_EQ(d2.SelectedObjects().size(), 1u);
  EXPECT_EQ(d2.SelectedObjects()[0], d2.Objects()[0]);
  auto* b = static_cast<TfrxComponent*>(d2.Objects()[2]);
  EXPECT_DOUBLE_EQ(b->Top(), 20);  // back relative to its band
  EXPECT_DOUBLE_EQ(b->Left(), 200);

  // Into the same report: every name is taken, so each gets the next free number.
  Clip->Paste();
  EXPECT_EQ(Pasted(), (std::vector<String>{"TfrxMasterData:MasterData2@Page1", "TfrxMemoView:Memo1@MasterData2",
                                           "TfrxMemoView:Memo2@MasterData2"}));
  EXPECT_EQ(Report.FindObject("MemoA"), MemoA);
}

// Clipboard text from elsewhere may end its lines with CR, LF or CR LF, and break a tag over
// lines. Each object lands in the band pasted last whose height holds its top (bands may
// overlap), or on the page when none does.
TEST_F(UndoClipboardTest, PastedLinesEndAnyWayAndObjectsGoToTheLastBandHoldingThem) {
  struct TCase {
    const char* Label;
    const char* HeadingEnd;
    const char* LineEnd;
    const char* LastEnd;
  };
  const TCase cases[] = {
      {"as copied", "\n\r", "", ""},
      {"CR LF", "\r\n", "\r\n", "\r\n"},
      {"LF", "\n", "\n", ""},
      {"CR", "\r", "\r", "\r"},
      {"mixed", "\n\r", "\r", "\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TfrxReport target(nullptr);
    auto* page = new TfrxReportPage(&target);
    page->SetName("Page1");
    TUndoDesigner d(&target);
    d.ChangePage(page);
    TfrxClipboard clip(&d);
    const String end = c.LineEnd;
    Clipboard()->SetAsText(String(TfrxClipboard::Heading()) + c.HeadingEnd +
                           "<TfrxMasterData Name=\"B1\" Top=\"0\" Height=\"100\"/>" + end +
                           "<TfrxMasterData Name=\"B2\" Top=\"50\" Height=\"100\"/>" + end +
                           "<TfrxMemoView Name=\"M1\" Top=\"60\"/>" + end +
                           "<TfrxMemoView Name=\"M2\"" + (end.empty() ? String("\n") : end) + " Top=\"20\"/>" +
                           end + "<TfrxMemoView Name=\"M3\" Top=\"500\"/>" + c.LastEnd);
    clip.Paste();
    std::vector<String> got;
    for (TObject* o : d.Objects()) {
      auto* obj = static_cast<TfrxComponent*>(o);
      got.push_back(obj->Name() + "@" + obj->Parent()->Name() + ":" + FloatToStr(obj->Top()));
    }
    EXPECT_EQ(got, (std::vector<String>{"B1@Page1:0", "B2@Page1:50", "M1@B2:10", "M2@B1:20", "M3@Page1:500"}));
  }
}

TEST_F(UndoClipboardTest, PasteDropsWhatDoesNotFitThePage) {
  auto* header = new TfrxPageHeader(Page);
  header->SetName("PageHeader1");
  header->SetHeight(30);
  header->SetGroupIndex(0);
  Loose->SetGroupIndex(3);
  Select({header, Loose});
  Clip->Copy();
  // A page header onto a page with one: dropped, the memo still arrives, out of its group.
  Clip->Paste();
  EXPECT_EQ(Pasted(), (std::vector<String>{"TfrxMemoView:Memo1@Page1"}));
  EXPECT_EQ(static_cast<TfrxComponent*>(Designer->Objects()[0])->GroupIndex(), 0);

  struct TCase {
    const char* Label;
    TfrxPage* Target;
    std::vector<TfrxComponent*> Selection;
    size_t Arrive;
  };
  auto* dialog = new TfrxDialogPage(&Report);
  dialog->SetName("Dialog1");
  auto* dmp = new TfrxDMPPage(&Report);
  dmp->SetName("DMP1");
  auto* dmpMemo = new TfrxDMPMemoView(dmp);
  dmpMemo->SetName("DMPMemo1");
  const std::vector<TCase> cases = {
      {"text object onto a dialog page", dialog, {Loose}, 0},
      {"dot-matrix text onto a report page", Page, {dmpMemo}, 0},
      {"text object onto a dot-matrix page", dmp, {Loose}, 0},
      {"band onto a dot-matrix page", dmp, {Band}, 1},  // its memos do not fit
      {"dot-matrix text onto a dot-matrix page", dmp, {dmpMemo}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Designer->ChangePage(c.Selection[0]->Page());
    Select(c.Selection);
    Clip->Copy();
    Designer->ChangePage(c.Target);
    Designer->Objects().clear();
    Clip->Paste();
    EXPECT_EQ(Designer->Objects().size(), c.Arrive);
    if (c.Arrive == 0) {
      ASSERT_EQ(Designer->SelectedObjects().size(), 1u);
      EXPECT_EQ(Designer->SelectedObjects()[0], c.Target);  // an empty paste selects the page
    }
  }
}

TEST_F(UndoClipboardTest, UnicodeTextSurvivesCopyAndPaste) {
  Loose->SetText("中文😀 “q” <&>");
  Select({Loose});
  Clip->Copy();
  Clip->Paste();
  ASSERT_EQ(Designer->Objects().size(), 1u);
  EXPECT_EQ(static_cast<TfrxMemoView*>(Designer->Objects()[0])->Text(), "中文😀 “q” <&>");
}

TEST_F(UndoClipboardTest, UnknownClassKeepsWhatCameBeforeAndOneUndoRemovesIt) {
  Designer->Undo.AddUndo(&Report);
  String before = SaveText(Report);
  Select({MemoA, Loose});
  String text = Clip->CopyText() + "<TfrxNoSuchView Name=\"X\" Left=\"0\"/><TfrxMemoView Name=\"After\"/>";
  Clipboard()->SetAsText(text);
  EXPECT_THROW(Clip->Paste(), EClassNotFound);
  EXPECT_EQ(Pasted(), (std::vector<String>{"TfrxMemoView:Memo1@Page1", "TfrxMemoView:Memo2@Page1"}));
  EXPECT_EQ(Report.FindObject("After"), nullptr);
  EXPECT_EQ(Designer->Changes, 1);
  ASSERT_EQ(Designer->Undo.UndoCount(), 2);
  Designer->Undo.Undo(&Report);
  EXPECT_EQ(SaveText(Report), before);
}

TEST_F(UndoClipboardTest, PasteIsOfferedOnlyForTextThatStartsWithTheHeading) {
  struct TCase {
    const char* Text;
    bool Available;
  };
  for (const TCase& c : {TCase{"#FR3 clipboard#\n\r", true}, TCase{" #FR3 clipboard#\n\r<TfrxMemoView/>", false},
                         TCase{"#FR3 clipboar", false}, TCase{"plain text", false}, TCase{"", false}}) {
    Clipboard()->SetAsText(c.Text);
    Application->ProcessMessages();
    EXPECT_EQ(Clip->PasteAvailable(), c.Available) << '"' << c.Text << '"';
  }
  Select({Loose});
  Clip->Copy();
  EXPECT_TRUE(Clip->PasteAvailable());
  Clipboard()->Clear();
  Application->ProcessMessages();
  EXPECT_FALSE(Clip->PasteAvailable());
}

}  // namespace
