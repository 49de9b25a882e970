// The desktop's theme: the visual-styles calls answered by the toolkit's style. Each theme
// class the libraries use maps its parts and states onto the style's own elements, drawn into
// a transparent picture of the part's size on the device and then onto the context (so any
// context, a page being recorded included, gets them). Parts the style draws only as a piece of
// a larger control (a combo box's button, a scroll bar's arrow or thumb, a spin box's halves)
// are cut from that control drawn around them.
#include "gui/StyleTheme.h"

#include "gui/GdiDC.h"
#include "gui/GdiText.h"
#include "gui/QtBridge_p.h"
#include "gui/SystemBroadcast.h"
#include "core/StrUtils.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include <functional>
#include <map>

namespace {

// OpenThemeData turns a class name into one of these values and keeps it under the new handle.
// Later calls get the value back through ClassOf and branch on it, so a new class needs an entry
// in kClasses and a case in PaintPart; the other switches have defaults.
enum class TThemeClass { Button, ComboBox, Edit, Header, Progress, ScrollBar, Spin, Tab, ToolBar };

// The names are in capitals because OpenThemeData upper-cases each requested name before comparing
// for equality. An entry with a small letter would never match.
const struct {
  const char* Name;
  TThemeClass Class;
} kClasses[] = {
    {"BUTTON", TThemeClass::Button},       {"COMBOBOX", TThemeClass::ComboBox}, {"EDIT", TThemeClass::Edit},
    {"HEADER", TThemeClass::Header},       {"PROGRESS", TThemeClass::Progress}, {"SCROLLBAR", TThemeClass::ScrollBar},
    {"SPIN", TThemeClass::Spin},           {"TAB", TThemeClass::Tab},           {"TOOLBAR", TThemeClass::ToolBar},
};

// Null when no application object exists or when it is not a QApplication, since only that kind
// owns a widget style. The part painters use the result unchecked: they run only for an open
// handle, and OpenThemeData gives one only while IsThemeActive finds a style.
QStyle* Style() { return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr; }

// Normal, hot, pressed, disabled: the four looks most parts have, in the platform's order.
enum class TLook { Normal, Hot, Pressed, Disabled };

// Starts from enabled and adds to it, except for the disabled look, which takes the enabled flag
// away again. Callers add flags for checked, focus or orientation to the result.
QStyle::State StateOf(TLook Look) {
  QStyle::State s = QStyle::State_Enabled;
  if (Look == TLook::Hot) s |= QStyle::State_MouseOver;
  if (Look == TLook::Pressed) s |= QStyle::State_Sunken;
  if (Look == TLook::Disabled) s &= ~QStyle::State_Enabled;
  return s;
}

// States 1..4 as normal, hot, pressed, disabled; anything else normal.
TLook LookOf(int State) {
  // The default matters to callers whose parts have more than four states: state 5 of a push
  // button, the default button, gets the normal look here and its extra feature in PaintButton.
  switch (State) {
    case 2: return TLook::Hot;
    case 3: return TLook::Pressed;
    case 4: return TLook::Disabled;
    default: return TLook::Normal;
  }
}

// O must be the exact option type the style expects for the element, because the option's
// constructor records the type and version that the style checks before casting. The direction is
// fixed because a right-to-left application would otherwise mirror the controls, and the pieces
// cut from them would change sides.
template <class O> O Option(const QRect& R, QStyle::State S) {
  O o;
  o.rect = R;
  o.state = S;
  o.palette = QApplication::palette();
  o.direction = Qt::LeftToRight;
  return o;
}

using TPainter = std::function<void(QPainter&, const QRect&)>;

// The piece Sub of a complex control drawn whole at Full, stretched over the target.
void DrawPiece(QPainter& P, const QRect& Target, QStyle::ComplexControl Control, QStyleOptionComplex& O,
               QStyle::SubControl Sub) {
  // O.rect must start at 0,0: the style's piece rectangle is in the same coordinates as O.rect and
  // is used directly as a position in the picture.
  QStyle* style = Style();
  const QRect piece = style->subControlRect(Control, &O, Sub, nullptr);
  // A style may have no such piece, for example a scroll bar without arrows. Nothing is drawn
  // then, and the caller still reports the part as known.
  if (piece.isEmpty()) return;
  QImage whole(O.rect.size(), QImage::Format_ARGB32_Premultiplied);
  whole.fill(Qt::transparent);
  {
    // The inner block ends this painter before the picture is copied from, so that all drawing is
    // finished and the picture is no longer in use as a paint device.
    QPainter w(&whole);
    style->drawComplexControl(Control, &O, &w, nullptr);
  }
  P.setRenderHint(QPainter::SmoothPixmapTransform);
  P.drawImage(Target, whole.copy(piece));
}

// ---------------------------------------------------------------- the classes' parts

bool PaintButton(int Part, int State, QPainter& P, const QRect& R) {
  // Each part painter returns false for a part or state it does not know, which
  // DrawThemeBackground turns into E_INVALIDARG. R starts at 0,0 and has the size of the picture
  // that P paints on.
  QStyle* style = Style();
  switch (Part) {
    case 1: {  // push button: normal, hot, pressed, disabled, default
      auto o = Option<QStyleOptionButton>(R, StateOf(LookOf(State)) | QStyle::State_Raised);
      if (State == 5) o.features |= QStyleOptionButton::DefaultButton;
      style->drawControl(QStyle::CE_PushButtonBevel, &o, &P, nullptr);
      return true;
    }
    case 2:    // radio button: unchecked and checked, four looks each
    case 3: {  // check box: unchecked, checked, mixed
      // The range check comes first because the arithmetic below counts in fours from state 1. For
      // a check box, state 11 gives kind (11 - 1) / 4 = 2, mixed, and look (11 - 1) % 4 + 1 = 3,
      // pressed. A radio button stops at 8, so its kind is only 0 or 1.
      if (State < 1 || State > (Part == 2 ? 8 : 12)) return false;
      const int kind = (State - 1) / 4;
      auto o = Option<QStyleOptionButton>(R, StateOf(LookOf((State - 1) % 4 + 1)));
      o.state |= kind == 0 ? QStyle::State_Off : kind == 1 ? QStyle::State_On : QStyle::State_NoChange;
      style->drawPrimitive(Part == 2 ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &o, &P, nullptr);
      return true;
    }
    case 4: {  // group box
      auto o = Option<QStyleOptionFrame>(R, QStyle::State_Enabled);
      o.lineWidth = 1;
      style->drawPrimitive(QStyle::PE_FrameGroupBox, &o, &P, nullptr);
      return true;
    }
    default: return false;
  }
}

// The control is four targets wide and one high: a target of 17 by 20 gives a combo box of 68 by
// 20. DrawPiece then stretches the arrow's rectangle to the target, whatever width the style gave
// it.
bool PaintComboBox(int Part, int State, QPainter& P, const QRect& R) {
  if (Part != 1) return false;
  // The button of a combo box drawn as wide as three of it, edit part on the left.
  auto o = Option<QStyleOptionComboBox>(QRect(0, 0, R.width() * 4, R.height()), StateOf(LookOf(State)));
  o.editable = true;
  o.frame = true;
  o.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxArrow | QStyle::SC_ComboBoxEditField;
  // Hot and pressed belong to the arrow alone, so it is named as the active sub-control; a style
  // can then light the button and not the whole combo box.
  if (LookOf(State) != TLook::Normal && LookOf(State) != TLook::Disabled) o.activeSubControls = QStyle::SC_ComboBoxArrow;
  DrawPiece(P, R, QStyle::CC_ComboBox, o, QStyle::SC_ComboBoxArrow);
  return true;
}

bool PaintEdit(int Part, int State, QPainter& P, const QRect& R) {
  // Part 0 is accepted as the edit field too, and drawn the same as part 1.
  if (Part != 1 && Part != 0) return false;
  // Normal, hot, selected, disabled, focused, read-only.
  QStyle::State s = StateOf(State == 4 ? TLook::Disabled : State == 2 ? TLook::Hot : TLook::Normal) | QStyle::State_Sunken;
  if (State == 5) s |= QStyle::State_HasFocus;
  if (State == 6) s |= QStyle::State_ReadOnly;
  auto o = Option<QStyleOptionFrame>(R, s);
  // The width is asked for with the option already filled in, so a style that varies its frame by
  // option or state can take them into account.
  o.lineWidth = Style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, nullptr);
  Style()->drawPrimitive(QStyle::PE_PanelLineEdit, &o, &P, nullptr);
  return true;
}

