// What a user reads on the windows of the report library and the designer: every caption,
// hint, menu item, list entry and file filter that a key gives says something (no key ever
// shows as itself, no control as its own name), the print dialog, the preview's tool bar and
// the password box say what each of their controls does, and the tool bars show a picture on
// every button. Screenshots of the print dialog and of the preview's and the designer's tool
// bars go to screens/.
#include "DesignerFixture.h"
#include "GuiTestUtil.h"
#include "ModalStep.h"

#include "gui/ActnList.h"
#include "gui/Buttons.h"
#include "gui/ComboBox.h"
#include "gui/ComCtrls.h"
#include "gui/Dialogs.h"
#include "gui/Edit.h"
#include "gui/GdiText.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"
#include "gui/ExtCtrls.h"
#include "gui/ImgList.h"
#include "gui/ListCtrls.h"
#include "gui/ListView.h"
#include "gui/Pictures.h"
#include "gui/Colors.h"
#include "gui/Menus.h"
#include "gui/StdCtrls.h"
#include "gui/ToolBar.h"
#include "gui/TreeView.h"
#include "report/designer/dialogs/frxAbout.h"
#include "report/designer/dialogs/frxConnEditor.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/dialogs/frxEditDataBand.h"
#include "report/designer/dialogs/frxEditExpr.h"
#include "report/designer/dialogs/frxEditFormat.h"
#include "report/designer/dialogs/frxEditFrame.h"
#include "report/designer/dialogs/frxEditGroup.h"
#include "report/designer/dialogs/frxEditHighlight.h"
#include "report/designer/dialogs/frxEditMemo.h"
#include "report/designer/window/frxEditOptions.h"
#include "report/designer/dialogs/frxEditPage.h"
#include "report/designer/dialogs/frxEditPicture.h"
#include "report/designer/dialogs/frxEditReport.h"
#include "report/designer/dialogs/frxEditReportData.h"
#include "report/designer/dialogs/frxEditStrings.h"
#include "report/designer/dialogs/frxEditStyle.h"
#include "report/designer/dialogs/frxEditSysMemo.h"
#include "report/designer/dialogs/frxEditTabOrder.h"
#include "report/designer/dialogs/frxEditVar.h"
#include "report/designer/dialogs/frxEvaluateForm.h"
#include "report/designer/dialogs/frxNewItem.h"
#include "report/designer/window/frxReportTree.h"
#include "report/designer/base/frxrcDesgnEditors.h"
#include "report/designer/base/frxrcReportDialogs.h"
#include "report/designer/window/frxStdWizard.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewDialogs.h"
#include "report/output/frxPreviewForm.h"
#include "report/store/frxPreviewPages.h"
#include "report/output/frxPrintDialog.h"
#include "report/output/frxProgress.h"
#include "report/common/frxRes.h"
#include "core/StrUtils.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <functional>
#include <regex>

