// What the customer and employee lists and the chart give out: the lists printed through the
// preview to PDF and read back with pdftotext, exported to spreadsheet files that the office
// suite reads as the grid shows them, and the chart's bars, bitmap and printed page. The
// program's windows are made through ProgramStart.h: the data module's header and the print
// layer's cannot share a unit.
#include "ListOutputs.h"
#include "RunCommand.h"

#include "app/SqlText.h"
#include "app/U_Custom.h"
#include "app/U_Main.h"
#include "app/ufrmChart.h"
#include "app/ufrmEmp.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "grid/DBGridEh.h"
#include "grid/PrViewEh.h"
#include "grid/PrViewFormEh.h"
#include "gui/Chart.h"
#include "gui/Dialogs.h"
#include "gui/StdCtrls.h"

#include <QtCore/QRect>
#include <QtGui/QImage>

#include <memory>
#include <vector>

namespace {

// Drives the main window's own print and export actions and the chart window's buttons, then
// checks what lands in the temporary folder or the shared preview. SetUp stores two customers and
// two employees by SQL before any list is opened. Tests that print or export list content call
// OpenLists first, while the closed-list test leaves it out on purpose. The chart tests store
// contracts with Pact, wrap a search in ChartSQLOf, open it with ShowChart and compare the result
// of Bars. The last test renders the printed chart to an image and measures the legend through
// RedRegions.
class ListOutputsTest : public ListOutputFixture {
protected:
  void SetUp() override {
    // A fatal failure here returns from SetUp before the inserts, and the test body is then not
    // run.
    ASSERT_TRUE(StartProgramWindows());
    RunProgramSql("insert into t_custom (CustCode, CustName, CustType, Phone, ZContact, Maker) values "
                  "('K01', '北京建工集团', '客户', '010-1', '张三', 'Admin')");
    // The doubled quote is SQL's escape for one quote, so the stored name is O'Neil 贸易, as the
    // export test expects it.
    RunProgramSql("insert into t_custom (CustCode, CustName, CustType, Phone, ZContact, Maker) values "
                  "('K02', 'O''Neil 贸易', '供应商', '021-2', '李四', 'Admin')");
    RunProgramSql("insert into dict_emp (EmpName, EmpSex, age, Depart, Place, Phone) values "
                  "('王五', '男', '35', '工程部', '工程师', '139')");
    // 赵六 is given neither a date nor a remark, so the employee list holds a filled row beside a
    // sparser one.
    RunProgramSql("update dict_emp set InDate=#2024-03-05#, Remark='负责 A 区' where EmpName='王五'");
    RunProgramSql("insert into dict_emp (EmpName, EmpSex, age, Depart, Place, Phone) values "
                  "('赵六', '女', '28', '财务部', '会计', '138')");
  }
  void OpenLists() {
    Frm_Main->Cust_M->Execute();
    Frm_Main->Emp_M->Execute();
    Application->ProcessMessages();
    // ASSERT leaves just this helper; the calling test runs on, so a window that failed to open is
    // still dereferenced there.
    ASSERT_TRUE(Frm_Custom && frmEmp);
  }
  std::vector<String> ExportedLines(TAction* command, const String& name) {
    {
      // The answers are used in the order given: the file name for the save dialog, then No for
      // the box after it. The check on Unanswered fails if either was not asked for. The block
      // ends the script before the file is read.
      TDialogScript script;
      script.File(Dir / name).Button(IDNO);
      command->Execute();
      EXPECT_EQ(script.Unanswered(), 0);
    }
    return XlsLines(name);
  }
  // A chart window of SQL, shown (not modally).
  TfrmChart* ShowChart(const String& sql) {
    // The old window is destroyed before the new one is made; a single reset with the new form
    // would build it while the old one still existed. Pointers from earlier calls are dead from
    // here on, which is why the tests reassign theirs.
    Chart.reset();
    Chart.reset(CreateForm<TfrmChart>(nullptr, &frmChart));
    Chart->ChartSQL = sql;
    Chart->Show();
    Application->ProcessMessages();
    return Chart.get();
  }
  // The search becomes a subquery, so its own conditions decide which rows are summed. Contracts
  // of 100 and 250.5 of one type come out as a single row of 350.5.
  static String ChartSQLOf(const String& search) {
    return "select sum(pactmoney) as ttmoney, pacttype from (" + search + ") group by pacttype";
  }
  // The date goes between the # signs as it is, unlike the other values, so callers must pass it
  // already written as yyyy-mm-dd.
  void Pact(const String& code, const String& type, double money, const String& date) {
    RunProgramSql("insert into t_pact (PactCode, PactName, PactType, PactMoney, PactDate) values (" + SqlStr(code) +
                  ", " + SqlStr("合同" + code) + ", " + SqlStr(type) + ", " + SqlFloat(money) + ", #" + date + "#)");
  }
  struct TBar {
    String Label;
    double Value;
    // Values are compared exactly, without a tolerance. That works because the test sums, such as
    // 100 + 250.5, have exact binary forms; amounts like 0.1 might not match.
    bool operator==(const TBar&) const = default;
  };
  static std::vector<TBar> Bars(TfrmChart* c) {
    std::vector<TBar> bars;
    // Bars come back in the series' own order, so comparing the vectors checks the order as well
    // as the labels and sums.
    TChartSeries* s = c->PactChart->Series(0);
    for (int i = 0; i < s->Count(); ++i) bars.push_back({s->XLabel(i), s->YValue(i)});
    return bars;
  }