bool PaintHeader(int Part, int State, QPainter& P, const QRect& R) {
  // Part 1 is drawn as a middle section, 2 as the first and 3 as the last, which lets a style
  // leave out or add separators at the ends.
  if (Part < 1 || Part > 3) return false;
  auto o = Option<QStyleOptionHeader>(R, StateOf(LookOf(State)) | QStyle::State_Raised | QStyle::State_Horizontal);
  o.orientation = Qt::Horizontal;
  o.position = Part == 2 ? QStyleOptionHeader::Beginning : Part == 3 ? QStyleOptionHeader::End : QStyleOptionHeader::Middle;
  Style()->drawControl(QStyle::CE_HeaderSection, &o, &P, nullptr);
  return true;
}

// Parts 1 and 2 are the groove, 3 and 4 the filled contents, with the even ones vertical. Progress
// 1 of 0 to 1 makes the contents fill all of R, so the caller sets the bar's length by the
// rectangle it passes. A maximum equal to the minimum would ask the style for a busy indicator.
bool PaintProgress(int Part, int State, QPainter& P, const QRect& R) {
  if (Part < 1 || Part > 4) return false;
  const bool vertical = Part == 2 || Part == 4;
  auto o = Option<QStyleOptionProgressBar>(R, QStyle::State_Enabled | (vertical ? QStyle::State_None : QStyle::State_Horizontal));
  o.minimum = 0;
  o.maximum = 1;
  o.progress = 1;
  Style()->drawControl(Part <= 2 ? QStyle::CE_ProgressBarGroove : QStyle::CE_ProgressBarContents, &o, &P, nullptr);
  return true;
}