namespace {

using designer_test::DesignerDialogsTest;
using report_test::TModalStep;

// One text a window shows: where it is and what it says.
struct TShown {
  String Where;
  String Text;
  bool Data = false;  // an entry of a list, which may well be a number (a font size)
};

void AddList(std::vector<TShown>& Out, const String& Where, TStrings* Items) {
  for (int i = 0; Items && i < Items->Count(); ++i)
    Out.push_back({Where + "[" + IntToStr(i) + "]", Items->Strings(i), true});
}

void AddMenu(std::vector<TShown>& Out, TMenuItem* Item) {
  for (int i = 0; i < Item->Count(); ++i) {
    TMenuItem* sub = Item->Items(i);
    if (sub->Caption() != "-") Out.push_back({sub->Name() + " item", sub->Caption()});
    AddMenu(Out, sub);
  }
}

// Controls whose caption is a text the window puts there (edits and boxes hold data).
bool HasCaption(TComponent* C) {
  return dynamic_cast<TCustomLabel*>(C) || dynamic_cast<TButtonControl*>(C) || dynamic_cast<TCustomGroupBox*>(C) ||
         dynamic_cast<TTabSheet*>(C) || dynamic_cast<TToolButton*>(C) || dynamic_cast<TSpeedButton*>(C) ||
         dynamic_cast<TCustomForm*>(C);
}

// Every text the component and what it owns show, as a user reads them.
void Collect(TComponent* C, std::vector<TShown>& Out) {
  const String name = C->Name().empty() ? String(C->ClassName()) : C->Name();
  if (auto* control = dynamic_cast<TControl*>(C)) {
    if (HasCaption(C)) Out.push_back({name + " caption", control->Caption()});
    Out.push_back({name + " hint", control->Hint()});
  }
  if (auto* box = dynamic_cast<TCustomComboBox*>(C)) AddList(Out, name, box->Items());
  if (auto* list = dynamic_cast<TCustomListBox*>(C)) AddList(Out, name, list->Items());
  if (auto* tree = dynamic_cast<TCustomTreeView*>(C))
    for (int i = 0; i < tree->Items()->Count(); ++i) Out.push_back({name + " node", tree->Items()->Item(i)->Text(), true});
  if (auto* tabs = dynamic_cast<TTabControl*>(C)) AddList(Out, name, tabs->Tabs());
  if (auto* item = dynamic_cast<TMenuItem*>(C)) {
    if (item->Caption() != "-") Out.push_back({name + " item", item->Caption()});
  } else if (auto* menu = dynamic_cast<TMenu*>(C)) {
    AddMenu(Out, menu->Items());
  }
  if (auto* action = dynamic_cast<TCustomAction*>(C)) {
    Out.push_back({name + " action", action->Caption()});
    Out.push_back({name + " action hint", action->Hint()});
  }
  if (auto* dialog = dynamic_cast<TOpenDialog*>(C)) {
    Out.push_back({name + " filter", dialog->Filter()});
    Out.push_back({name + " title", dialog->Title()});
  }
  for (int i = 0; i < C->ComponentCount(); ++i) Collect(C->Components(i), Out);
}

// A key the table does not hold answers with itself: a number ("5000"), or a family prefix
// before a capital ("dsCode", "clPageOf", "uCm"). A list's entries may be numbers.
bool LooksLikeAKey(const TShown& Shown) {
  static const std::regex number("[0-9]+"), named("[a-z]{1,5}[A-Z][A-Za-z0-9]*");
  const std::string text(Shown.Text);
  return !text.empty() && ((!Shown.Data && std::regex_match(text, number)) || std::regex_match(text, named));
}

// The texts of the window that show a key, or a control's own name, instead of a text.
std::vector<String> Unresolved(TComponent* Window) {
  std::vector<TShown> shown;
  Collect(Window, shown);
  std::vector<String> bad;
  for (const TShown& s : shown) {
    String owner = s.Where.substr(0, s.Where.find(' '));
    if (LooksLikeAKey(s) || (s.Text == owner && !owner.empty()))
      bad.push_back(String(Window->ClassName()) + " " + s.Where + ": \"" + s.Text + "\"");
  }
  return bad;
}

String Joined(const std::vector<String>& Lines) {
  String all;
  for (const String& l : Lines) all += l + "\n";
  return all;
}

void Save(const QImage& Image, const char* Name) {
  QDir().mkpath("screens");
  ASSERT_TRUE(Image.save(QString("screens/") + Name)) << Name;
}

// The share of a tool button's picture cell that is drawn (not the bar's own face): zero for
// a button without a picture.
double DrawnShare(const QImage& Bar, const TRect& Cell, const QColor& Face) {
  int drawn = 0, all = 0;
  for (int y = Cell.Top; y < Cell.Bottom && y < Bar.height(); ++y)
    for (int x = Cell.Left; x < Cell.Right && x < Bar.width(); ++x, ++all) {
      QColor c = Bar.pixelColor(x, y);
      drawn += std::abs(c.red() - Face.red()) + std::abs(c.green() - Face.green()) + std::abs(c.blue() - Face.blue()) > 40;
    }
  return all ? double(drawn) / all : 0;
}

// ---------------------------------------------------------------- the report library's windows

class ReportWindowTextsTest : public DesignerDialogsTest {
protected:
  void TearDown() override {
    if (auto* w = dynamic_cast<TfrxPreviewForm*>(Report.PreviewForm())) {
      w->Close();
      Application->ProcessMessages();
    }
    DesignerDialogsTest::TearDown();
  }

