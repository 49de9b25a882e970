// The print and printer setup dialogs answered by a dialog script: the printer, pages and PDF
// file chosen reach Printer(); a cancelled dialog changes nothing.
#include "PrintTestUtil.h"
#include "print/PrintDialogs.h"
#include "core/FileUtils.h"

#include "DialogUp.h"
#include "EnglishWords.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <functional>
#include <memory>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QDialog>
#include <QTimer>

using namespace printtest;
using PrintDialogTest = PrinterFixture;

TEST_F(PrintDialogTest, ChoosesPrinterPagesAndPdfFile) {
  Use({"Front desk", "Back office"});
  TPrintDialog dlg(nullptr);
  dlg.SetMinPage(1);
  dlg.SetMaxPage(5);
  dlg.SetOptions({poPageNums});
  struct Row {
    String Printer;
    int From, To;
    String File;
    TPrintRange Range;
    int WantFrom, WantTo;
  };
  const Row rows[] = {
      {"PDF", 2, 3, "/tmp/list.pdf", prPageNums, 2, 3},
      {"Back office", 0, 0, "", prAllPages, 2, 3},   // all pages: the last range stays as it was
      {"Front desk", 4, 9, "", prPageNums, 4, 5},    // kept within the document's pages
      {"Front desk", 3, 1, "", prPageNums, 1, 3},    // given backwards
      {"Front desk", 7, 9, "", prAllPages, 1, 3},    // no page of the document: all of them
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Printer + " " + std::to_string(r.From));
    TDialogScript script;
    script.Print(r.Printer, r.From, r.To, r.File);
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(script.Unanswered(), 0);
    EXPECT_EQ(P()->Printers()->Strings(P()->PrinterIndex()), r.Printer);
    EXPECT_EQ(dlg.PrintRange(), r.Range);
    EXPECT_EQ(dlg.FromPage(), r.WantFrom);
    EXPECT_EQ(dlg.ToPage(), r.WantTo);
  }
  EXPECT_EQ(P()->FileName(), "/tmp/list.pdf");
}

// The dialog is asked with what is selected now; cancelling leaves printer and range alone.
TEST_F(PrintDialogTest, AsksWithTheCurrentChoiceAndCancelKeepsIt) {
  Use({"Front desk", "Back office"}, true, 1);
  TPrintDialog dlg(nullptr);
  dlg.SetPrintRange(prPageNums);
  dlg.SetFromPage(2);
  dlg.SetToPage(4);
  dlg.SetCopies(2);
  TDialogScript script;
  script.Cancel();
  EXPECT_FALSE(dlg.Execute());
  ASSERT_EQ(script.Asked().size(), 1u);
  const TDialogRequest& asked = script.Asked()[0];
  EXPECT_EQ(asked.Kind, dkPrint);
  EXPECT_EQ(asked.Printer, "Back office");
  EXPECT_EQ(asked.FromPage, 2);
  EXPECT_EQ(asked.ToPage, 4);
  EXPECT_EQ(asked.Copies, 2);
  EXPECT_EQ(P()->PrinterIndex(), 1);
  EXPECT_EQ(dlg.PrintRange(), prPageNums);
  EXPECT_EQ(dlg.FromPage(), 2);
}