bool PaintScrollBar(int Part, int State, QPainter& P, const QRect& R) {
  // Arrows (four directions, four looks each), thumbs, tracks; grippers are part of the thumb.
  if (Part == 8 || Part == 9) return true;
  bool vertical = false;
  QStyle::SubControl sub = QStyle::SC_None;
  TLook look = LookOf(State);
  switch (Part) {
    case 1: {
      // State 7 gives direction (7 - 1) / 4 = 1, down: vertical, the add-line arrow, and look (7 -
      // 1) % 4 + 1 = 3, pressed. State 10 gives direction 2, left: horizontal, the sub-line arrow,
      // and look 2, hot. The look set above is replaced because LookOf would take the raw state 10
      // for normal.
      if (State < 1 || State > 16) return false;
      const int direction = (State - 1) / 4;  // up, down, left, right
      vertical = direction < 2;
      sub = direction % 2 == 0 ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine;
      look = LookOf((State - 1) % 4 + 1);
      break;
    }
    case 2: case 3: vertical = Part == 3; sub = QStyle::SC_ScrollBarSlider; break;
    case 4: case 5: sub = Part == 4 ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage; break;
    case 6: case 7: vertical = true; sub = Part == 6 ? QStyle::SC_ScrollBarSubPage : QStyle::SC_ScrollBarAddPage; break;
    default: return false;
  }
  // Across is the bar's thickness and along the piece's extent in the bar's direction. The bar is
  // eight times the larger of the two, to leave room for arrows, thumb and both tracks: a 17 by 17
  // arrow is cut from a bar 136 long, a vertical thumb 17 wide and 40 high from one 320 long.
  const int across = vertical ? R.width() : R.height(), along = vertical ? R.height() : R.width();
  const int length = std::max(along, across) * 8;
  QStyle::State s = StateOf(look) | (vertical ? QStyle::State_None : QStyle::State_Horizontal);
  auto o = Option<QStyleOptionSlider>(vertical ? QRect(0, 0, across, length) : QRect(0, 0, length, across), s);
  o.orientation = vertical ? Qt::Vertical : Qt::Horizontal;
  o.minimum = 0;
  o.maximum = 100;
  o.pageStep = 20;
  // The thumb sits in the middle so that there is track on both sides of it. At 0 the track before
  // the thumb would be empty, and DrawPiece would draw nothing for it.
  o.sliderPosition = o.sliderValue = 50;
  // Only the wanted piece is asked for; its place still follows from the whole bar's layout, which
  // the range, page and position decide.
  o.subControls = sub;
  if (look == TLook::Hot || look == TLook::Pressed) o.activeSubControls = sub;
  DrawPiece(P, R, QStyle::CC_ScrollBar, o, sub);
  return true;
}