  // The report on its page: a title and 60 rows "Row <n>", shown in a window of its own.
  TfrxPreviewForm* ShowPreview() {
    Customers.SetRangeEnd(reCount);
    Customers.SetRangeEndCount(60);
    Customers.OnGetValue = TfrxGetValueEvent::Lambda([this](const String&, Variant& v) { v = Variant(Customers.RecNo() + 1); });
    Page->SetName("Page1");
    Page->SetPaperSize(9);
    Band->SetDataSet(&Customers);
    Band->SetHeight(40);
    Memo->SetText("Row [Customers.\"Name\"]");
    Memo->SetBounds(10, 5, 300, 20);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    Report.EngineOptions()->SetReloadAfterRun(false);
    Report.PreviewOptions()->SetModal(false);
    Report.PreviewOptions()->SetMaximized(false);
    Report.ShowReport();
    auto window = [this] { return dynamic_cast<TfrxPreviewForm*>(Report.PreviewForm()); };
    bool ready = guitest::WaitFor([&] {
      return window() && !window()->Preview()->Preparing() && window()->Preview()->PageCount() > 0;
    });
    EXPECT_TRUE(ready) << Report.Errors()->Text();
    return ready ? window() : nullptr;
  }
};

// Each button of the preview's tool bar: its hint says what it does, and it shows a picture.
TEST_F(ReportWindowTextsTest, ThePreviewsToolBarSaysWhatEachButtonDoes) {
  TfrxPreviewForm* w = ShowPreview();
  ASSERT_NE(w, nullptr);
  w->SetBounds(0, 0, 900, 600);
  Application->ProcessMessages();
  struct TCase {
    const char* Button;
    const char* Hint;
  };
  const TCase cases[] = {
      {"PrintB", "打印"},
      {"OpenB", "打开报表"},
      {"SaveB", "保存报表"},
      {"FindB", "查找文字"},
      {"ZoomWholePageB", "整页显示"},
      {"ZoomPageWidthB", "按页宽显示"},
      {"Zoom100B", "实际大小 (100%)"},
      {"Zoom50B", "双页显示"},
      {"Sep3", "显示比例"},
      {"FullScreenBtn", "全屏"},
      {"PageSettingsB", "页面设置"},
      {"OutlineB", "显示大纲"},
      {"HandToolB", "手形工具: 拖动页面"},
      {"ZoomToolB", "缩放工具: 单击放大, 右击缩小"},
      {"NewPageB", "新增页面"},
      {"DelPageB", "删除页面"},
      {"DesignerB", "在设计器中编辑页面"},
      {"FirstB", "第一页"},
      {"PriorB", "上一页"},
      {"Sep4", "页码 (按 Enter 跳到该页)"},
      {"NextB", "下一页"},
      {"LastB", "最后一页"},
  };
  for (const TCase& c : cases) {
    auto* control = dynamic_cast<TControl*>(w->FindComponent(c.Button));
    ASSERT_NE(control, nullptr) << c.Button;
    EXPECT_EQ(control->Hint(), c.Hint) << c.Button;
  }
  EXPECT_EQ(w->Caption(), "预览");
  EXPECT_EQ(Joined(Unresolved(w)), "");

  // Every visible button that has a picture shows it, and no two show the same one.
  TToolBar* bar = w->ToolBar;
  bar->Repaint();
  QImage image = guitest::WidgetOf(bar)->grab().toImage();
  Save(image, "preview_tool_bar.png");
  const QColor face = image.pixelColor(image.width() - 2, image.height() / 2);
  std::vector<int> seen;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    TToolButton* b = bar->Buttons(i);
    if (!b->Visible() || b->Style() == tbsSeparator || b->Style() == tbsDivider || b->ImageIndex() < 0) continue;
    SCOPED_TRACE(String(b->Name()));
    const TRect r = b->BoundsRect();
    const int x = r.Left + (r.Right - r.Left - 16) / 2, y = r.Top + (r.Bottom - r.Top - 16) / 2;
    EXPECT_GT(DrawnShare(image, {x, y, x + 16, y + 16}, face), 0.15);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), b->ImageIndex()), 0);
    seen.push_back(b->ImageIndex());
  }
  EXPECT_GE(seen.size(), 15u);
}

