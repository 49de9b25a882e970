// The desktop's theme: theme data opens for the classes the libraries draw, the parts come out
// as the toolkit's style draws those elements itself, and the toolkit's classic style (or a
// change of style) is the switch.
#include "gui/Application.h"
#include "gui/Forms.h"
#include "gui/Graphics_p.h"
#include "gui/Messages.h"
#include "gui/SystemBroadcast.h"
#include "gui/StyleTheme.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// Puts the toolkit's style of the test's start back at its end.
class TStyleRestore {
public:
  TStyleRestore() : FName(QApplication::style()->name()) {}
  // The style is made anew from its name because setStyle takes ownership of the new style and
  // deletes the one it replaces, so a kept pointer would dangle.
  ~TStyleRestore() { QApplication::setStyle(QStyleFactory::create(FName)); }

private:
  QString FName;
};

// QRect's right() and bottom() lie inside the rectangle: here 64 and 27. TRect's edges lie outside
// it, so Themed adds 1 and passes 65 and 28. The part leaves a margin in the 80 by 40 picture.
const QRect kPart(5, 4, 60, 24);

// The part drawn through the backend into a white bitmap.
QImage Themed(const char* Class, int Part, int State, const TRect* Clip = nullptr) {
  TBitmap b;
  b.SetSize(80, 40);
  HTHEME t = OpenThemeData(0, Class);
  EXPECT_NE(t, 0) << Class;
  EXPECT_EQ(DrawThemeBackground(t, b.Canvas()->Handle(), Part, State,
                                TRect{kPart.left(), kPart.top(), kPart.right() + 1, kPart.bottom() + 1}, Clip),
            S_OK);
  CloseThemeData(t);
  // Both pictures end up as RGB32, so their pixels can be compared directly with those from
  // Styled.
  return ImageOf(b).convertToFormat(QImage::Format_RGB32);
}

// The style's own drawing of an element on white.
QImage Styled(const std::function<void(QPainter&)>& Draw) {
  QImage img(80, 40, QImage::Format_RGB32);
  // A new QImage has undefined contents, so it must be filled before the style draws on it.
  img.fill(Qt::white);
  QPainter p(&img);
  Draw(p);
  return img;
}

// Pixels that differ inside the part's rectangle (a style may draw a border just past it).
int Differences(const QImage& A, const QImage& B) {
  int n = 0;
  for (int y = kPart.top(); y <= kPart.bottom(); ++y)
    for (int x = kPart.left(); x <= kPart.right(); ++x) {
      QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      // A pixel counts once if one or more channels are off by more than 2: red 200 against 202 is
      // equal, 200 against 203 is a difference.
      if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2) ++n;
    }
  return n;
}

// Fills the fields all options share, with the same rectangle that Themed draws into. Fields of
// one option type, such as a header's position, are left to the caller.
template <class O> O StyleOption(QStyle::State S) {
  O o;
  o.rect = kPart;
  o.state = S;
  o.palette = QApplication::palette();
  return o;
}