bool PaintSpin(int Part, int State, QPainter& P, const QRect& R) {
  if (Part < 1 || Part > 4) return false;
  // Parts 1 and 3 are both drawn as the up half and 2 and 4 as the down half, so a horizontal pair
  // looks like a vertical one. A target of 16 by 10 is cut from a spin box of 64 by 20.
  const bool up = Part == 1 || Part == 3;
  // A spin box twice the half's height, its edit part on the left.
  auto o = Option<QStyleOptionSpinBox>(QRect(0, 0, R.width() * 4, R.height() * 2), StateOf(LookOf(State)));
  o.frame = true;
  o.buttonSymbols = QAbstractSpinBox::UpDownArrows;
  // Styles draw a half grey when its step is not enabled, so both steps are allowed except in the
  // disabled look.
  o.stepEnabled = LookOf(State) == TLook::Disabled ? QAbstractSpinBox::StepNone
                                                   : QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  const QStyle::SubControl sub = up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
  o.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
  if (LookOf(State) == TLook::Hot || LookOf(State) == TLook::Pressed) o.activeSubControls = sub;
  DrawPiece(P, R, QStyle::CC_SpinBox, o, sub);
  return true;
}

bool PaintTab(int Part, int State, QPainter& P, const QRect& R) {
  // The pane is tested before the other parts because it ignores State and needs a different
  // option type from the tab itself.
  if (Part == 9) {  // the pane below the tabs
    auto o = Option<QStyleOptionTabWidgetFrame>(R, QStyle::State_Enabled);
    o.lineWidth = Style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, nullptr);
    o.shape = QTabBar::RoundedNorth;
    Style()->drawPrimitive(QStyle::PE_FrameTabWidget, &o, &P, nullptr);
    return true;
  }
  if (Part != 1) return false;
  // Normal, hot, selected, disabled, focused.
  QStyle::State s = StateOf(State == 4 ? TLook::Disabled : State == 2 ? TLook::Hot : TLook::Normal);
  // State 3 means selected here, not pressed, which is why LookOf is not used for tabs.
  if (State == 3) s |= QStyle::State_Selected;
  if (State == 5) s |= QStyle::State_HasFocus;
  auto o = Option<QStyleOptionTab>(R, s);
  o.shape = QTabBar::RoundedNorth;
  o.position = QStyleOptionTab::Middle;
  Style()->drawControl(QStyle::CE_TabBarTabShape, &o, &P, nullptr);
  return true;
}

bool PaintToolBar(int Part, int State, QPainter& P, const QRect& R) {
  if (Part < 1 || Part > 4) return false;
  // Normal, hot, pressed, disabled, checked, hot and checked.
  const TLook look = State == 6 ? TLook::Hot : State == 5 ? TLook::Normal : LookOf(State);
  QStyle::State s = StateOf(look) | QStyle::State_AutoRaise;
  if (look == TLook::Hot) s |= QStyle::State_Raised;
  if (State == 5 || State == 6) s |= QStyle::State_On;
  auto o = Option<QStyleOptionToolButton>(R, s);
  // Part 4 is the arrow alone, without a button panel behind it; it still takes the state's look
  // from the option.
  if (Part == 4) {
    Style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &o, &P, nullptr);
    return true;
  }
  Style()->drawPrimitive(QStyle::PE_PanelButtonTool, &o, &P, nullptr);
  return true;
}

bool PaintPart(TThemeClass Class, int Part, int State, QPainter& P, const QRect& R) {
  // There is no default case, so a compiler that warns about unhandled enum values points here
  // when a class is added.
  switch (Class) {
    case TThemeClass::Button: return PaintButton(Part, State, P, R);
    case TThemeClass::ComboBox: return PaintComboBox(Part, State, P, R);
    case TThemeClass::Edit: return PaintEdit(Part, State, P, R);
    case TThemeClass::Header: return PaintHeader(Part, State, P, R);
    case TThemeClass::Progress: return PaintProgress(Part, State, P, R);
    case TThemeClass::ScrollBar: return PaintScrollBar(Part, State, P, R);
    case TThemeClass::Spin: return PaintSpin(Part, State, P, R);
    case TThemeClass::Tab: return PaintTab(Part, State, P, R);
    case TThemeClass::ToolBar: return PaintToolBar(Part, State, P, R);
  }
  return false;
}

