// The older engine's components as a data module holds them: the report's switches and its
// stored definition in the layout, and the data set over a dataset of the program.
#include "report_legacy/FR_Class.h"
#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "core/StringList.h"
#include "data/MemDataSet.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the report and its data set both as plain objects and as parts of a component tree that
// goes through layout text. The round trips parse or build a tree, look at its properties, write
// it as text and parse that again, so reader and writer are held to one form. The holder is the
// root of these trees: it hands each component it owns to the callback, which is how a report
// created with it as owner reaches the text.
class TLegacyHolder : public TComponent {
  KELM_CLASS(TLegacyHolder, TComponent)
public:
  using TComponent::TComponent;
  void GetChildren(const TGetChildProc& proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
  }
};
KELM_PUBLISH(TLegacyHolder) {}

TEST(OlderReport, NewReportHasItsDefaults) {
  TfrReport r(nullptr);
  EXPECT_EQ(r.Dataset(), nullptr);
  EXPECT_EQ(r.DefaultCopies(), 1);
  EXPECT_TRUE(r.DefaultCollate());
  EXPECT_EQ(r.InitialZoom(), TfrPreviewZoom::pzDefault);
  EXPECT_TRUE(r.ModalPreview());
  EXPECT_TRUE(r.ModifyPrepared());
  EXPECT_TRUE(r.PrintIfEmpty());
  EXPECT_EQ(r.ReportType(), TfrReportType::rtSimple);
  EXPECT_TRUE(r.ShowPrintDialog());
  EXPECT_FALSE(r.StoreInDFM());
  EXPECT_FALSE(r.RebuildPrinter());
  // The first seven buttons, page setup off.
  TfrPreviewButtons b = r.PreviewButtons();
  for (TfrPreviewButton on : {TfrPreviewButton::pbZoom, TfrPreviewButton::pbLoad, TfrPreviewButton::pbSave,
                              TfrPreviewButton::pbPrint, TfrPreviewButton::pbFind, TfrPreviewButton::pbHelp,
                              TfrPreviewButton::pbExit})
    EXPECT_TRUE(b.Contains(on));
  EXPECT_FALSE(b.Contains(TfrPreviewButton::pbPageSetup));
}

// Dataset and DataSet refer to other objects by name, and each object stands before the one that
// names it. ReportForm holds four bytes only: no size or definition follows.
const char* const kHolderText =
    "object Holder: TLegacyHolder\n"
    "  object Qry_Project: TMemDataSet\n"
    "  end\n"
    "  object frDS_Project: TfrDBDataSet\n"
    "    DataSet = Qry_Project\n"
    "  end\n"
    "  object fr_Project: TfrReport\n"
    "    Dataset = frDS_Project\n"
    "    InitialZoom = pzDefault\n"
    "    PreviewButtons = [pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit]\n"
    "    RebuildPrinter = False\n"
    "    ReportForm = {19000000}\n"
    "  end\n"
    "end\n";

TEST(OlderReport, AnEmptyStoredReportIsItsFormatNumberAndWritesBackSo) {
  // The null first argument leaves the reader to create the root from the class named in the text.
  // The root owns the whole tree, so the pointers taken from it below must not be deleted.
  std::unique_ptr<TComponent> root(ReadComponentFromText(nullptr, kHolderText, "holder.txt"));
  auto* report = dynamic_cast<TfrReport*>(root->FindComponent("fr_Project"));
  auto* ds = dynamic_cast<TfrDBDataSet*>(root->FindComponent("frDS_Project"));
  ASSERT_NE(report, nullptr);
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(report->Dataset(), ds);
  EXPECT_EQ(ds->DataSet(), root->FindComponent("Qry_Project"));
  EXPECT_TRUE(report->StoredForm().empty());

  String text = WriteComponentToText(root.get());
  // The writer starts the bytes on a line of their own, unlike kHolderText, so the round trip at
  // the end compares with this first output and not with the text read.
  EXPECT_NE(text.find("ReportForm = {\n      19000000}"), String::npos) << text;
  EXPECT_NE(text.find("InitialZoom = pzDefault"), String::npos);  // stated even at its value
  EXPECT_NE(text.find("PreviewButtons = [pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit]"), String::npos);
  EXPECT_NE(text.find("RebuildPrinter = False"), String::npos);
  std::unique_ptr<TComponent> again(ReadComponentFromText(nullptr, text, "again.txt"));
  EXPECT_EQ(WriteComponentToText(again.get()), text);
}