  // Owns the window; ShowChart returns a borrowed pointer to it.
  std::unique_ptr<TfrmChart> Chart;
};

// ---------------------------------------------------------------- print and export

TEST_F(ListOutputsTest, EachListPrintsToPdfUnderItsOwnTitleAlone) {
  OpenLists();
  Frm_Main->CustPrint->Execute();
  std::string customers = PreviewAsPdf("customers");
  EXPECT_NE(customers.find("客户打印"), std::string::npos) << customers;
  EXPECT_NE(customers.find("北京建工集团"), std::string::npos) << customers;
  // The second print follows without closing the preview, so a title or row left over from the
  // customers would turn up in this text.
  Frm_Main->EmpPrint->Execute();
  std::string employees = PreviewAsPdf("employees");
  EXPECT_NE(employees.find("员工打印"), std::string::npos) << employees;
  EXPECT_NE(employees.find("财务部"), std::string::npos) << employees;
  EXPECT_EQ(employees.find("客户打印"), std::string::npos) << "the second list lacks the first title";
  EXPECT_EQ(employees.find("北京建工集团"), std::string::npos);
}

TEST_F(ListOutputsTest, TheOfficeSuiteReadsEachExportedListAsTheGridShowsIt) {
  OpenLists();
  std::vector<String> customers = ExportedLines(Frm_Main->CustExp, "客户");
  EXPECT_EQ(customers, GridLines(Frm_Custom->dgCust));
  // Comparing with the grid alone would pass if both were empty. The titles and two customers make
  // three lines, and the index 2 below needs them.
  ASSERT_GE(customers.size(), 3u);
  EXPECT_TRUE(StartsStr("客户编号,客户名称", customers[0])) << customers[0];
  EXPECT_TRUE(StartsStr("K02,O'Neil 贸易,供应商", customers[2])) << customers[2];
  std::vector<String> employees = ExportedLines(Frm_Main->EmpExp, "员工");
  EXPECT_EQ(employees, GridLines(frmEmp->dgEmp));
  ASSERT_GE(employees.size(), 3u);
  EXPECT_TRUE(StartsStr("王五,男,35,工程部,工程师,139", employees[1])) << employees[1];
}

TEST_F(ListOutputsTest, PrintAndExportDoNothingWhileTheirListIsClosed) {
  // The script holds no answers; it is there to record any dialog the four actions might open.
  TDialogScript script;
  for (TAction* a : {Frm_Main->CustPrint, Frm_Main->CustExp, Frm_Main->EmpPrint, Frm_Main->EmpExp}) a->Execute();
  EXPECT_TRUE(script.Asked().empty());
  // No preview form at all counts as not visible.
  EXPECT_EQ(SharedPreviewForm() ? SharedPreviewForm()->Visible() : false, false);
}

// ---------------------------------------------------------------- the chart

TEST_F(ListOutputsTest, TheChartShowsOneRedBarPerTypeWithItsSumAndFollowsTheSearch) {
  Pact("P1", "施工合同", 100, "2024-05-01");
  Pact("P2", "施工合同", 250.5, "2024-05-02");
  Pact("P3", "采购合同", 40, "2024-05-03");
  Pact("P4", "设计合同", 7, "2024-06-01");
  TfrmChart* c = ShowChart(ChartSQLOf("Select * from t_pact"));
  EXPECT_EQ(c->Caption(), "图表显示");
  TChartSeries* s = c->PactChart->Series(0);
  EXPECT_EQ(s->SeriesColor(), clRed);
  EXPECT_TRUE(s->Marks()->Visible());
  EXPECT_EQ(s->Marks()->ArrowLength(), 20);
  EXPECT_EQ(s->Title(), "合同类别");
  EXPECT_EQ(c->PactChart->BackWall()->Brush()->Color(), clWhite);
  // The statement has no order by, and the bars are expected by the code point of the type's first
  // character (U+65BD, U+8BBE, U+91C7), not in the order of insertion.
  EXPECT_EQ(Bars(c), (std::vector<TBar>{{"施工合同", 350.5}, {"设计合同", 7}, {"采购合同", 40}}));
  // Another search's statement: the bars of its rows only.
  c = ShowChart(ChartSQLOf("Select * from t_pact where PactDate>=#2024-05-02# and PactDate<=#2024-05-31#"));
  // P1 is a day too early and P4 a day too late, which leaves 250.5 from P2 and 40 from P3.
  EXPECT_EQ(Bars(c), (std::vector<TBar>{{"施工合同", 250.5}, {"采购合同", 40}}));
  // Grouping no rows gives no groups, so there is no bar with an empty sum either.
  c = ShowChart(ChartSQLOf("Select * from t_pact where PactDate>=#2025-01-01#"));
  EXPECT_TRUE(Bars(c).empty());
  c = ShowChart("");
  EXPECT_TRUE(Bars(c).empty()) << "no search, nothing charted";
}

TEST_F(ListOutputsTest, TheChartIsSavedAsABitmapAndPrintedOnOnePage) {
  Pact("P1", "施工合同", 100, "2024-05-01");
  Pact("P2", "采购合同", 60, "2024-05-03");
  TfrmChart* c = ShowChart(ChartSQLOf("Select * from t_pact"));
  ForceDirectories("screenshots");
  EXPECT_TRUE(GrabToPng(c, "screenshots/chart_window.png"));
  {
    TDialogScript script;
    script.File(Dir / "chart.bmp");
    c->btnSaveBmp->Click();
    ASSERT_EQ(script.Asked().size(), 1u);
    auto* dialog = dynamic_cast<TSaveDialog*>(script.Asked()[0].Dialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(script.Asked()[0].Kind, dkSaveFile);
    EXPECT_EQ(dialog->Filter(), "位图文件(*.bmp)|*.bmp");
  }
  EXPECT_EQ(c->dlgChart->FileName(), Dir / "chart.bmp");
  String bmp = Dir.Read("chart.bmp");
  // A bitmap's file header takes 14 bytes and its usual info header 40, so a longer file also
  // holds pixels.
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // Cancelling writes nothing; the name offered is the preset one.
  {
    TDialogScript script;
    script.Answer([](TDialogRequest& r) {
      // The earlier save chose chart.bmp, yet the preset name is offered again: the last choice is
      // not carried over.
      EXPECT_EQ(r.Value, "未命名.bmp");
      r.Result = 0;
      return true;
    });
    c->btnSaveBmp->Click();
  }
  c->btnPrint->Click();
  Application->ProcessMessages();
  TPreviewFormEh* preview = SharedPreviewForm();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->Visible());
  EXPECT_EQ(preview->PreviewEh1->PageCount(), 1);
  EXPECT_EQ(preview->PreviewEh1->PrintSource(), nullptr) << "no grid's setup for a chart";
  std::string text = PreviewAsPdf("chart");
  EXPECT_NE(text.find("施工合同"), std::string::npos) << text;
  EXPECT_NE(text.find("采购合同"), std::string::npos) << text;
}

}  // namespace