TEST(DesktopTheme, TheClassesTheLibrariesDrawOpenUnderTheDesktopsStyle) {
  TThemeBackendScope desktop(DesktopThemeBackend());
  // Under the "windows" style no theme is active and no class opens, so the checks below would
  // mean nothing; the test stops here instead.
  ASSERT_NE(QApplication::style()->name().toLower(), "windows");
  EXPECT_TRUE(IsThemeActive());
  // The last two names test the lookup: "button" opens whatever its case, and "Clock;Header" is a
  // list that opens through Header, since Clock alone gives 0 below.
  for (const char* name : {"Button", "ComboBox", "Edit", "Header", "Progress", "ScrollBar", "Spin", "Tab", "ToolBar",
                           "button", "Clock;Header"}) {
    HTHEME t = OpenThemeData(0, name);
    EXPECT_NE(t, 0) << name;
    EXPECT_EQ(CloseThemeData(t), S_OK) << name;
  }
  for (const char* name : {"Clock", "TreeView", "ExplorerBar", ""}) EXPECT_EQ(OpenThemeData(0, name), 0) << name;
  // The number was not handed out by OpenThemeData, so closing it must be refused rather than
  // accepted quietly.
  EXPECT_EQ(CloseThemeData(12345), E_INVALIDARG);

  HTHEME button = OpenThemeData(0, "Button");
  TSize check, radio;
  // Part 3 is the check box and part 2 the radio button, as in the drawing table of the next test;
  // their sizes must be the style's own indicator metrics.
  EXPECT_EQ(GetThemePartSize(button, nullptr, 3, 5, nullptr, TS_TRUE, check), S_OK);
  EXPECT_EQ(GetThemePartSize(button, nullptr, 2, 1, nullptr, TS_TRUE, radio), S_OK);
  EXPECT_EQ(check.cx, QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth));
  EXPECT_EQ(radio.cy, QApplication::style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight));
  COLORREF text = 0;
  EXPECT_EQ(GetThemeColor(button, 1, 1, 3803, text), S_OK);
  // The expected value is rebuilt channel by channel because COLORREF keeps red in its lowest
  // byte, unlike Qt's packed colour.
  EXPECT_EQ(text, COLORREF(RGB(QApplication::palette().color(QPalette::ButtonText).red(),
                              QApplication::palette().color(QPalette::ButtonText).green(),
                              QApplication::palette().color(QPalette::ButtonText).blue())));
  String file, colour, size;
  EXPECT_EQ(GetCurrentThemeName(file, colour, size), S_OK);
  // The style's name stands where a theme file's name would; the colour and size strings are not
  // checked.
  EXPECT_EQ(file, QApplication::style()->name().toStdString());
  CloseThemeData(button);
}

