// Every place the program opens a file dialog, driven for real (no dialog script answers): the
// lists' export, a contract's attachment, the chart's picture, the older records' spreadsheet
// import and document, the list preview's print dialog and its "..." for the file to print into,
// the report preview's print dialog printing into a file or a PDF, its save and open, the report
// designer's report and script files, its styles, variables and pictures, and the older report
// engine's prepared pages and rich text. Each dialog is the program's one file dialog: Chinese,
// and every column of its list as wide as its widest text. The dialog goes to a folder of sample
// files, is read as the user sees it, pictured (screens/file_dialog_*.png) and cancelled.
#include "AppInput.h"
#include "AppWindows.h"
#include "FileDialogProbe.h"
#include "GuiTestUtil.h"
#include "../platform/print/PrintTestUtil.h"

#include "app/ufrmChart.h"
#include "app/ufrmPactAdd.h"
#include "app/legacy/U_htwd.h"
#include "core/DateUtils.h"
#include "core/FileUtils.h"
#include "core/Scope.h"
#include "grid/DBGridEh.h"
#include "grid/PrViewEh.h"
#include "grid/PrViewFormEh.h"
#include "gui/ActnList.h"
#include "gui/ComboBox.h"
#include "gui/Dialogs.h"
#include "gui/Menus.h"
#include "gui/StdCtrls.h"
#include "report/designer/dialogs/frxEditPicture.h"
#include "report/designer/dialogs/frxEditStyle.h"
#include "report/designer/dialogs/frxEditVar.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/model/frxClass.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/output/frxPrintDialog.h"
#include "report/common/frxPrinter.h"
#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_Rich.h"
#include "report_legacy/FR_View.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QToolButton>

#include <cstdlib>
#include <fstream>

namespace {

using namespace appinput;

// One place that opens a file dialog: what the user does there until the dialog is up. It
// returns once the dialog, and whatever window the place opened for it, is closed.
struct TOpener {
  const char* Place;
  const char* Screen;
  std::function<void()> Open;
};

// Names of file formats and their extensions, in the filters' and the kinds' texts: no English to
// translate.
const QStringList kFormatNames{"Windows", "BMP",  "JPEG", "RTF", "Pascal", "JavaScript", "Basic", "doc", "docx", "jpg",
                               "gif",     "png",  "rar",  "zip", "xls",    "xlsx",       "pas",   "js",  "vb",   "bmp",
                               "fr3",     "fp3",  "frp",  "fs3", "fd3",    "rtf",        "txt",   "pdf", "prn",  "emf",
                               "wmf",     "ico"};

class FileDialogsTest : public AppWindowsTest {
protected:
  void SetUp() override {
    AppWindowsTest::SetUp();
    // A contract, so the list has a row to export.
    Exec("insert into t_pact (PactCode, PactName, PactMoney, PactDate) values ('HT01', '办公楼合同', 1000, #" +
         FormatDateTime("yyyy-mm-dd", Date()) + "#)");
    LoginAsAdminAndShow();
  }
  void TearDown() override {
    if (SharedPreviewForm()) SharedPreviewForm()->Close();
    AppWindowsTest::TearDown();
  }

  // A folder of sample files, one of each type the dialogs offer, of a size a user's files have,
  // and a folder.
  static String SampleFolder(const QTemporaryDir& Dir) {
    const String folder = Dir.path().toStdString();
    ForceDirectories(folder + "/合同扫描件");
    for (const char* name : {"合同清单.xls", "合同图表.bmp", "说明.txt", "货物.fr3", "货物.fp3", "旧报表.frp", "正文.rtf",
                             "样式.fs3", "变量.fd3", "脚本.pas", "照片.jpg", "打印.pdf", "打印.prn"})
      std::ofstream(folder + "/" + name) << std::string(779, 'x');
    return folder;
  }