// After a hit on a later page the status bar and the page box name that page, though the
// view's top still shows the page before it.
TEST_F(ReportWindowTextsTest, FindNamesThePageOfTheHitInTheStatusBar) {
  TfrxPreviewForm* w = ShowPreview();
  ASSERT_NE(w, nullptr);
  TfrxPreview* preview = w->Preview();
  preview->SetZoom(1);
  const int pages = preview->PageCount();
  ASSERT_GE(pages, 3);
  int rowsPerPage = 0;
  for (TfrxComponent* c : static_cast<TfrxPreviewPages*>(Report.PreviewPages())->GetPage(0)->AllObjects())
    rowsPerPage += c->Name() == "MasterData1";
  ASSERT_GT(rowsPerPage, 1);
  EXPECT_EQ(w->StatusBar->Panels()->Items(0)->Text(), "页 1 / " + IntToStr(pages));
  // The first row of page 2 stands at the top of that page.
  const String wanted = "Row " + IntToStr(rowsPerPage + 1);
  TModalStep answer([&](TCustomForm* f) {
    auto* d = dynamic_cast<TfrxSearchDialog*>(f);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Caption(), "查找");
    EXPECT_EQ(d->SearchL->Caption(), "查找选项");
    d->TextE->SetText(wanted);
    d->TopCB->SetChecked(true);
    d->OkB->Click();
  });
  preview->Find();
  ASSERT_TRUE(answer.Done());
  ASSERT_TRUE(PreviewSearch().TextFound);
  ASSERT_EQ(preview->Workspace()->SearchPage(), 1);
  // The view shows the end of page 1 above the hit.
  const TRect second = preview->Workspace()->PageList().PageBounds(1, preview->Workspace()->ClientWidth(), 1);
  EXPECT_LT(preview->Workspace()->VertPosition(), second.Top);
  EXPECT_EQ(preview->PageNo(), 2);
  EXPECT_EQ(w->StatusBar->Panels()->Items(0)->Text(), "页 2 / " + IntToStr(pages));
  EXPECT_EQ(w->PageE->Text(), "2");
  // Scrolling on by hand still moves the page number with the view.
  preview->Workspace()->ChangeVertPosition(0);
  EXPECT_EQ(w->StatusBar->Panels()->Items(0)->Text(), "页 1 / " + IntToStr(pages));
}

