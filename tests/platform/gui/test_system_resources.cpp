// What the system holds for the program (its string table, the message font, the combo
// arrow bitmap), the main window's hooks, a locale change as the system would announce it, and
// whether the program's window is the active one.
#include "StdTestUtil.h"

#include "core/FormatSettings.h"
#include "core/Scope.h"
#include "gui/SysResources.h"

using namespace stdtest;

// Checks the strings, message font and arrow bitmap that the system layer hands out, then the way
// of a simulated locale change through the main window's hooks, and last the active window.
// HookFixture is both the form fixture and the object whose methods are the hooks. It makes its
// own form the main form, and TearDown undoes that and resets the format settings, as both are
// shared by the whole program. The hooks write into one list, so a single comparison shows who was
// called and in which order.
TEST(SystemResources, StringTableMessageFontAndComboArrow) {
  struct {
    int Id;
    const char* Text;
  } strings[] = {{61258, "上个月|"}, {61259, "上一年|"}, {61260, "下个月|"},
                 {61261, "下一年|"},      {61262, "选择日期"},   {61263, ""}};
  for (auto& s : strings) EXPECT_EQ(LoadStr(s.Id), s.Text) << s.Id;

  NONCLIENTMETRICS m;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 340, &m, 0));
  EXPECT_EQ(m.lfMessageFont.lfFaceName, "宋体");
  // A negative height is the height of the characters in pixels, without the leading. It must come
  // through CreateFontIndirect and TFont unchanged.
  EXPECT_EQ(m.lfMessageFont.lfHeight, -12);
  EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 100, &m, 0)) << "a wrong size fails";
  EXPECT_FALSE(SystemParametersInfo(42, 340, &m, 0));
  TFont font;
  font.SetHandle(CreateFontIndirect(m.lfMessageFont));
  EXPECT_EQ(font.Height(), -12);

  TBitmap arrow;
  ASSERT_TRUE(LoadSystemBitmap(OBM_COMBO, &arrow));
  EXPECT_FALSE(LoadSystemBitmap(32739, &arrow));
  std::vector<std::string> rows;
  for (int y = 0; y < arrow.Height(); ++y) {
    std::string row;
    // Black pixels become 'k' and others '.', so a failed comparison prints both arrows as
    // pictures. The bitmap has to be 13 wide and 7 high.
    for (int x = 0; x < arrow.Width(); ++x) row += ColorToRGB(arrow.Canvas()->Pixels(x, y)) == 0 ? 'k' : '.';
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{".............", ".............", "...kkkkkkk...", "....kkkkk....",
                                            ".....kkk.....", "......k......", "............."}));
}

namespace {

// Hooks are methods of objects.
struct THookProbe : TObject {
  std::vector<std::string> Seen;
  bool Claim = false;
  // Notes the date format in force at the moment of the call, which is how the test sees that the
  // settings changed first. Returning true claims the message and ends its way; other messages are
  // neither noted nor claimed.
  bool First(TMessage& M) {
    if (M.Msg == WM_WININICHANGE) Seen.push_back("first:" + FormatSettings().ShortDateFormat);
    return Claim && M.Msg == WM_WININICHANGE;
  }
  bool Second(TMessage& M) {
    if (M.Msg == WM_WININICHANGE) Seen.push_back("second");
    return false;
  }
};

struct HookFixture : FormFixture, THookProbe {
  TForm* OldMain = nullptr;
  void SetUp() override {
    FormFixture::SetUp();
    OldMain = Application->MainForm();
    Application->SetMainForm(Form);
  }
  void TearDown() override {
    // Put back before the base class tears down, so that the application does not keep the test's
    // form as its main form.
    Application->SetMainForm(OldMain);
    ResetFormatSettings();
    FormFixture::TearDown();
  }
};

}  // namespace

TEST_F(HookFixture, HooksSeeTheMainWindowsMessagesFirstInOrder) {
  THookProbe* probe = this;
  // Kept as named values because unhooking has to be given the same object and method as hooking.
  const TWindowHook first(probe, &THookProbe::First), second(probe, &THookProbe::Second);
  Application->HookMainWindow(first);
  Application->HookMainWindow(second);
  TFormatSettings dmy = FormatSettings();
  dmy.ShortDateFormat = "dd/mm/yyyy";
  SimulateLocaleChange(dmy);
  EXPECT_EQ(Seen, (std::vector<std::string>{"first:dd/mm/yyyy", "second"})) << "the settings change before the hooks";
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd/mm/yyyy");
  Claim = true;
  Seen.clear();
  SimulateLocaleChange(dmy);
  EXPECT_EQ(Seen, (std::vector<std::string>{"first:dd/mm/yyyy"})) << "a claimed message goes no further";
  Application->UnhookMainWindow(first);
  Seen.clear();
  // Claim is still true, but First is unhooked, so Second gets the message again. The switch holds
  // back only the change of the settings, not the hooks, and is set back right after because it
  // belongs to the whole application.
  Application->SetUpdateFormatSettings(false);
  TFormatSettings ymd = FormatSettings();
  ymd.ShortDateFormat = "yyyy/mm/dd";
  SimulateLocaleChange(ymd);
  Application->SetUpdateFormatSettings(true);
  EXPECT_EQ(Seen, (std::vector<std::string>{"second"}));
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd/mm/yyyy") << "settings kept when the application does not follow";
  Application->UnhookMainWindow(second);
  EXPECT_EQ(Application->MainWindowHookCount(), 0);
  // Another form's messages pass no hook.
  Application->HookMainWindow(second);
  Seen.clear();
  TForm other(Application);
  // The same message as before sent to a form that is not the main form, so the form is the only
  // difference.
  other.Perform(WM_WININICHANGE, 0, 0);
  EXPECT_TRUE(Seen.empty());
  Application->UnhookMainWindow(second);
}

TEST(ActiveWindow, OwnWhileTheApplicationIsActive) {
  ASSERT_TRUE(Application->Active());
  EXPECT_TRUE(ActiveWindowIsOwn());
}