  // The report of goods in its preview window, its pages made.
  TfrxPreviewForm* GoodsPreview() {
    TfrxReport* goods = Frm_Data->frx_goods;
    goods->PreviewOptions()->SetModal(false);
    goods->PreviewOptions()->SetMaximized(false);
    dynamic_cast<TBasicAction*>(Frm_Main->FindComponent("PrintGoods"))->Execute();
    auto window = [&] { return dynamic_cast<TfrxPreviewForm*>(goods->PreviewForm()); };
    EXPECT_TRUE(guitest::WaitFor([&] { return window() && !window()->Preview()->Preparing() && !goods->Timer()->Enabled(); }));
    return window();
  }
  // The report print dialog with the PDF printer, or with a printer of the system's printing into
  // a file, then OK.
  void PrintGoodsInto(bool Pdf) {
    // A printer beside the PDF one, for the reports' printer list.
    auto log = std::make_shared<printtest::TJobLog>();
    std::unique_ptr<TPrinterSource> before =
        SetPrinterSource(std::make_unique<printtest::TTestSource>(std::vector<String>{"Laser"}, log, true));
    ResetReportPrinters();
    TScopeExit back([&] {
      SetPrinterSource(std::move(before));
      ResetReportPrinters();
    });
    TfrxPreviewForm* preview = GoodsPreview();
    ASSERT_NE(preview, nullptr);
    Frm_Data->frx_goods->PrintOptions()->SetShowDialog(true);
    TModalSteps person({[&](TCustomForm* Modal) {
      auto* d = dynamic_cast<TfrxPrintDialog*>(Modal);
      ASSERT_NE(d, nullptr) << Modal->ClassName();
      const int pdf = d->PrintersCB->Items()->IndexOf("PDF");
      ASSERT_GE(pdf, 0);
      d->PrintersCB->SetItemIndex(Pdf ? pdf : d->PrintersCB->Items()->IndexOf("Laser"));
      d->PrintersCBClick(d->PrintersCB);
      if (!Pdf) d->FileCB->SetChecked(true);
      d->OkB->Click();
    }});
    preview->PrintBClick(nullptr);
    preview->Close();
    Application->ProcessMessages();
  }

  std::unique_ptr<TfrxReport> Report;
  TfrxDesignerForm* Designer = nullptr;
  TfrxDesignerForm* OpenDesigner() {
    Report = std::make_unique<TfrxReport>(nullptr);
    Designer = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, Report.get(), false));
    Designer->Show();
    Application->ProcessMessages();
    return Designer;
  }
  void CloseDesigner() {
    delete Designer;
    Designer = nullptr;
    Report.reset();
    Application->ProcessMessages();
  }
  // A dialog the designer opens modally, with Step run on it, then cancelled.
  static void InDesignerDialog(const std::function<void()>& Open, const std::function<void(TCustomForm*)>& Step) {
    TModalSteps person({[&](TCustomForm* f) {
      Step(f);
      f->SetModalResult(mrCancel);
    }});
    Open();
  }
};

}  // namespace

