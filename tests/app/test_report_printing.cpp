// The program's goods list printed from its preview as a user prints it: the print dialog,
// the always-present PDF printer chosen in it and a file named without an extension. What
// lands on disk is a PDF file under that name with ".pdf" added, holding every row.
#include "AppWindows.h"
#include "GuiTestUtil.h"
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"

#include "app/StoredReports.h"
#include "core/FileUtils.h"
#include "core/Format.h"
#include "gui/ActnList.h"
#include "gui/ComboBox.h"
#include "gui/Dialogs.h"
#include "gui/StdCtrls.h"
#include "report/model/frxClass.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/output/frxPrintDialog.h"
#include "report/common/frxPrinter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using ReportPrintingTest = AppWindowsTest;

// Returns what guitest::WaitFor reports, so a wait that fails can be asserted on by the caller.
bool WaitForPrinting(const std::function<bool()>& Done) { return guitest::WaitFor(Done); }

TEST_F(ReportPrintingTest, TheGoodsListPrintedToThePdfPrinterIsAPdfFileWithEveryRow) {
  // The stored reports have to be written into the folder first, because the next line loads
  // frx_goods.fr3 from its Reports subfolder.
  ASSERT_EQ(WriteStoredReports(Folder.Path()).size(), 3u);
  ASSERT_TRUE(Frm_Data->frx_goods->LoadFromFile(Folder.Path() + "Reports\\frx_goods.fr3", true));
  const int rows = 40;
  // Row 7, for example, gets the code G007, the name 货品7 and the prices 7 and 14.
  for (int i = 0; i < rows; ++i)
    Exec("insert into T_Goods (GoodsCode, GoodsName, GoodsUnit, Units, InPrice, OutPrice) values ('" +
         Format("G%.3d", {i}) + "', '货品" + IntToStr(i) + "', 'M', '个', " + IntToStr(i) + ", " + IntToStr(i * 2) + ")");
  LoginAsAdminAndShow();
  TfrxReport* goods = Frm_Data->frx_goods;
  // A modal preview would hold Execute until it was closed, and the steps below could not drive
  // it.
  goods->PreviewOptions()->SetModal(false);
  goods->PreviewOptions()->SetMaximized(false);
  auto* print = dynamic_cast<TBasicAction*>(Frm_Main->FindComponent("PrintGoods"));
  ASSERT_NE(print, nullptr);
  print->Execute();
  // Looked up afresh on each call: the cast gives null until the preview form exists, which the
  // wait below tests before it touches the form.
  auto window = [&] { return dynamic_cast<TfrxPreviewForm*>(goods->PreviewForm()); };
  ASSERT_TRUE(WaitForPrinting([&] { return window() && !window()->Preview()->Preparing() && !goods->Timer()->Enabled(); }))
      << goods->Errors()->Text();
  ASSERT_GT(window()->Preview()->PageCount(), 0);

  // The print button, the PDF printer chosen in the dialog, OK, and a name typed without an
  // extension.
  goods->PrintOptions()->SetShowDialog(true);
  // The selected printer is state of the shared printer list, not of this report, so it is
  // remembered here and put back after printing.
  const int printerBefore = ReportPrinters()->SelectedIndex();
  TempFolder dir;
  TDialogScript files;
  files.File(dir / "goods");
  bool pdfChosen = false;
  // Runs while the print dialog is up, inside the PrintBClick call below, so both scripts must
  // exist before that call. A failed ASSERT here leaves only the lambda; pdfChosen then stays
  // false and fails the test further down.
  TModalSteps person({[&](TCustomForm* Modal) {
    auto* d = dynamic_cast<TfrxPrintDialog*>(Modal);
    ASSERT_NE(d, nullptr) << Modal->ClassName();
    const int pdf = d->PrintersCB->Items()->IndexOf("PDF");
    ASSERT_GE(pdf, 0);
    d->PrintersCB->SetItemIndex(pdf);
    d->PrintersCBClick(d->PrintersCB);
    // Read after the click handler, so it records how the dialog reacted to the chosen printer and
    // not merely the index set above.
    pdfChosen = d->FileCB->Checked();
    d->OkB->Click();
  }});
  window()->PrintBClick(nullptr);
  EXPECT_FALSE(person.Overran()) << person.Met().size();
  // The file name is cleared while the PDF printer is still the current one; after the next line
  // CurrentPrinter() would no longer be sure to mean it.
  ReportPrinters()->CurrentPrinter()->OutputFileName = "";
  ReportPrinters()->SelectPrinter(printerBefore);
  EXPECT_TRUE(pdfChosen);
  ASSERT_EQ(files.Asked().size(), 1u);
  EXPECT_EQ(files.Unanswered(), 0);

  ASSERT_TRUE(FileExists(dir / "goods.pdf"));
  EXPECT_FALSE(FileExists(dir / "goods"));
  EXPECT_FALSE(FileExists(dir / "goods.prn"));
  std::vector<std::string> sheets = printtest::PdfPages(std::string(dir / "goods.pdf"));
  ASSERT_EQ(static_cast<int>(sheets.size()), window()->Preview()->PageCount());
  // The pages are joined because the rows may be spread over several of them.
  std::string text;
  for (const std::string& s : sheets) text += s;
  EXPECT_NE(text.find("货品列表"), std::string::npos);
  for (int i = 0; i < rows; ++i) {
    // The padded code is what pins down a row: 货品1 is also found inside 货品10, while G001 matches
    // no other row's code.
    EXPECT_NE(text.find(std::string(Format("G%.3d", {i}))), std::string::npos) << i;
    EXPECT_NE(text.find("货品" + std::to_string(i)), std::string::npos) << i;
  }
  window()->Close();
  Application->ProcessMessages();
}

}  // namespace