// The print dialog's controls say what they are: the keys of its table, shown as a person
// sees them.
TEST_F(ReportWindowTextsTest, ThePrintDialogSaysWhatEachControlDoes) {
  TfrxPrintSettings settings;
  bool ran = false;
  TModalStep person([&](TCustomForm* f) {
    auto* d = dynamic_cast<TfrxPrintDialog*>(f);
    ASSERT_NE(d, nullptr);
    ran = true;
    struct TCase {
      TControl* Control;
      const char* Caption;
    };
    const TCase cases[] = {
        {d, "打印"},
        {d->Label12, "打印机"},
        {d->Label1, "页数范围"},
        {d->CopiesL, "份数:"},
        {d->CollateL, "逐份打印"},
        {d->Label2, "份数"},
        {d->PrintL, "打印"},
        {d->TypeL, "类型:"},
        {d->WhereL, "位置:"},
        {d->PropButton, "属性..."},
        {d->FileCB, "打印到文件"},
        {d->ReverseCB, "逆序打印"},
        {d->AllRB, "全部"},
        {d->CurPageRB, "当前页"},
        {d->PageNumbersRB, "页:"},
        {d->DescrL, "输入页数/文件范围，并以逗号分隔(例如:1,3,5-12)"},
        {d->OkB, "确定"},
        {d->CancelB, "取消"},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Control->Caption(), c.Caption) << c.Control->Name();
    {
      // The page-numbers hint, wrapped as a reader wraps it (":1,3,5-12)" stays with 例如),
      // still fits the label's two lines.
      TBitmap measure;
      measure.Canvas()->Font()->Assign(d->DescrL->Font());
      TRect r = Rect(0, 0, d->DescrL->Width(), 0);
      DrawText(measure.Canvas()->Handle(), d->DescrL->Caption(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
      EXPECT_LE(r.Height(), d->DescrL->Height());
      EXPECT_EQ(r.Height(), 2 * measure.Canvas()->TextHeight("如"));
    }
    EXPECT_EQ(d->PrintPagesCB->Items()->CommaText(), "全部页,奇数页,偶数页");
    EXPECT_EQ(Joined(Unresolved(d)), "");
    Application->ProcessMessages();
    Save(guitest::WidgetOf(d)->grab().toImage(), "report_print_dialog.png");
    d->CancelB->Click();
  });
  EXPECT_FALSE(ExecuteReportPrintDialog(settings, 1, 3));
  EXPECT_TRUE(ran);
}

TEST_F(ReportWindowTextsTest, ThePasswordBoxAsksForThePassword) {
  TfrxPasswordForm box(nullptr);
  box.InitForm();
  EXPECT_EQ(box.Caption(), "密码");
  EXPECT_EQ(box.PasswordL->Caption(), "输入密码:");
  EXPECT_EQ(box.OkB->Caption(), "确定");
  EXPECT_EQ(box.CancelB->Caption(), "取消");
  EXPECT_EQ(Joined(Unresolved(&box)), "");
}

// Every window of the report library and the designer, shown: no text is a key or a name.
TEST_F(ReportWindowTextsTest, NoWindowShowsAKeyOrAControlsName) {
  Page->SetName("Page1");
  Band->SetDataSet(&Customers);
  using TMake = std::function<TForm*(TComponent*)>;
  auto make = [](auto* Form) { return static_cast<TForm*>(Form); };
  const std::vector<std::pair<const char*, TMake>> windows = {
      {"page settings",
       [&](TComponent*) {
         auto* f = new TfrxPageSettingsForm(nullptr);
         f->EditedPage = Page;
         f->OwnerReport = &Report;
         return make(f);
       }},
      {"search", [&](TComponent*) { return make(new TfrxSearchDialog(nullptr)); }},
      {"progress", [&](TComponent*) { return make(new TfrxProgress(nullptr)); }},
      {"about", [&](TComponent* o) { return make(new TfrxAboutForm(o)); }},
      {"connections", [&](TComponent* o) { return make(new TfrxConnEditorForm(o)); }},
      {"data band", [&](TComponent* o) { return make(new TfrxDataBandEditorForm(o)); }},
      {"expression", [&](TComponent* o) { return make(new TfrxExprEditorForm(o)); }},
      {"format", [&](TComponent* o) { return make(new TfrxFormatEditorForm(o)); }},
      {"frame", [&](TComponent* o) { return make(new TfrxFrameEditorForm(o)); }},
      {"group", [&](TComponent* o) { return make(new TfrxGroupEditorForm(o)); }},
      {"highlight", [&](TComponent* o) { return make(new TfrxHighlightEditorForm(o)); }},
      {"memo", [&](TComponent* o) { return make(new TfrxMemoEditorForm(o)); }},
      {"options", [&](TComponent* o) { return make(new TfrxOptionsEditor(o)); }},
      {"page", [&](TComponent* o) { return make(new TfrxPageEditorForm(o)); }},
      {"picture", [&](TComponent* o) { return make(new TfrxPictureEditorForm(o)); }},
      {"report settings", [&](TComponent* o) { return make(new TfrxReportEditorForm(o)); }},
      {"report data", [&](TComponent* o) { return make(new TfrxReportDataForm(o)); }},
      {"strings", [&](TComponent* o) { return make(new TfrxStringsEditorForm(o)); }},
      {"styles", [&](TComponent* o) { return make(new TfrxStyleEditorForm(o)); }},
      {"system text", [&](TComponent* o) { return make(new TfrxSysMemoEditorForm(o)); }},
      {"tab order", [&](TComponent* o) { return make(new TfrxTabOrderEditorForm(o)); }},
      {"variables", [&](TComponent* o) { return make(new TfrxVarEditorForm(o)); }},
      {"evaluate", [&](TComponent* o) { return make(new TfrxEvaluateForm(o)); }},
      {"new item", [&](TComponent* o) { return make(new TfrxNewItemForm(o)); }},
      {"report tree", [&](TComponent* o) { return make(new TfrxReportTreeForm(o)); }},
      {"wizard",
       [&](TComponent* o) {
         auto* f = new TfrxStdWizardForm(o);
         f->Setup(Designer.get(), &Report, false);
         return make(f);
       }},
  };
  for (const auto& [what, factory] : windows) {
    SCOPED_TRACE(what);
    std::unique_ptr<TForm> w(factory(Designer.get()));
    w->InitForm();
    w->Show();
    Application->ProcessMessages();
    EXPECT_EQ(Joined(Unresolved(w.get())), "");
    w->Hide();
  }
}

// The pictures the dialogs show beside their choices: a sheet upright and on its side, the
// printer before each printer name, the data set before each data set; each is drawn (dark
// outlines on light paper), and the page settings dialog shows the one of its orientation.
TEST_F(ReportWindowTextsTest, TheDialogsShowTheirPictures) {
  Page->SetName("Page1");
  auto drawn = [](TImage* Image) {
    TBitmap* b = Image->Picture()->Bitmap();
    if (!b || b->Empty()) return 0;
    int dark = 0;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) {
        TColor c = ColorToRGB(b->Canvas()->Pixels(x, y));
        dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
      }
    return dark;
  };
  {
    TfrxPageSettingsForm settings(nullptr);
    settings.InitForm();
    settings.EditedPage = Page;
    settings.OwnerReport = &Report;
    settings.Show();
    Application->ProcessMessages();
    EXPECT_GT(drawn(settings.PortraitImg), 20);
    EXPECT_GT(drawn(settings.LandscapeImg), 20);
    EXPECT_GT(settings.PortraitImg->Picture()->Bitmap()->Height(), settings.PortraitImg->Picture()->Bitmap()->Width());
    EXPECT_LT(settings.LandscapeImg->Picture()->Bitmap()->Height(), settings.LandscapeImg->Picture()->Bitmap()->Width());
    EXPECT_TRUE(settings.PortraitImg->Visible());
    settings.LandscapeRB->SetChecked(true);
    settings.PortraitRBClick(settings.LandscapeRB);
    EXPECT_FALSE(settings.PortraitImg->Visible());
    EXPECT_TRUE(settings.LandscapeImg->Visible());
    Application->ProcessMessages();
    Save(guitest::WidgetOf(&settings)->grab().toImage(), "page_settings_dialog.png");
    settings.Hide();
  }
  TfrxPageEditorForm page(Designer.get());
  page.InitForm();
  EXPECT_GT(drawn(page.PortraitImg), 20);
  EXPECT_GT(drawn(page.LandscapeImg), 20);
  TfrxStdWizardForm wizard(Designer.get());
  wizard.InitForm();
  EXPECT_GT(drawn(wizard.PortraitImg), 20);
  EXPECT_GT(drawn(wizard.LandscapeImg), 20);
  TfrxReportEditorForm settings(Designer.get());
  settings.InitForm();
  EXPECT_GT(drawn(settings.PrinterImg), 10);
  TfrxDataBandEditorForm band(Designer.get());
  band.InitForm();
  EXPECT_GT(drawn(band.Image1), 10);
}

// ---------------------------------------------------------------- the designer window

class DesignerWindowTextsTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto* page = new TfrxReportPage(&Report);
    page->SetParent(&Report);
    page->SetName("Page1");
    page->TakePrinterDefaults();
    W = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, &Report, false));
    W->SetBounds(0, 0, 1100, 700);
    W->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete W;
    Application->ProcessMessages();
  }
  TfrxReport Report{nullptr};
  TfrxDesignerForm* W = nullptr;
};