TEST(OlderReport, AStoredDefinitionIsLoadedWhenTheLayoutHasBeenRead) {
  TLegacyHolder holder(nullptr);
  auto* r = new TfrReport(&holder);
  r->SetName("fr_OutBill");
  // Off in a new report, so finding it on after the second read shows that the flag itself went
  // through the text.
  r->SetStoreInDFM(true);
  TfrPage* page = r->Pages()->Add();
  auto* memo = new TfrMemoView;
  memo->Name = "Memo1";
  memo->Memo.SetText("[Qry.\"名称\"]");
  page->AddObject(memo);
  String text = WriteComponentToText(&holder);
  // The format number, the size, then the definition starting with its version byte.
  EXPECT_NE(text.find("ReportForm = {\n      19000000"), String::npos) << text;
  std::unique_ptr<TComponent> again(ReadComponentFromText(nullptr, text, "again.txt"));
  auto* r2 = dynamic_cast<TfrReport*>(again->FindComponent("fr_OutBill"));
  ASSERT_NE(r2, nullptr);
  EXPECT_TRUE(r2->StoreInDFM());
  EXPECT_TRUE(r2->StoredForm().empty());  // read into the report at Loaded
  ASSERT_EQ(r2->Pages()->Count(), 1);
  TfrView* v = r2->FindObject("Memo1");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->Memo.Count(), 1);
  EXPECT_EQ(v->Memo.Strings(0), "[Qry.\"名称\"]");
}

TEST(OlderReport, AStoredSizeBeyondTheDataIsRefused) {
  const char* text =
      "object Holder: TLegacyHolder\n"
      "  object fr_Project: TfrReport\n"
      "    StoreInDFM = True\n"
      "    ReportForm = {1900000010000000AABB}\n"
      "  end\n"
      "end\n";
  // After the format number comes 10000000, little-endian for a size of 16, but only the two bytes
  // AA and BB are left. The error must leave the whole read, so the caller gets no half-loaded
  // tree.
  EXPECT_THROW(ReadComponentFromText(nullptr, text, "bad.txt"), EReadError);
}

TEST(OlderReportDataSet, SourceDataSetPrefersTheDataSourceAndNamesItselfWhenThereIsNone) {
  auto data = std::make_unique<TMemDataSet>(nullptr);
  auto other = std::make_unique<TMemDataSet>(nullptr);
  auto source = std::make_unique<TDataSource>(nullptr);
  TfrDBDataSet ds(nullptr);
  ds.SetName("frDS_Project");
  // Caught by hand because the message, which ends in the component's name, is compared too; FAIL
  // ends the test if nothing is thrown.
  try {
    ds.SourceDataSet();
    FAIL();
  } catch (const EDSError& e) {
    EXPECT_EQ(e.Message(), "无法打开数据集 frDS_Project");
  }
  ds.SetDataSet(data.get());
  EXPECT_EQ(ds.SourceDataSet(), data.get());
  ds.SetDataSource(source.get());  // clears DataSet
  EXPECT_EQ(ds.DataSet(), nullptr);
  EXPECT_THROW(ds.SourceDataSet(), EDSError);  // a source without a dataset gives none
  source->SetDataSet(other.get());
  EXPECT_EQ(ds.SourceDataSet(), other.get());
  ds.SetDataSet(data.get());  // clears DataSource
  EXPECT_EQ(ds.DataSource(), nullptr);
  // The data set is freed while ds still refers to it, so ds has to drop the pointer by itself.
  data.reset();
  EXPECT_EQ(ds.DataSet(), nullptr);
}

TEST(OlderReportDataSet, AFreedDataSetLeavesTheReport) {
  TfrReport r(nullptr);
  auto ds = std::make_unique<TfrDBDataSet>(nullptr);
  r.SetDataset(ds.get());
  // The same rule one level up: the report must not keep a pointer to a freed data set.
  ds.reset();
  EXPECT_EQ(r.Dataset(), nullptr);
  // Both engines' names coexist: the values stream under their plain names.
  EXPECT_EQ(EnumName(TRangeBegin::rbCurrent), "rbCurrent");
  EXPECT_EQ(EnumName(TfrPreviewButton::pbPageSetup), "pbPageSetup");
}

}  // namespace