TEST(DesktopTheme, PartsAreTheStylesOwnDrawingInEachState) {
  TThemeBackendScope desktop(DesktopThemeBackend());
  // The drawing lambdas in the table use this pointer, so the style must not be changed while the
  // table is in use.
  QStyle* style = QApplication::style();
  using S = QStyle;
  // Each row pairs a class, part and state with the style call that must give the same picture.
  // Button states 1 to 4 differ just in their flags: normal, with the mouse over it, pressed, and
  // disabled, which is the lack of State_Enabled.
  const struct {
    const char* Class;
    int Part, State;
    std::function<void(QPainter&)> Draw;
  } cases[] = {
      {"Button", 1, 1, [&](QPainter& p) { auto o = StyleOption<QStyleOptionButton>(S::State_Enabled | S::State_Raised); style->drawControl(S::CE_PushButtonBevel, &o, &p); }},
      {"Button", 1, 2, [&](QPainter& p) { auto o = StyleOption<QStyleOptionButton>(S::State_Enabled | S::State_Raised | S::State_MouseOver); style->drawControl(S::CE_PushButtonBevel, &o, &p); }},
      {"Button", 1, 3, [&](QPainter& p) { auto o = StyleOption<QStyleOptionButton>(S::State_Enabled | S::State_Raised | S::State_Sunken); style->drawControl(S::CE_PushButtonBevel, &o, &p); }},
      {"Button", 1, 4, [&](QPainter& p) { auto o = StyleOption<QStyleOptionButton>(S::State_Raised); style->drawControl(S::CE_PushButtonBevel, &o, &p); }},
      {"Button", 3, 1, [&](QPainter& p) { auto o = StyleOption<QStyleOptionButton>(S::State_Enabled | S::State_Off); style->drawPrimitive(S::PE_IndicatorCheckBox, &o, &p); }},
      {"Button", 3, 5, [&](QPainter& p) { auto o = StyleOption<QStyleOptionButton>(S::State_Enabled | S::State_On); style->drawPrimitive(S::PE_IndicatorCheckBox, &o, &p); }},
      {"Button", 3, 9, [&](QPainter& p) { auto o = StyleOption<QStyleOptionButton>(S::State_Enabled | S::State_NoChange); style->drawPrimitive(S::PE_IndicatorCheckBox, &o, &p); }},
      {"Button", 2, 5, [&](QPainter& p) { auto o = StyleOption<QStyleOptionButton>(S::State_Enabled | S::State_On); style->drawPrimitive(S::PE_IndicatorRadioButton, &o, &p); }},
      {"Header", 1, 3, [&](QPainter& p) { auto o = StyleOption<QStyleOptionHeader>(S::State_Enabled | S::State_Raised | S::State_Horizontal | S::State_Sunken); o.orientation = Qt::Horizontal; o.position = QStyleOptionHeader::Middle; style->drawControl(S::CE_HeaderSection, &o, &p); }},
      {"ToolBar", 1, 2, [&](QPainter& p) { auto o = StyleOption<QStyleOptionToolButton>(S::State_Enabled | S::State_AutoRaise | S::State_MouseOver | S::State_Raised); style->drawPrimitive(S::PE_PanelButtonTool, &o, &p); }},
      {"Edit", 1, 5, [&](QPainter& p) { auto o = StyleOption<QStyleOptionFrame>(S::State_Enabled | S::State_Sunken | S::State_HasFocus); o.lineWidth = style->pixelMetric(S::PM_DefaultFrameWidth, &o); style->drawPrimitive(S::PE_PanelLineEdit, &o, &p); }},
      {"Tab", 1, 3, [&](QPainter& p) { auto o = StyleOption<QStyleOptionTab>(S::State_Enabled | S::State_Selected); o.shape = QTabBar::RoundedNorth; o.position = QStyleOptionTab::Middle; style->drawControl(S::CE_TabBarTabShape, &o, &p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Class << " part " << c.Part << " state " << c.State);
    // Up to 8 of the part's 60 x 24 = 1440 pixels may differ.
    EXPECT_LE(Differences(Themed(c.Class, c.Part, c.State), Styled(c.Draw)), 8);
  }
  // The states reach the style: a pressed button is not a normal one, a checked box not an
  // empty one.
  EXPECT_GT(Differences(Themed("Button", 1, 1), Themed("Button", 1, 3)), 20);
  EXPECT_GT(Differences(Themed("Button", 3, 1), Themed("Button", 3, 5)), 5);
  // Pieces of larger controls are drawn, and their states differ too.
  for (const auto& [cls, part] : {std::pair{"ComboBox", 1}, std::pair{"Spin", 1}, std::pair{"Spin", 2},
                                  std::pair{"ScrollBar", 3}, std::pair{"Progress", 3}}) {
    SCOPED_TRACE(testing::Message() << cls << " part " << part);
    // There is no reference drawing for these pieces, so they are compared with a blank white
    // picture: more than 40 differing pixels means that something was drawn.
    EXPECT_GT(Differences(Themed(cls, part, 1), Styled([](QPainter&) {})), 40);
  }
  EXPECT_GT(Differences(Themed("ScrollBar", 1, 1), Styled([](QPainter&) {})), 40);  // an up arrow
  EXPECT_GT(Differences(Themed("ScrollBar", 1, 1), Themed("ScrollBar", 1, 5)), 5);  // not a down arrow
  // A part the class does not have draws nothing and says so.
  TBitmap b;
  b.SetSize(10, 10);
  HTHEME t = OpenThemeData(0, "Button");
  EXPECT_NE(DrawThemeBackground(t, b.Canvas()->Handle(), 77, 1, TRect{0, 0, 10, 10}, nullptr), S_OK);
  CloseThemeData(t);
}

TEST(DesktopTheme, TheClipLimitsThePartAndTextTakesTheStylesColour) {
  TThemeBackendScope desktop(DesktopThemeBackend());
  // The clip ends inside the part, which spans x from 5 to 64. Columns from 36 on must stay white
  // and columns 0 to 34 must match the unclipped drawing; column 35, at the edge, is not checked.
  const TRect left{0, 0, 35, 40};
  QImage clipped = Themed("Button", 1, 1, &left), whole = Themed("Button", 1, 1);
  for (int y = 0; y < 40; ++y) {
    // The mask drops the top byte, so just the three colour channels are compared with white.
    for (int x = 36; x < 80; ++x) ASSERT_EQ(clipped.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
    for (int x = 0; x < 35; ++x) ASSERT_EQ(clipped.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
  }
  // Text in the style's button-text colour (made red for the test).
  const QPalette saved = QApplication::palette();
  QPalette red = saved;
  red.setColor(QPalette::ButtonText, QColor(220, 0, 0));
  // The palette belongs to the whole application, so the saved one has to go back once the text is
  // drawn.
  QApplication::setPalette(red);
  TBitmap b;
  b.SetSize(80, 30);
  HTHEME t = OpenThemeData(0, "Button");
  // A length of -1 means the text runs to its terminating zero.
  EXPECT_EQ(DrawThemeText(t, b.Canvas()->Handle(), 1, 1, "MMMM", -1, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0,
                          TRect{0, 0, 80, 30}),
            S_OK);
  CloseThemeData(t);
  // The checks above are EXPECT, not ASSERT, so this line is reached even when one of them fails.
  QApplication::setPalette(saved);
  int reddish = 0, dark = 0;
  const QImage img = ImageOf(b);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      const QRgb c = img.pixel(x, y);
      // The full text colour (220, 0, 0) counts as reddish. An edge pixel halfway to white, about
      // (237, 127, 127), counts as neither, so smoothed glyph edges do not disturb the result.
      if (qRed(c) > 150 && qGreen(c) < 120 && qBlue(c) < 120) ++reddish;
      if (qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100) ++dark;
    }
  EXPECT_GT(reddish, 20);
  // A single dark pixel would mean text drawn in a colour other than the palette's red.
  EXPECT_EQ(dark, 0);
}

TEST(DesktopTheme, DrawingGoesOnOverAPart) {
  TThemeBackendScope desktop(DesktopThemeBackend());
  TBitmap b;
  b.SetSize(20, 20);
  // One device context serves both the themed part and the plain fill after it, so state left
  // behind by the style's painting would spoil the second drawing.
  HDC dc = b.Canvas()->Handle();
  HTHEME t = OpenThemeData(0, "Button");
  DrawThemeBackground(t, dc, 1, 1, TRect{0, 0, 20, 20}, nullptr);
  CloseThemeData(t);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, TRect{8, 8, 12, 12}, black);
  DeleteObject(black);
  // Pixel (10, 10) lies inside the square from 8 to 12, so black here means the fill landed on top
  // of the part and in the right place.
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(10, 10)), TColor(0));
}

