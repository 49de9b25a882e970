// Objects of the libraries kept until the process ends, as a host program may keep them: a
// report with its script compiled and run and its pages prepared, a script of its own, a data
// set open on a database, a window shown with its menu, a bitmap drawn with text and a metafile, a sorted
// string list owning its objects. They are made into storage made before anything of the
// libraries is used, so they go after everything the libraries made for themselves on the way
// (their caches, registries and tables, each thread's spares), as the last statics of the exit:
// nothing they call into on their way out may be gone by then.
//
// Before main returns, the host makes and frees a report as a program making report after
// report does: its script, given back, is kept as the thread's spare. The thread's own objects
// free that spare when the process exits, before the statics go; the kept reports and script
// then give theirs back into what the thread has left.
//
// The case runs this program again as a child in that role (KELM_OUTLIVE_MAIN): the child makes
// the objects, returns from main and is done; its exit status must be 0. Freed memory is
// overwritten in the child (MALLOC_PERTURB_), so a call into something destroyed reads garbage
// instead of what happened to be left there.
#include "CaseChild.h"
#include "MetafileWriter.h"
#include "TempFolder.h"

#include "core/StringList.h"
#include "core/Streams.h"
#include "data/ADOConnection.h"
#include "data/ADOQuery.h"
#include "gui/Forms.h"
#include "gui/Graphics.h"
#include "gui/Menus.h"
#include "gui/Pictures.h"
#include "gui/Edit.h"
#include "gui/StdCtrls.h"
#include "gui/metafile/ForeignMetafile.h"
#include "report/model/frxBands.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/store/frxPreviewPages.h"
#include "script/fs_iscript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr const char* kOutliveMode = "KELM_OUTLIVE_MAIN";
constexpr const char* kMadeLine = "the host made its objects and returns from main";

// What the host keeps. Members go in the reverse order of their declaration: the report last.
struct TOutlivingObjects {
  TempFolder Folder;
  TfrxReport Report{nullptr};
  TfrxUserDataSet Rows{nullptr};
  TfrxReport Unprepared{nullptr};
  TfsReusableScript Script = TfsScript::WithModules();
  TADOConnection Connection{nullptr};
  TADOQuery Query{nullptr};
  TfrxDBDataset QueryRows{nullptr};
  TForm Window{nullptr};
  TPopupMenu Menu{nullptr};
  TBitmap Bitmap;
  TStringList Owning{true};
  std::unique_ptr<TForeignMetafile> Metafile = std::make_unique<TForeignMetafile>();

  // A report over four rows whose script counts them into a variable and writes each row's
  // text: compiled, run and prepared.
  void PrepareReport() {
    Rows.SetUserName("Rows");
    Rows.Fields()->SetText("N");
    Rows.SetRangeEnd(reCount);
    Rows.SetRangeEndCount(4);
    Rows.OnGetValue = TfrxGetValueEvent::Lambda([this](const String&, Variant& v) { v = Variant(Rows.RecNo() + 1); });
    Report.DataSets()->AddDataSet(&Rows);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    auto* band = new TfrxMasterData(page);
    band->SetName("MasterData1");
    band->SetHeight(20);
    band->SetDataSet(&Rows);
    auto* memo = new TfrxMemoView(band);
    memo->SetName("RowMemo");
    memo->SetBounds(0, 0, 200, 20);
    memo->SetOnBeforePrint("RowBeforePrint");
    Report.ScriptText()->SetText(
        "var Seen: Integer;\n"
        "procedure RowBeforePrint(Sender: TfrxComponent);\n"
        "begin Seen := Seen + 1; RowMemo.Text := 'row ' + IntToStr(Seen); end;\n"
        "begin Seen := 0; end.");
    ASSERT_TRUE(Report.Prepare()) << Report.Errors()->Text();
    ASSERT_EQ(static_cast<TfrxPreviewPages*>(Report.PreviewPages())->Count(), 1);
    Unprepared.SetScriptLanguage("JScript");
    Unprepared.ScriptText()->SetText("var kept = [1, 2, 3];");
  }

  void CompileScript() {
    Script->Lines()->SetText("var L: TStringList; begin L := TStringList.Create; L.Add('kept'); end.");
    ASSERT_TRUE(Script->CompileSource()) << Script->CompileError();
    Script->RunProgram();
  }

  // A database of one table, open on the connection, read through a query and a report's data
  // set.
  void OpenQuery() {
    const String file = Folder / "kept.mdb";
    CreateDatabaseFromScript(file, "create table T (Name varchar(20)); insert into T (Name) values ('甲')");
    Connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file);
    Connection.SetLoginPrompt(false);
    Connection.Open();
    Query.SetConnection(&Connection);
    Query.SQL()->SetText("select Name from T");
    Query.Open();
    ASSERT_EQ(Query.RecordCount(), 1);
    QueryRows.SetDataSet(&Query);
    QueryRows.SetUserName("Query");
  }

  void ShowWindow() {
    Window.SetCaption("保留的窗口");
    auto* edit = new TEdit(&Window);
    edit->SetParent(&Window);
    edit->SetText("kept");
    auto* item = new TMenuItem(&Menu);
    item->SetCaption("保留的菜单项");
    Menu.Items()->Add(item);
    Window.SetPopupMenu(&Menu);
    Window.Show();
    ASSERT_TRUE(Window.HandleAllocated());
  }

  // Text drawn in a font of its own and a metafile played onto the bitmap.
  void Draw() {
    Bitmap.SetWidth(200);
    Bitmap.SetHeight(100);
    Bitmap.Canvas()->Font()->SetName("Arial");
    Bitmap.Canvas()->Font()->SetSize(12);
    Bitmap.Canvas()->TextOut(4, 4, "合同 kept");
    const String bytes = metafile_writer::TEmfWriter().Bytes(40, 20);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    stream.SetPosition(0);
    Metafile->LoadFromStream(&stream);
    Bitmap.Canvas()->StretchDraw(TRect(0, 50, 40, 70), Metafile.get());
  }

  // A report made, run and freed on the way: the thread keeps its script as the spare.
  static void PassReport() {
    TfrxReport passing(nullptr);
    passing.EngineOptions()->SetNewSilentMode(simSilent);
    new TfrxReportPage(&passing);
    passing.ScriptText()->SetText("begin end.");
    ASSERT_TRUE(passing.Prepare()) << passing.Errors()->Text();
  }

  void FillList() {
    Owning.SetSorted(true);
    for (const char* text : {"乙", "甲", "丙"}) Owning.AddObject(text, new TStringList);
  }
};

// Made when the program starts, before anything of the libraries is used: what it holds goes
// after every static the libraries make on first use.
std::optional<TOutlivingObjects> gOutliving;

}  // namespace

TEST(OutliveMain, ObjectsOfTheLibrariesKeptUntilTheProcessEndsGoWithoutACrash) {
  if (InCaseChild(kOutliveMode)) {
    TOutlivingObjects& kept = gOutliving.emplace();
    kept.PrepareReport();
    kept.CompileScript();
    kept.OpenQuery();
    kept.ShowWindow();
    kept.Draw();
    kept.FillList();
    TOutlivingObjects::PassReport();
    if (!HasFailure()) std::printf("%s\n", kMadeLine);
    return;
  }
  TChildRun run;
  ASSERT_TRUE(RunCaseInChild(kOutliveMode, [] { ::setenv("MALLOC_PERTURB_", "165", 1); }, run)) << run.Output;
  EXPECT_NE(run.Output.find(kMadeLine), std::string::npos) << run.Output;
  EXPECT_EQ(run.Status, 0) << run.Output;
}