namespace {

// The boxes of the regions of pure red of an image.
std::vector<QRect> RedRegions(const QImage& Image) {
  std::vector<QRect> regions;
  // One flag per pixel, row by row: in an image 100 wide, pixel (5, 2) has index 205.
  std::vector<bool> seen(static_cast<std::size_t>(Image.width() * Image.height()));
  // The mask drops the alpha byte. The match is exact, so blended edge pixels do not count and a
  // box can come out slightly smaller than the drawn shape.
  auto red = [&](int x, int y) { return (Image.pixel(x, y) & 0xFFFFFF) == 0xFF0000; };
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      // Scanning runs down the rows, so regions are listed by their topmost row, then from the
      // left.
      if (seen[static_cast<std::size_t>(y * Image.width() + x)] || !red(x, y)) continue;
      QRect box(x, y, 1, 1);
      std::vector<QPoint> todo{{x, y}};
      // Pixels are marked when they are put on the stack, not when taken off, so none is queued
      // twice.
      seen[static_cast<std::size_t>(y * Image.width() + x)] = true;
      while (!todo.empty()) {
        QPoint p = todo.back();
        todo.pop_back();
        box = box.united(QRect(p, QSize(1, 1)));
        // Four neighbours, no diagonals: shapes that touch at a corner stay separate regions.
        for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          QPoint q = p + d;
          // Must come before the index is computed: x = -1 would otherwise point at the last pixel
          // of the row above.
          if (q.x() < 0 || q.y() < 0 || q.x() >= Image.width() || q.y() >= Image.height()) continue;
          std::size_t i = static_cast<std::size_t>(q.y() * Image.width() + q.x());
          if (seen[i] || !red(q.x(), q.y())) continue;
          seen[i] = true;
          todo.push_back(q);
        }
      }
      regions.push_back(box);
    }
  return regions;
}

}  // namespace