// Draws through a transparent picture of the rectangle's size on the device.
HRESULT DrawThrough(HDC DC, const TRect& Rect, const TRect* Clip, const TPainter& Paint) {
  // Paint is not called when the context is null or the rectangle is empty on the device; the
  // empty case counts as success.
  if (!DC) return E_INVALIDARG;
  const QRect device = DC->ToDeviceNormalized(Rect);
  if (device.isEmpty()) return S_OK;
  // The picture is in device pixels, while DrawQImage gets the rectangle in the context's own
  // units. On a context that maps 10 units to 20 pixels the part is drawn at 20 pixels, not
  // enlarged from 10.
  QImage image(device.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    Paint(p, QRect(QPoint(0, 0), device.size()));
  }
  // The clip is narrowed between save and restore, so the caller's clip region comes back
  // unchanged.
  const int saved = SaveDC(DC);
  if (Clip) IntersectClipRect(DC, Clip->Left, Clip->Top, Clip->Right, Clip->Bottom);
  // The corners are put in order because a rectangle may come in reversed: left 30 and right 10
  // become 10 and 30, matching the normalized device rectangle the picture was made for.
  DrawQImage(DC, TRect{std::min(Rect.Left, Rect.Right), std::min(Rect.Top, Rect.Bottom), std::max(Rect.Left, Rect.Right),
                       std::max(Rect.Top, Rect.Bottom)},
             image);
  RestoreDC(DC, saved);
  return S_OK;
}

QColor TextColour(TThemeClass Class, int Part, int State) {
  const QPalette palette = QApplication::palette();
  // Radio buttons, check boxes and group boxes count states in fours, so 4, 8 and 12 are disabled:
  // (8 - 1) % 4 = 3. Elsewhere, push buttons included, only state 4 is. State 0 gives -1 % 4 = -1
  // and so counts as enabled.
  const bool disabled = (Class == TThemeClass::Button && Part >= 2 && (State - 1) % 4 == 3) ||
                        (!(Class == TThemeClass::Button && Part >= 2) && State == 4);
  const QPalette::ColorGroup group = disabled ? QPalette::Disabled : QPalette::Active;
  switch (Class) {
    case TThemeClass::Edit: return palette.color(group, QPalette::Text);
    case TThemeClass::Tab: return palette.color(group, QPalette::WindowText);
    default: return palette.color(group, QPalette::ButtonText);
  }
}

// ---------------------------------------------------------------- the backend

class TDesktopTheme : public TThemeBackend {
public:
  bool IsThemeActive() override {
    QStyle* style = Style();
    // The whole name is compared, so a style whose name merely begins with "windows" still counts
    // as a theme.
    return style && style->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
  }

  HTHEME OpenThemeData(HWND, const String& ClassList) override {
    if (!IsThemeActive()) return 0;
    // ClassList holds names separated by semicolons, and the first known one wins: "Foo;Button"
    // skips "FOO" and opens "BUTTON". Moving start past end before the search also ends the loop,
    // since after the last name start is size + 1. An empty list makes one pass with an empty name
    // and returns 0.
    for (std::size_t start = 0; start <= ClassList.size();) {
      std::size_t end = ClassList.find(';', start);
      if (end == String::npos) end = ClassList.size();
      const String key = UpperCase(Trim(std::string_view(ClassList).substr(start, end - start)));
      start = end + 1;
      for (const auto& c : kClasses)
        if (key == c.Name) {
          FOpen[++FNext] = c.Class;
          return FNext;
        }
    }
    return 0;
  }

  // Erase returns the number of entries removed, so closing a handle twice, or one never opened,
  // gives E_INVALIDARG.
  HRESULT CloseThemeData(HTHEME Theme) override { return FOpen.erase(Theme) ? S_OK : E_INVALIDARG; }

  HRESULT GetCurrentThemeName(String& FileName, String& ColorName, String& SizeName) override {
    QStyle* style = Style();
    if (!style) return E_FAIL;
    FileName = FromQString(style->name());
    ColorName = "NormalColor";
    SizeName = "NormalSize";
    return S_OK;
  }

  HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int Part, int State, const TRect& Rect, const TRect* Clip) override {
    const TThemeClass* c = ClassOf(Theme);
    if (!c) return E_INVALIDARG;
    // It starts as true because DrawThrough may return without running the painter, and its own
    // result must then stand. When the painter does run and refuses the part, E_INVALIDARG
    // replaces the result of drawing the empty picture.
    bool known = true;
    HRESULT r = DrawThrough(DC, Rect, Clip, [&](QPainter& p, const QRect& rc) { known = PaintPart(*c, Part, State, p, rc); });
    return known ? r : E_INVALIDARG;
  }

  HRESULT DrawThemeText(HTHEME Theme, HDC DC, int Part, int State, const String& Text, int Count, DWORD Flags,
                        DWORD, const TRect& Rect) override {
    const TThemeClass* c = ClassOf(Theme);
    if (!c || !DC) return E_INVALIDARG;
    // Text colour and background mode are changed only between save and restore, so the caller's
    // settings survive the call.
    const int saved = SaveDC(DC);
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, FromQRgb(TextColour(*c, Part, State).rgb()));
    // DrawText takes a pointer to a rectangle it may change, while Rect is the caller's constant;
    // it gets a copy.
    TRect r = Rect;
    DrawText(DC, Text, Count, &r, Flags);
    RestoreDC(DC, saved);
    return S_OK;
  }

  HRESULT DrawThemeEdge(HTHEME Theme, HDC DC, int, int, const TRect& Dest, UINT Edge, UINT Flags, TRect* Content) override {
    if (!ClassOf(Theme)) return E_INVALIDARG;
    // The style's own frame, raised or sunken as the edge asks.
    const bool raised = (Edge & (BDR_RAISEDOUTER | BDR_RAISEDINNER)) != 0;
    HRESULT r = DrawThrough(DC, Dest, nullptr, [&](QPainter& p, const QRect& rc) {
      auto o = Option<QStyleOptionFrame>(rc, QStyle::State_Enabled | (raised ? QStyle::State_Raised : QStyle::State_Sunken));
      o.lineWidth = 1;
      Style()->drawPrimitive(QStyle::PE_Frame, &o, &p, nullptr);
    });
    // The content rectangle is optional. It equals Dest, or with BF_ADJUST lies one unit inside
    // it, matching the line width of 1 used for the frame.
    if (Content) {
      *Content = Dest;
      if (Flags & BF_ADJUST) InflateRect(*Content, -1, -1);
    }
    return r;
  }

  HRESULT GetThemeBackgroundContentRect(HTHEME Theme, HDC, int Part, int State, const TRect& Bounds,
                                        TRect& Content) override {
    const TThemeClass* c = ClassOf(Theme);
    if (!c) return E_INVALIDARG;
    // With a frame width of 2 a push button's inset is 3, so bounds of 0, 0, 75, 23 give a content
    // of 3, 3, 72, 20.
    const int inset = ContentInset(*c, Part, State);
    Content = Bounds;
    InflateRect(Content, -inset, -inset);
    return S_OK;
  }

  HRESULT GetThemeBackgroundRegion(HTHEME Theme, HDC, int, int, const TRect& Rect, HRGN& Region) override {
    if (!ClassOf(Theme)) return E_INVALIDARG;
    Region = CreateRectRgnIndirect(Rect);
    return S_OK;
  }

  HRESULT GetThemePartSize(HTHEME Theme, HDC, int Part, int, const TRect* Rect, THEMESIZE, TSize& Result) override {
    const TThemeClass* c = ClassOf(Theme);
    QStyle* style = Style();
    if (!c || !style) return E_INVALIDARG;
    auto metric = [&](QStyle::PixelMetric m) { return style->pixelMetric(m, nullptr, nullptr); };
    // Only radio marks, check marks and scroll bar parts have a size of their own from the style.
    // The rest take the size of the caller's rectangle, and without one SizeOf fails with E_FAIL.
    switch (*c) {
      case TThemeClass::Button:
        if (Part == 2) Result = {metric(QStyle::PM_ExclusiveIndicatorWidth), metric(QStyle::PM_ExclusiveIndicatorHeight)};
        else if (Part == 3) Result = {metric(QStyle::PM_IndicatorWidth), metric(QStyle::PM_IndicatorHeight)};
        else return SizeOf(Rect, Result);
        return S_OK;
      case TThemeClass::ScrollBar:
        Result = {metric(QStyle::PM_ScrollBarExtent), metric(QStyle::PM_ScrollBarExtent)};
        return S_OK;
      default: return SizeOf(Rect, Result);
    }
  }

  bool IsThemeBackgroundPartiallyTransparent(HTHEME Theme, int Part, int) override {
    const TThemeClass* c = ClassOf(Theme);
    // Check and radio marks and rounded buttons leave their corners to what lies below.
    return c && *c == TThemeClass::Button;
  }

  HRESULT GetThemeColor(HTHEME Theme, int Part, int State, int PropId, COLORREF& Color) override {
    const TThemeClass* c = ClassOf(Theme);
    if (!c) return E_INVALIDARG;
    const QPalette palette = QApplication::palette();
    switch (PropId) {
      case 3801: Color = FromQRgb(palette.color(QPalette::Mid).rgb()); return S_OK;     // border
      case 3802: Color = FromQRgb(palette.color(QPalette::Button).rgb()); return S_OK;  // fill
      case 3803: Color = FromQRgb(TextColour(*c, Part, State).rgb()); return S_OK;      // text
      default: return E_FAIL;
    }
  }