TEST_F(DesignerWindowTextsTest, EveryTextOfTheWindowAndItsToolWindowsResolves) {
  EXPECT_EQ(Joined(Unresolved(W)), "");
  // The palette names each of its buttons, the tools by their keys.
  std::vector<String> hints;
  for (int i = 0; i < W->ObjectsTB1->ButtonCount(); ++i) hints.push_back(W->ObjectsTB1->Buttons(i)->Hint());
  ASSERT_GE(hints.size(), 6u);
  EXPECT_EQ(std::vector<String>(hints.begin(), hints.begin() + 6),
            (std::vector<String>{"选取工具", "徒手工具", "显示比率工具", "编辑文本工具", "复制格式工具", "插入Band"}));
  for (const String& h : hints) EXPECT_FALSE(h.empty());
  EXPECT_TRUE(W->ObjectsTB1->ShowHint());
  struct TCase {
    TControl* Control;
    const char* Hint;
  };
  const TCase cases[] = {
      {W->OpenScriptB, "打开脚本"}, {W->StepScriptB, "追踪至"},   {W->EvaluateB, "求值"},
      {W->HighlightB, "强调"},      {W->RotateB, "文本方向"},     {W->FontB, "字体设置"},
      {W->FrameAllB, "框线"},       {W->FrameNoB, "没有边框"},   {W->TextAlignRightB, "右对齐"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Control->Hint(), c.Hint) << c.Control->Name();
  EXPECT_EQ(W->VerticalbandsMI->Caption(), "垂直Band");
}

// Every key a window of the report library or the designer reads, window by window: captions,
// hints, menu items, list entries, file filters, messages and descriptions. Each has a text of
// its own in the table; a key the table lacks would show as itself.
TEST_F(DesignerWindowTextsTest, EveryKeyTheWindowsReadHasAText) {
  MergeReportDialogsTexts();
  MergeDesignerEditorsTexts();
  TfrxStdWizardForm wizard(W);  // the wizard brings its own texts
  wizard.InitForm();
  auto range = [](int First, int Last) {
    std::vector<String> keys;
    for (int k = First; k <= Last; ++k) keys.push_back(IntToStr(k));
    return keys;
  };
  auto join = [](std::initializer_list<std::vector<String>> Parts) {
    std::vector<String> all;
    for (const auto& p : Parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  using K = std::vector<String>;
  const std::vector<std::pair<const char*, std::vector<String>>> windows = {
      {"every dialog's buttons", range(1, 9)},
      {"preview", join({range(100, 142), range(150, 152),
                        K{"zmPageWidth", "zmWholePage", "clPageOf", "clFirstPass", "clNoPrinters", "clCancel", "clClose",
                          "clFP3files", "clSaving", "clLoading"}})},
      {"print dialog", join({range(200, 211), K{"ppAll", "ppOdd", "ppEven", "8708"}})},
      {"search dialog", range(300, 305)},
      {"page settings", join({range(400, 414), K{"uCm", "uInch", "uPix", "uChar", "prCustom"}})},
      {"password box", range(5000, 5001)},
      {"progress", K{"prRunningFirst", "prRunning", "prPrinting", "prExporting", "clPrinting", "crFillMx", "crBuildMx"}},
      {"message boxes",
       K{"mbConfirm", "mbError", "mbInfo", "clErrors", "clScrError", "clExprError", "clUnknownVar", "clDSNotExist",
         "clDSNotIncl", "clDecompressError", "dbNotConn", "dbFldNotFound", "xrCantFindClass", "enUnconnHeader",
         "enUnconnGroup", "enUnconnGFooter", "enBandPos", "prDupl", "prInvProp", "dsCantLoad", "dsCantFindProc",
         "dsClearScript", "dsSaveChangesTo", "dsSavePreviewChanges", "dsTextNotFound", "dsReplace", "vaDupName"}},
      {"printer lists", K{"prVirtual", "prDefault", "prCustom", "rePrnOnPort"}},
      {"designer window",
       join({range(2300, 2475), K{"dsCm", "dsInch", "dsPix", "dsChars", "dsCode", "dsPage", "dsRepFilter",
                                   "dsComprRepFilter", "dsNoStyle", "dsStyleFile", "dsStyleSample"}})},
      {"object palette and type names",
       K{"obCatDraw", "obCatOther", "obDiagLine", "obRect", "obRoundRect", "obEllipse", "obTrian", "obDiamond",
         "obText", "obSysText", "obLine", "obShape", "obPicture", "obSubRep", "obBand", "obDataBand", "obRepPage",
         "obDlgPage", "obReport", "obDMPText", "obDMPLine", "obDMPCmd"}},
      {"objects' context menus",
       K{"mvShift", "mvShiftOver", "mvVisible", "mvPrintable", "mvFormat", "mvClear", "mvAutoWidth", "mvWWrap",
         "mvSuppress", "mvHideZ", "mvExpr", "mvHTML", "mvStretch", "mvStretchToMax", "lvDiagonal", "pvAutoSize",
         "pvCenter", "pvAspect", "bvSplit", "bvKeepChild", "bvPrintChild", "bvStartPage", "bvPrintIfEmpty",
         "bvFooterAfterEach", "bvKeepDetail", "bvKeepFooter", "bvKeepHeader", "bvReprint", "bvOnFirst", "bvOnLast",
         "bvKeepGroup", "srParent"}},
      {"object inspector", K{"2000", "oiProp", "oiEvent", "prPict", "prNotAssigned"}},
      {"data tree",
       join({range(2100, 2106), K{"dtNoData", "dtData", "dtSysVar", "dtVar", "dtFunc", "ctString", "ctDate", "ctConv",
                                   "ctFormat", "ctMath", "ctOther", "ctAggregate"}})},
      {"report tree", K{"2200"}},
      {"about", range(2600, 2603)},
      {"page dialog", range(2700, 2725)},
      {"report data sets", K{"2800", "5800"}},
      {"variables", join({range(2900, 2910), K{"vaNoVar", "vaVar"}})},
      {"designer options", range(3000, 3032)},
      {"data band", join({range(3100, 3101), K{"dbNotAssigned"}})},
      {"group", range(3200, 3207)},
      {"system text", join({range(3300, 3310), K{"agAggregate", "vt1", "vt2", "vt3", "vt4", "vt5", "vt6"}})},
      {"text editor", range(3900, 3904)},
      {"picture", join({range(4000, 4004), K{"piEmpty", "ftPictures", "ftAllFiles"}})},
      {"expression", range(4400, 4401)},
      {"display format",
       join({range(4500, 4504),
             K{"fkText", "fkNumber", "fkDateTime", "fkBoolean", "fkNumber1", "fkNumber2", "fkNumber3", "fkNumber4",
               "fkDateTime1", "fkDateTime2", "fkDateTime3", "fkDateTime4", "fkDateTime5", "fkDateTime6", "fkDateTime7",
               "fkBoolean1", "fkBoolean2", "fkBoolean3", "fkBoolean4"}})},
      {"highlight", range(4600, 4610)},
      {"report settings", range(4700, 4722)},
      {"lines", K{"4800"}},
      {"styles", range(5100, 5108)},
      {"frame", range(5200, 5215)},
      {"new item", join({range(5300, 5302), K{"wzStd", "wzDMP", "wzStdEmpty", "wzDMPEmpty"}})},
      {"tab order", range(5400, 5403)},
      {"evaluate", range(5500, 5502)},
      {"wizard", range(5600, 5631)},
      {"connections", join({range(5801, 5802), K{"cpName", "cpConnStr"}})},
  };
  TfrxResources* table = ReportResources();
  int keys = 0;
  for (const auto& [window, list] : windows)
    for (const String& key : list) {
      ++keys;
      const String text = table->TextOf(key);
      EXPECT_TRUE(!text.empty() && !SameText(text, key)) << window << ": " << key;
    }
  EXPECT_GT(keys, 600);
}

// Every button of the standard, text, frame and palette bars shows a picture, each of its own.
TEST_F(DesignerWindowTextsTest, EveryToolButtonShowsAPictureOfItsOwn) {
  W->AlignTB->Show();
  W->Repaint();
  Application->ProcessMessages();
  Save(guitest::WidgetOf(W)->grab().toImage(), "designer_window.png");
  // The bars one below the other, the palette on its side, as a person reads them.
  std::vector<QImage> bars;
  for (TToolBar* bar : {W->StandardTB1, W->TextTB1, W->FrameTB1, W->AlignTB1, W->ObjectsTB1}) {
    bar->Repaint();
    QImage image = guitest::WidgetOf(bar)->grab().toImage();
    if (bar == W->ObjectsTB1) {
      // The palette's buttons in a row, each as it stands in the column.
      std::vector<QImage> cells;
      int w = 0, h = 0;
      for (int i = 0; i < bar->ButtonCount(); ++i) {
        if (!bar->Buttons(i)->Visible()) continue;
        const TRect r = bar->Buttons(i)->BoundsRect();
        cells.push_back(image.copy(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
        w += cells.back().width(), h = std::max(h, cells.back().height());
      }
      QImage row(w, h, QImage::Format_RGB32);
      row.fill(image.pixelColor(image.width() - 1, image.height() - 1));
      QPainter painter(&row);
      int x = 0;
      for (const QImage& c : cells) painter.drawImage(x, 0, c), x += c.width();
      painter.end();
      image = row;
    }
    bars.push_back(image);
  }
  int width = 0, height = 0;
  for (const QImage& b : bars) width = std::max(width, b.width()), height += b.height() + 4;
  QImage sheet(width, height, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  {
    QPainter painter(&sheet);
    int y = 0;
    for (const QImage& b : bars) painter.drawImage(0, y, b), y += b.height() + 4;
  }
  Save(sheet, "designer_tool_bars.png");
  for (TToolBar* bar : {W->StandardTB1, W->TextTB1, W->FrameTB1, W->AlignTB1, W->ObjectsTB1}) {
    SCOPED_TRACE(String(bar->Name()));
    bar->Repaint();
    QImage image = guitest::WidgetOf(bar)->grab().toImage();
    const QColor face = image.pixelColor(image.width() - 1, image.height() - 1);
    const int size = bar->Images() ? bar->Images()->Width() : 16;
    std::vector<int> seen;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
      TToolButton* b = bar->Buttons(i);
      if (!b->Visible() || b->Style() == tbsSeparator || b->Style() == tbsDivider) continue;
      SCOPED_TRACE(String(b->Name()) + " " + b->Hint());
      ASSERT_GE(b->ImageIndex(), 0);
      const TRect r = b->BoundsRect();
      const int x = r.Left + (r.Right - r.Left - size) / 2, y = r.Top + (r.Bottom - r.Top - size) / 2;
      EXPECT_GT(DrawnShare(image, {x, y, x + size, y + size}, face), 0.05);
      if (bar != W->ObjectsTB1) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), b->ImageIndex()), 0);
      }
      seen.push_back(b->ImageIndex());
    }
  }
}

}  // namespace