// The printed chart's legend is as large on paper as on the screen, its colour squares too,
// and the chart keeps a margin from the paper's edges: read from the printed page rendered at
// the screen's resolution.
TEST_F(ListOutputsTest, ThePrintedLegendKeepsItsSquaresAndStaysOffThePapersEdge) {
  Pact("P1", "施工合同", 100, "2024-05-01");
  Pact("P2", "采购合同", 60, "2024-05-03");
  TfrmChart* c = ShowChart(ChartSQLOf("Select * from t_pact"));
  c->btnPrint->Click();
  Application->ProcessMessages();
  // Called for the PDF it leaves in the folder; the text it returns is not needed here.
  PreviewAsPdf("legend");
  // With -singlefile the picture is named legend.png, without a page number, which is the name
  // loaded below.
  TCommandRun run = RunCommand("pdftoppm -r 96 -png -singlefile " + Quoted(Dir / "legend.pdf") + " " +
                               Quoted(Dir / "legend"));
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  QImage page(QString::fromStdString(Dir / "legend.png"));
  ASSERT_FALSE(page.isNull());
  ForceDirectories("screenshots");
  page.save("screenshots/chart_printed.png");
  std::vector<QRect> squares;
  for (const QRect& r : RedRegions(page))
    if (r.width() < 30 && r.height() < 30) squares.push_back(r);  // the bars are larger
  ASSERT_EQ(squares.size(), 2u) << "one square per type";
  for (const QRect& r : squares) {
    // With an outline one pixel wide the inside is 10 by 8, so the limits of 9 and 7 allow for one
    // pixel lost in rendering.
    EXPECT_GE(r.width(), 9) << "the square's inside, 12 by 10 pixels with its outline";
    EXPECT_GE(r.height(), 7);
  }
  // Right of the squares, the legend's outline; beyond it the paper's margin.
  const QRect& sq = squares.front();
  int right = -1;
  // Walks in from the paper's right edge along the middle row of the upper square and stops at the
  // first dark pixel. If none is met before the square, right stays -1 and the next check fails.
  for (int x = page.width() - 1; x > sq.right() && right < 0; --x)
    if (qGray(page.pixel(x, sq.center().y())) < 100) right = x;
  ASSERT_GT(right, 0);
  const int margin = page.width() - 1 - right;
  // 10 mm at 96 dots per inch is about 37.8 pixels; less 2 for rounding, a margin of 36 passes and
  // 35 does not.
  EXPECT_GE(margin, 10 * 96 / 25.4 - 2) << "10 mm from the paper's edge at least";
}