private:
  // The pointer leads into FOpen and holds until that handle is closed; opening or closing others
  // does not move a map's entries. Null means the handle is not open.
  const TThemeClass* ClassOf(HTHEME Theme) const {
    auto it = FOpen.find(Theme);
    return it == FOpen.end() ? nullptr : &it->second;
  }
  static HRESULT SizeOf(const TRect* Rect, TSize& Result) {
    if (!Rect) return E_FAIL;
    Result = {Rect->Width(), Rect->Height()};
    return S_OK;
  }
  static int ContentInset(TThemeClass Class, int Part, int State) {
    QStyle* style = Style();
    if (!style) return 0;
    switch (Class) {
      case TThemeClass::Button:
        if (Part != 1) return 0;
        return style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, nullptr) + 1;
      case TThemeClass::Edit:
      case TThemeClass::Tab:
      case TThemeClass::Header: return style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, nullptr);
      default: return 1;
    }
  }

  // Each open adds its own entry, even for a class already open, so every handle has to be closed
  // separately.
  std::map<HTHEME, TThemeClass> FOpen;
  // Raised before use, so the first handle is 0x2001. 0 is left to mean that no theme data opened.
  HTHEME FNext = 0x2000;
};

// Tells every window when the toolkit's style or palette changes, once per change.
class TStyleWatcher : public QObject {
public:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type t = Event->type();
    if ((t == QEvent::StyleChange || t == QEvent::ApplicationPaletteChange || t == QEvent::ThemeChange) && !FPending) {
      FPending = true;
      // The zero timer runs once control is back in the event loop. FPending is cleared before the
      // broadcast, so a change made by a window while it handles the message is announced too.
      // Nothing is sent if another backend has been installed meanwhile.
      QTimer::singleShot(0, this, [this] {
        FPending = false;
        if (ThemeBackend() == DesktopThemeBackend()) SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
      });
    }
    return QObject::eventFilter(Watched, Event);
  }

private:
  bool FPending = false;
};

}  // namespace

TThemeBackend* DesktopThemeBackend() {
  // Made on the first call and the same object ever after, so comparing pointers tells whether the
  // desktop theme is the installed one.
  static TDesktopTheme desktop;
  return &desktop;
}

void UseDesktopTheme() {
  // A repeated call changes nothing and sends no second message.
  if (ThemeBackend() == DesktopThemeBackend()) return;
  // The backend must be in place before the broadcast at the end, because windows answer it by
  // opening their theme data again and would otherwise get it from the former backend.
  SetThemeBackend(DesktopThemeBackend());
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // The application owns the watcher and deletes it; the QPointer then becomes null, so a later
    // application object gets a new watcher instead of a dangling pointer.
    static QPointer<TStyleWatcher> watcher;
    if (!watcher) {
      watcher = new TStyleWatcher;
      watcher->setParent(app);
      app->installEventFilter(watcher);
    }
  }
  SendSystemBroadcast(WM_THEMECHANGED, 0, 0);
}
