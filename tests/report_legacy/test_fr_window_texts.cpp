// What a user reads and sees on the older engine's windows: the captions of their buttons,
// boxes and groups are texts (a number without a text would leave them empty), the password
// dialog says what it asks for, and every speed button of the preview and of the rich-text
// editor shows a picture and names what it does.
#include "FrTestSupport.h"
#include "GuiTestUtil.h"

#include "gui/Application.h"
#include "gui/Buttons.h"
#include "gui/ComboBox.h"
#include "gui/Pictures.h"
#include "gui/StdCtrls.h"
#include "report_legacy/FR_Ctrls.h"
#include "report_legacy/FR_PrDlg.h"
#include "report_legacy/FR_Rich.h"
#include "report_legacy/FR_Utils.h"
#include "report_legacy/FR_View.h"
#include "report_legacy/FR_passw.h"

#include <QDir>
#include <QImage>

#include <functional>
#include <memory>

namespace {

class FrWindowTexts : public frtest::TEngineTest {};

// The captions a person reads on the window's buttons, check boxes, groups and the window
// itself, by control name, that are empty. A bare box whose label stands beside it (a check
// box no wider than its box) has no caption of its own.
std::vector<String> EmptyCaptions(TComponent* Window) {
  std::vector<String> empty;
  std::function<void(TComponent*)> walk = [&](TComponent* c) {
    auto* control = dynamic_cast<TControl*>(c);
    bool captioned = (dynamic_cast<TButtonControl*>(c) && control->Width() > 20) || dynamic_cast<TCustomGroupBox*>(c) ||
                     dynamic_cast<TCustomForm*>(c);
    if (control && captioned && control->Caption().empty()) empty.push_back(c->Name());
    for (int i = 0; i < c->ComponentCount(); ++i) walk(c->Components(i));
  };
  walk(Window);
  return empty;
}

// The speed buttons of the window, each with its hint, and whether it has a picture.
struct TButtonSeen {
  String Name, Hint;
  bool Picture;
};
std::vector<TButtonSeen> SpeedButtons(TComponent* Window) {
  std::vector<TButtonSeen> seen;
  for (int i = 0; i < Window->ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TfrSpeedButton*>(Window->Components(i)); b && b->Width() > 0 && b->Visible())
      seen.push_back({b->Name(), b->Hint(), b->Glyph() && !b->Glyph()->Empty()});
  return seen;
}

TEST_F(FrWindowTexts, ThePasswordDialogSaysWhatItAsksFor) {
  TfrPasswForm form(nullptr);
  form.InitForm();
  EXPECT_EQ(form.Caption(), "密码");
  EXPECT_EQ(form.L1->Caption(), "此报表受密码保护。");
  EXPECT_EQ(form.L2->Caption(), "输入密码:");
  EXPECT_EQ(form.OK->Caption(), "确定");
  EXPECT_EQ(form.Cancel->Caption(), "取消");
  EXPECT_TRUE(EmptyCaptions(&form).empty());
}

// Every number a window of the older engine reads has a text: a missing one would leave its
// caption, hint, menu item or list entry empty.
TEST_F(FrWindowTexts, EveryNumberTheWindowsReadHasAText) {
  auto range = [](int First, int Last) {
    std::vector<int> ids;
    for (int id = First; id <= Last; ++id) ids.push_back(id);
    return ids;
  };
  auto join = [](std::initializer_list<std::vector<int>> Parts) {
    std::vector<int> all;
    for (const auto& p : Parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::pair<const char*, std::vector<int>> windows[] = {
      {"buttons", {55000, 55001}},
      {"find dialog", range(53000, 53006)},
      {"preview", join({range(53020, 53032), range(55004, 55006), {55207, 55211}})},
      // The label below the collate box has no text of its own.
      {"print dialog", join({range(53040, 53048), range(53050, 53055)})},
      {"printer and paper lists", join({range(55007, 55074), {55435}})},
      // Plain text has a single format; the other kinds five each.
      {"display format", join({{53420}, range(53422, 53424), range(55130, 55134), {55150}, range(55155, 55182)})},
      {"rich text editor", join({range(53560, 53573), range(53575, 53577)})},
      {"password", range(55653, 55655)},
      {"progress and messages", join({range(55199, 55210), {55345, 55439}})},
      {"band kinds", range(55077, 55099)},
  };
  for (const auto& [window, ids] : windows)
    for (int id : ids) EXPECT_FALSE(LocaleText(id).empty()) << window << ": " << id;
}

TEST_F(FrWindowTexts, ThePrintAndFindDialogsCaptionEveryControl) {
  TfrPrintForm print(nullptr);
  print.InitForm();
  print.Show();
  Application->ProcessMessages();
  EXPECT_EQ(EmptyCaptions(&print), std::vector<String>{});
  EXPECT_EQ(print.CB2->Items()->CommaText(), "全部页,奇数页,偶数页");
  print.Hide();

  TfrPreviewSearchForm find(nullptr);
  find.InitForm();
  find.Show();
  Application->ProcessMessages();
  EXPECT_EQ(EmptyCaptions(&find), std::vector<String>{});
  find.Hide();
}

TEST_F(FrWindowTexts, TheRichTextEditorsButtonsShowPicturesAndSayWhatTheyDo) {
  TfrRichForm* form = RichForm();
  form->SetBounds(0, 0, 600, 300);
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(form->Caption(), "编辑 RTF 文本");
  std::vector<TButtonSeen> buttons = SpeedButtons(form);
  EXPECT_GE(buttons.size(), 14u);
  for (const TButtonSeen& b : buttons) {
    EXPECT_FALSE(b.Hint.empty()) << b.Name;
    EXPECT_TRUE(b.Picture) << b.Name;
  }
  EXPECT_EQ(form->BoldButton->Hint(), "粗体");
  EXPECT_EQ(form->OpenButton->Hint(), "打开文件");
  EXPECT_EQ(form->OkBtn->Hint(), "确定");
  // The bar as a person sees it: a picture in each button.
  form->SpeedBar->Repaint();
  QImage bar = guitest::WidgetOf(form->SpeedBar)->grab().toImage();
  QDir().mkpath("screens");
  EXPECT_TRUE(bar.save("screens/report_legacy_rich_editor_bar.png"));
  for (TfrSpeedButton* b : {form->OpenButton, form->BoldButton, form->CenterAlign, form->OkBtn}) {
    const QColor face = bar.pixelColor(b->Left() + 1, b->Top() + 1);
    int drawn = 0;
    for (int y = b->Top() + 3; y < b->Top() + b->Height() - 3; ++y)
      for (int x = b->Left() + 3; x < b->Left() + b->Width() - 3; ++x) {
        QColor c = bar.pixelColor(x, y);
        drawn += std::abs(c.red() - face.red()) + std::abs(c.green() - face.green()) + std::abs(c.blue() - face.blue()) > 60;
      }
    EXPECT_GT(drawn, 20) << b->Name();
  }
  form->Hide();
}

TEST_F(FrWindowTexts, ThePreviewsButtonsShowPicturesAndSayWhatTheyDo) {
  auto* form = new TfrPreviewForm(nullptr);
  std::unique_ptr<TfrPreviewForm> hold(form);
  form->InitForm();
  form->SetBounds(0, 0, 700, 400);
  form->Show();
  Application->ProcessMessages();
  struct TCase {
    TfrSpeedButton* Button;
    const char* Hint;  // the page setup button has none of its own
  };
  const TCase cases[] = {{form->LoadBtn, "打开"}, {form->SaveBtn, "保存"},  {form->PrintBtn, "打印"},
                         {form->FindBtn, "查找"}, {form->ExitBtn, "关闭"}, {form->PageSetupBtn, ""}};
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Button->Hint(), c.Hint) << c.Button->Name();
    EXPECT_TRUE(c.Button->Glyph() && !c.Button->Glyph()->Empty()) << c.Button->Name();
  }
  form->Hide();
}

}  // namespace