TEST(DesktopTheme, TheClassicStyleIsTheSwitchAndAChangeOfStyleIsToldToEveryWindow) {
  // Declared first and so destroyed last: the old style comes back after the form is gone.
  TStyleRestore restore;
  TForm form(nullptr);  // the toolkit tells its windows of a new style
  form.Show();
  Application->ProcessMessages();
  int changes = 0;
  // The handler refers to the local counter, so the window must be released before the test
  // returns.
  HWND receiver = AllocateHWnd([&](TMessage& M) {
    if (M.Msg == WM_THEMECHANGED) ++changes;
  });
  UseDesktopTheme();
  EXPECT_EQ(ThemeBackend(), DesktopThemeBackend());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(IsThemeActive());

  QApplication::setStyle(QStyleFactory::create("windows"));
  Application->ProcessMessages();
  // At least 2, because a change of style may be announced more than once.
  EXPECT_GE(changes, 2);
  EXPECT_FALSE(IsThemeActive());
  EXPECT_EQ(OpenThemeData(0, "Button"), 0);

  // Leaving the classic style must bring the theme back without another call to UseDesktopTheme.
  QApplication::setStyle(QStyleFactory::create("fusion"));
  Application->ProcessMessages();
  EXPECT_GE(changes, 3);
  EXPECT_TRUE(IsThemeActive());

  // UseDesktopTheme is not undone by a scope object as in the other tests, so the classic backend
  // is set by hand and the windows are told.
  SetThemeBackend(ClassicThemeBackend());
  SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
  DeallocateHWnd(receiver);
}

}  // namespace