// The dialog's choice prints: a PDF chosen in it is written with the document's pages.
TEST_F(PrintDialogTest, PrintsToThePdfChosenInTheDialog) {
  Use({"Front desk"});
  auto dir = PrintTempFolder("dialog");
  auto file = dir / "out.pdf";
  TPrintDialog dlg(nullptr);
  TDialogScript script;
  script.Print("PDF", 0, 0, file.string());
  ASSERT_TRUE(dlg.Execute());
  P()->SetTitle("项目合同打印");
  P()->BeginDoc();
  P()->Canvas()->TextOut(100, 100, "项目合同打印");
  P()->EndDoc();
  EXPECT_NE(PdfText(file).find("项目合同打印"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// A printed file is proposed under the document's name, made a file name, in the folder of the
// last file chosen; accepting the proposal prints there, and a file put elsewhere moves the
// next proposal beside it.
TEST_F(PrintDialogTest, APrintedFileIsProposedUnderTheDocumentsNameWhereTheLastFileWent) {
  Use({"Front desk"});
  auto dir = PrintTempFolder("proposal");
  NoteDialogFile((dir / "导出.xls").string());
  const String folder = IncludeTrailingPathDelimiter(dir.string());
  struct Case {
    String Document, Title, Proposed;
  };
  const Case cases[] = {
      {"员工打印", "表格信息", folder + "员工打印.pdf"},
      {"", "表格信息", folder + "表格信息.pdf"},  // the printer's title
      {" a/b:c*?\"<>|\\d ", "", folder + "a_b_c_______d.pdf"},
      {"", "", folder + "打印.pdf"},
      {"..", "", folder + "打印.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Document + "|" + c.Title);
    P()->SetTitle(c.Title);
    TPrintDialog dlg(nullptr);
    dlg.SetDocumentName(c.Document);
    TDialogScript script;
    script.Cancel();
    EXPECT_FALSE(dlg.Execute());
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Value, c.Proposed);
  }
  TPrintDialog dlg(nullptr);
  dlg.SetDocumentName("客户打印");
  {
    TDialogScript script;
    script.Print("PDF");
    ASSERT_TRUE(dlg.Execute());
  }
  EXPECT_EQ(P()->FileName(), folder + "客户打印.pdf");
  P()->BeginDoc();
  P()->Canvas()->TextOut(100, 100, "客户打印");
  P()->EndDoc();
  EXPECT_NE(PdfText(dir / "客户打印.pdf").find("客户打印"), std::string::npos);

  auto other = PrintTempFolder("proposal_other");
  {
    TDialogScript script;
    script.Print("PDF", 0, 0, (other / "别处.pdf").string());
    ASSERT_TRUE(dlg.Execute());
  }
  TDialogScript script;
  script.Cancel();
  dlg.Execute();
  EXPECT_EQ(script.Asked().at(0).Value, IncludeTrailingPathDelimiter(other.string()) + "客户打印.pdf");
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(other);
}


// The toolkit's print dialog shows the proposal as the PDF's file, not a name of its own, and
// the file confirmed there is the one printed to.
TEST_F(PrintDialogTest, TheToolkitsPrintDialogShowsTheProposedFile) {
  Use({}, true);
  auto dir = PrintTempFolder("toolkit_proposal");
  NoteDialogFile((dir / "x.pdf").string());
  const String proposed = IncludeTrailingPathDelimiter(dir.string()) + "项目合同打印.pdf";
  QString shown;
  WhenToolkitDialogUp("QPrintDialog", [&](QDialog* d) {
    if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("filename"))) shown = edit->text();
    d->accept();
  });
  TPrintDialog dlg(nullptr);
  dlg.SetDocumentName("项目合同打印");
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(shown.toStdString(), proposed);
  EXPECT_EQ(P()->FileName(), proposed);
  std::filesystem::remove_all(dir);
}

// The toolkit's print dialog asks for the file to print into through the program's one file
// dialog, not a file dialog of its own: the "..." beside the file's name asks the dialog service
// (so a script answers it, as it answers every file dialog of the program), and the file chosen
// fills the name box with the PDF printer, the list's last, chosen.
TEST_F(PrintDialogTest, TheToolkitsPrintDialogAsksForItsFileThroughTheProgramsFileDialog) {
  Use({"Front desk"}, true);
  const String chosen = "/tmp/合同/项目合同打印.pdf";
  QString shown;
  int printer = -1, last = -2;
  std::vector<TDialogRequest> asked;
  WhenToolkitDialogUp("QPrintDialog", [&](QDialog* d) {
    auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* browse = d->findChild<QToolButton*>(QStringLiteral("fileBrowser"));
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (printers && browse && edit) {
      printers->setCurrentIndex(0);
      TDialogScript script;
      script.File(chosen);
      browse->setEnabled(true);
      browse->click();
      asked = script.Asked();
      shown = edit->text();
      printer = printers->currentIndex();
      last = printers->count() - 1;
    }
    d->reject();
  });
  TPrintDialog(nullptr).Execute();
  ASSERT_EQ(asked.size(), 1u) << "the program's file dialog was asked";
  EXPECT_EQ(asked[0].Kind, dkSaveFile);
  EXPECT_EQ(asked[0].Caption, "打印到文件");
  EXPECT_EQ(shown.toStdString(), chosen);
  EXPECT_EQ(printer, last) << "the PDF printer";
}

// The toolkit's print and page setup dialogs speak Chinese: every title, label, button, tab and
// list entry a user reads there, the print dialog's options opened too, but the names of
// printers and papers.
TEST_F(PrintDialogTest, TheToolkitsPrintAndPageSetupDialogsSpeakChinese) {
  Use({}, true);
  struct Case {
    const char* Class;
    std::function<void()> Open;
    const char* Screen;
    bool HasOptions;
  };
  const Case cases[] = {
      {"QPrintDialog", [] { TPrintDialog(nullptr).Execute(); }, "print_dialog", true},
      {"QPageSetupDialog", [] { TPageSetupDialog(nullptr).Execute(); }, "page_setup_dialog", false},
      {"QPageSetupDialog", [] { TPrinterSetupDialog(nullptr).Execute(); }, "printer_setup_dialog", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Screen);
    QString title;
    QStringList english;
    bool seen = false, saved = false, opened = false;
    WhenToolkitDialogUp(c.Class, [&](QDialog* d) {
      seen = true;
      title = d->windowTitle();
      // The print dialog keeps its options behind a button (its text ends ">>"): they are read
      // opened.
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->isVisibleTo(d) && b->text().endsWith(QLatin1String(">>"))) {
          b->click();
          opened = true;
        }
      QCoreApplication::processEvents();
      english = EnglishShown(d);
      QDir().mkpath(QStringLiteral("screens"));
      saved = d->grab().save(QStringLiteral("screens/%1.png").arg(QLatin1String(c.Screen)));
      d->reject();
    });
    c.Open();
    ASSERT_TRUE(seen);
    EXPECT_EQ(opened, c.HasOptions);
    EXPECT_FALSE(title.isEmpty());
    EXPECT_FALSE(HasLatinWord(title)) << title.toStdString();
    EXPECT_TRUE(english.isEmpty()) << english.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(saved);
  }
}