TEST_F(FileDialogsTest, EveryPlaceOpensTheOneFileDialogInChineseWithEveryColumnWhole) {
  const std::vector<TOpener> openers = {
      {"合同列表 导出", "file_dialog_export", [] { Frm_Main->PactExp->Execute(); }},
      {"合同 附件", "file_dialog_attach",
       [] {
         std::unique_ptr<TfrmPactAdd> dlg(CreateForm<TfrmPactAdd>(nullptr));
         dlg->AddMode = 1;
         dlg->Show();
         Application->ProcessMessages();
         ClickOn(dlg->Button4);
       }},
      {"合同图表 保存图片", "file_dialog_chart",
       [] {
         std::unique_ptr<TfrmChart> chart(CreateForm<TfrmChart>(nullptr, &frmChart));
         chart->ChartSQL = "select * from t_pact";
         chart->Show();
         Application->ProcessMessages();
         chart->btnSaveBmp->Click();
       }},
      {"Excel 导入", "file_dialog_import", [] { Frm_Main->OpenExcelImport("cust"); }},
      {"合同文档", "file_dialog_document",
       [] {
         std::unique_ptr<TFrm_htwd> w(CreateForm<TFrm_htwd>(nullptr));
         w->Edit_wdnameButtonClick(nullptr);
       }},
      {"列表打印 打印为文件", "file_dialog_print_to_file",
       [] {
         Frm_Main->PactPrint->Execute();
         Application->ProcessMessages();
         WhenToolkitDialogUp("QPrintDialog", [](QDialog* d) {
           // The PDF printer, the list's last, is what lets the user name the file.
           auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
           auto* browse = d->findChild<QToolButton*>(QStringLiteral("fileBrowser"));
           EXPECT_TRUE(printers && browse) << "the print dialog's printers and its \"...\"";
           if (printers && browse) {
             printers->setCurrentIndex(printers->count() - 1);
             EXPECT_TRUE(browse->isEnabled());
             browse->click();
           }
           d->reject();
         });
         GetSharedPrinterPreview()->Box()->PrintPages();
       }},
      {"报表打印 打印到文件", "file_dialog_report_print_to_file", [this] { PrintGoodsInto(false); }},
      {"报表打印 PDF", "file_dialog_report_pdf", [this] { PrintGoodsInto(true); }},
      {"报表预览 保存", "file_dialog_preview_save",
       [this] {
         TfrxPreviewForm* preview = GoodsPreview();
         preview->SaveBClick(nullptr);
         preview->Close();
       }},
      {"报表预览 打开", "file_dialog_preview_open",
       [this] {
         TfrxPreviewForm* preview = GoodsPreview();
         preview->OpenBClick(nullptr);
         preview->Close();
       }},
      {"报表设计 打开", "file_dialog_designer_open",
       [this] {
         OpenDesigner()->OpenCmd->Execute();
         CloseDesigner();
       }},
      {"报表设计 另存为", "file_dialog_designer_save",
       [this] {
         OpenDesigner()->SaveAsCmd->Execute();
         CloseDesigner();
       }},
      {"报表设计 打开脚本", "file_dialog_script_open",
       [this] {
         OpenDesigner()->OpenScriptBClick(nullptr);
         CloseDesigner();
       }},
      {"报表设计 保存脚本", "file_dialog_script_save",
       [this] {
         OpenDesigner()->SaveScriptBClick(nullptr);
         CloseDesigner();
       }},
      {"样式 读取", "file_dialog_styles_open",
       [this] {
         OpenDesigner();
         InDesignerDialog([this] { Designer->ReportStylesMI->Click(); },
                          [](TCustomForm* f) { static_cast<TfrxStyleEditorForm*>(f)->LoadBClick(nullptr); });
         CloseDesigner();
       }},
      {"样式 保存", "file_dialog_styles_save",
       [this] {
         OpenDesigner();
         InDesignerDialog([this] { Designer->ReportStylesMI->Click(); },
                          [](TCustomForm* f) { static_cast<TfrxStyleEditorForm*>(f)->SaveBClick(nullptr); });
         CloseDesigner();
       }},
      {"变量 读取", "file_dialog_variables_open",
       [this] {
         OpenDesigner();
         InDesignerDialog([this] { Designer->VariablesCmd->Execute(); },
                          [](TCustomForm* f) { static_cast<TfrxVarEditorForm*>(f)->LoadBClick(nullptr); });
         CloseDesigner();
       }},
      {"变量 保存", "file_dialog_variables_save",
       [this] {
         OpenDesigner();
         InDesignerDialog([this] { Designer->VariablesCmd->Execute(); },
                          [](TCustomForm* f) { static_cast<TfrxVarEditorForm*>(f)->SaveBClick(nullptr); });
         CloseDesigner();
       }},
      {"图片 读取", "file_dialog_picture",
       [this] {
         // Made as the designer makes it, owned by the designer.
         (new TfrxPictureEditorForm(OpenDesigner()))->LoadBClick(nullptr);
         CloseDesigner();
       }},
      {"旧报表预览 打开", "file_dialog_old_preview_open",
       [] {
         std::unique_ptr<TfrPreviewForm> f(new TfrPreviewForm(nullptr));
         f->InitForm();
         f->Report = Frm_Data->fr_Project;
         f->LoadBtnClick(nullptr);
       }},
      {"旧报表预览 保存", "file_dialog_old_preview_save",
       [] {
         TfrReport* report = Frm_Data->fr_Project;
         if (report->Pages()->Count() == 0) report->Pages()->Add();
         ASSERT_TRUE(report->PrepareReport());
         std::unique_ptr<TfrPreviewForm> f(new TfrPreviewForm(nullptr));
         f->InitForm();
         f->TakePages(report);
         f->SaveBtnClick(nullptr);
       }},
      {"旧报表 文本 打开", "file_dialog_rich_open", [] { RichForm()->FileOpen(nullptr); }},
      {"旧报表 文本 另存为", "file_dialog_rich_save", [] { RichForm()->FileSaveAs(nullptr); }},
  };
  // One place alone, by its picture's name, when looking into it.
  const char* only = std::getenv("KELM_FILE_DIALOG_ONLY");
  for (const TOpener& o : openers) {
    if (only && String(only) != o.Screen) continue;
    SCOPED_TRACE(o.Place);
    QTemporaryDir dir;
    const QString folder = QString::fromStdString(SampleFolder(dir));
    TFileListShown shown;
    bool met = false;
    WhenDialogUp<QFileDialog>([&](QFileDialog* d) {
      met = true;
      shown = ReadFileList(d, folder, QString::fromUtf8(o.Screen), kFormatNames);
      d->reject();
    });
    try {
      o.Open();
    } catch (const Exception& e) {
      ADD_FAILURE() << e.Message();
    }
    Application->ProcessMessages();
    ASSERT_TRUE(met) << "no file dialog";
    EXPECT_FALSE(shown.Title.isEmpty());
    EXPECT_EQ(shown.Headers.size(), 4) << shown.Headers.join(" | ").toStdString();
    EXPECT_GE(shown.Rows.size(), 2u) << "the folder and a file of the dialog's type";
    EXPECT_TRUE(shown.English.isEmpty()) << shown.English.join(" | ").toStdString();
    EXPECT_TRUE(shown.Cut.isEmpty()) << shown.Cut.join(" | ").toStdString();
    EXPECT_TRUE(shown.Saved);
  }
}