TEST_F(PrintDialogTest, PrinterSetupSelectsThePrinter) {
  Use({"Front desk", "Back office"});
  TPrinterSetupDialog dlg(nullptr);
  {
    TDialogScript script;
    String preset;
    script.Answer([&](TDialogRequest& r) {
      if (r.Kind != dkPrinterSetup) return false;
      preset = r.Printer;
      r.Printer = "Back office";
      r.Result = 1;
      return true;
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(preset, "Front desk");
  }
  EXPECT_EQ(P()->PrinterIndex(), 1);
  {
    TDialogScript script;
    script.Cancel();
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(P()->PrinterIndex(), 1);
    script.PrinterSetup("Front desk");
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(P()->PrinterIndex(), 0);
    script.PrinterSetup("Back office");
    EXPECT_TRUE(dlg.Execute());
  }
  EXPECT_EQ(P()->PrinterIndex(), 1);
  {
    // A printer the system does not have is refused, as a selection of it would be.
    TDialogScript script;
    script.PrinterSetup("Nowhere");
    EXPECT_THROW(dlg.Execute(), EPrinter);
  }
  EXPECT_EQ(P()->PrinterIndex(), 1);
}

// Without printers the dialog still answers (the pages chosen); printing then reports that
// there is no printer.
TEST_F(PrintDialogTest, WithoutPrintersTheDialogStillAnswers) {
  Use({}, false);
  TPrintDialog dlg(nullptr);
  dlg.SetMaxPage(3);
  TDialogScript script;
  script.Print("", 2, 2);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.PrintRange(), prPageNums);
  EXPECT_EQ(dlg.FromPage(), 2);
  EXPECT_EQ(script.Asked().at(0).Printer, "");
  EXPECT_THROW(P()->BeginDoc(), EPrinter);
}

// The page setup dialog shows the device mode and margins it is given and hands back what the
// person chose; a cancelled one leaves both as they were.
TEST(PageSetupDialog, ModeAndMarginsGoInAndComeBack) {
  TPageSetupDialog dlg(nullptr);
  DEVMODE mode;
  mode.dmPaperSize = DMPAPER_A4;
  mode.dmOrientation = DMORIENT_PORTRAIT;
  dlg.SetDeviceMode(mode);
  dlg.SetMargins({1000, 1500, 2000, 2500});
  EXPECT_TRUE(dlg.Options().Contains(psdMargins));
  EXPECT_TRUE(dlg.Options().Contains(psdInHundredthsOfMillimeters));
  struct TCase {
    bool Confirm;
    TRect Margins;
    short Orientation;
  } cases[] = {{true, {500, 600, 700, 800}, DMORIENT_LANDSCAPE}, {false, {1, 2, 3, 4}, DMORIENT_PORTRAIT}};
  for (const TCase& c : cases) {
    const TRect before = dlg.Margins();
    const short beforeOrientation = dlg.DeviceMode().dmOrientation;
    TRect seen{};
    TDialogHook old = SetDialogHook([&](TDialogRequest& r) {
      if (r.Kind != dkPageSetup) return false;
      auto* d = dynamic_cast<TPageSetupDialog*>(r.Dialog);
      if (!d) return false;
      seen = d->Margins();
      if (c.Confirm) {
        d->SetMargins(c.Margins);
        d->DeviceMode().dmOrientation = c.Orientation;
      }
      r.Result = c.Confirm ? 1 : 0;
      return true;
    });
    const bool ok = dlg.Execute();
    SetDialogHook(old);
    EXPECT_EQ(ok, c.Confirm);
    EXPECT_EQ(seen, before) << "the dialog shows the margins it was given";
    EXPECT_EQ(dlg.Margins(), c.Confirm ? c.Margins : before);
    EXPECT_EQ(dlg.DeviceMode().dmOrientation, c.Confirm ? c.Orientation : beforeOrientation);
  }
}
