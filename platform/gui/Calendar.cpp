// The month calendar and the date-time picker.
#include "gui/Calendar.h"

#include "core/ClassBuilder.h"
#include "gui/CtrlUtils_p.h"
#include "gui/Forms.h"
#include "gui/WinGDI.h"
#include "core/UserTexts.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Format.h"

#include <algorithm>
#include <cmath>

using namespace ctrl_utils;

namespace {

// The selection a calendar reports with MCN_SELCHANGE and MCN_SELECT.
struct NMSELCHANGE {
  // Must stay the first field: the receiver reads the message's LParam as a pointer to NMHDR.
  NMHDR hdr;
  SYSTEMTIME stSelStart;
  // Equal to the start, as this calendar selects a single day.
  SYSTEMTIME stSelEnd;
};

// The whole part of a TDateTime is the day and the fraction the time, so 45000.75, which is 18:00,
// gives 45000.
TDateTime DayOnly(TDateTime v) { return std::floor(v); }

// The ISO week number of a day.
int WeekNumber(TDateTime Day) {
  // DayOfWeek counts Sunday as 1: Monday, 2, gives 0 and Sunday gives 6.
  int dow = (DayOfWeek(Day) + 5) % 7;  // Monday 0
  // An ISO week belongs to the year that holds its Thursday. Friday 1 January 2021 goes back to
  // Thursday 31 December 2020, 365 days after 1 January, and 365 / 7 + 1 makes week 53.
  TDateTime thursday = Day - dow + 3;
  Word y, m, d;
  DecodeDate(thursday, y, m, d);
  TDateTime jan1 = EncodeDate(y, 1, 1);
  return static_cast<int>((thursday - jan1) / 7) + 1;
}

// A name longer than one character is cut to its last one; the result also enters the cell width
// in Geometry.
String DayHeader(int Weekday) {  // 1 Sunday ... 7 Saturday
  const String& name = FormatSettings().ShortDayNames[static_cast<std::size_t>(Weekday - 1)];
  return Length(name) > 1 ? Copy(name, Length(name), 1) : name;
}

// A new lower (upper) bound beyond the other one is refused; 0 is no bound.
void CheckNewMinDate(TDateTime Value, TDateTime MaxDate) {
  // Equal bounds pass, which leaves a range of one day. The setters call this before storing, so a
  // refused value leaves the old bound in place.
  if (Value != 0 && MaxDate != 0 && Value > MaxDate) throw EInvalidOperation(Format(SDateAboveMax, {DateToStr(MaxDate)}));
}
void CheckNewMaxDate(TDateTime Value, TDateTime MinDate) {
  if (Value != 0 && MinDate != 0 && Value < MinDate) throw EInvalidOperation(Format(SDateBelowMin, {DateToStr(MinDate)}));
}

// The range as MCM_GETRANGE and DTM_GETRANGE answer it: GDTR_MIN and GDTR_MAX for the bounds
// set, written to St[0] and St[1] when St is given.
DWORD RangeToSystemTimes(TDateTime MinDate, TDateTime MaxDate, SYSTEMTIME* St) {
  // The entry of a bound that is not set is left untouched, so a caller may read only the entries
  // the flags name.
  DWORD r = 0;
  if (MinDate != 0) {
    r |= GDTR_MIN;
    if (St) DateTimeToSystemTime(MinDate, St[0]);
  }
  if (MaxDate != 0) {
    r |= GDTR_MAX;
    if (St) DateTimeToSystemTime(MaxDate, St[1]);
  }
  return r;
}

// The range MCM_SETRANGE and DTM_SETRANGE set: the bounds Flags names, the others none.
void RangeFromSystemTimes(WPARAM Flags, const SYSTEMTIME* St, TDateTime& MinDate, TDateTime& MaxDate) {
  // A null St clears both bounds whatever the flags say. St points to a pair, the lower bound
  // first.
  MinDate = (Flags & GDTR_MIN) && St ? SystemTimeToDateTime(St[0]) : 0;
  MaxDate = (Flags & GDTR_MAX) && St ? SystemTimeToDateTime(St[1]) : 0;
}

// The moment of the picker's parts, the day held to the month's last (a 31st typed, or a
// month stepped to, where the month is shorter).
TDateTime EncodeParts(int Y, int Mo, int D, int H, int Mi, int S, Word Ms) {
  // Year and month must already be valid. 31 January stepped to February 2023 becomes the 28th
  // instead of failing to encode.
  D = std::min(D, static_cast<int>(DaysInAMonth(static_cast<Word>(Y), static_cast<Word>(Mo))));
  return EncodeDateTime(static_cast<Word>(Y), static_cast<Word>(Mo), static_cast<Word>(D), static_cast<Word>(H),
                        static_cast<Word>(Mi), static_cast<Word>(S), Ms);
}

// While it lives, shapes drawn on DC are today's red outline, unfilled.
class TTodayMarkPen {
public:
  // Keeps the objects it displaces so that the destructor can put them back.
  explicit TTodayMarkPen(HDC DC) : FDC(DC), FPen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0))) {
    FOldPen = SelectObject(DC, FPen);
    FOldBrush = SelectObject(DC, GetStockObject(NULL_BRUSH));
  }
  // The pen is selected out before it is deleted, because GDI does not delete an object still
  // selected in a DC. The brush is a stock object and needs no deletion.
  ~TTodayMarkPen() {
    SelectObject(FDC, FOldBrush);
    SelectObject(FDC, FOldPen);
    DeleteObject(FPen);
  }
  // A copy would delete the same pen a second time.
  TTodayMarkPen(const TTodayMarkPen&) = delete;
  TTodayMarkPen& operator=(const TTodayMarkPen&) = delete;

private:
  HDC FDC;
  HPEN FPen;
  HGDIOBJ FOldPen = nullptr, FOldBrush = nullptr;
};

}  // namespace

void DateTimeToSystemTime(TDateTime DateTime, SYSTEMTIME& St) {
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(DateTime, y, mo, d, h, mi, s, ms);
  // SYSTEMTIME counts Sunday as 0 and DayOfWeek as 1, hence the subtraction.
  St = SYSTEMTIME{y, mo, static_cast<Word>(DayOfWeek(DateTime) - 1), d, h, mi, s, ms};
}

// wDayOfWeek is not used; the date alone decides the weekday.
TDateTime SystemTimeToDateTime(const SYSTEMTIME& St) {
  TDateTime d = EncodeDate(St.wYear, St.wMonth, St.wDay);
  TDateTime t = EncodeTime(St.wHour, St.wMinute, St.wSecond, St.wMilliseconds);
  // For days before day zero the time part counts away from zero: day -2 at 06:00 is -2.25, not
  // -1.75.
  return d >= 0 ? d + t : d - t;
}

// ================================================================ TMonthCalColors

KELM_PUBLISH(TMonthCalColors) { Published(b); }

// Copies the colours but not the owner, so the target goes on repainting its own control, once for
// the whole set.
void TMonthCalColors::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TMonthCalColors*>(Source)) {
    FBack = s->FBack;
    FText = s->FText;
    FTitleBack = s->FTitleBack;
    FTitleText = s->FTitleText;
    FMonthBack = s->FMonthBack;
    FTrailing = s->FTrailing;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// The owner is optional; colours without one just hold values.
void TMonthCalColors::Changed() {
  if (FOwner) FOwner->Invalidate();
}

// ================================================================ TMonthCalendar

KELM_PUBLISH(TMonthCalendar) { Published(b); }

TMonthCalendar::TMonthCalendar(TComponent* AOwner) : TWinControl(AOwner) {
  FColors = std::make_unique<TMonthCalColors>(this);
  // csOpaque fits the painting, which fills the whole client area itself.
  SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  FDate = DayOnly(::Date());
  FMonth = StartOfTheMonth(FDate);
  // Starts at the least size that shows a whole month, with 4 pixels more for the edge that
  // CreateParams asks for.
  TRect r = MinReqRect();
  SetBounds(0, 0, r.Width() + 4, r.Height() + 4);
}

// Called while the members still exist; they are gone by the time the base destructor runs.
TMonthCalendar::~TMonthCalendar() { Destroying(); }

void TMonthCalendar::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  P.ExStyle |= WS_EX_CLIENTEDGE;
}

// Compares whole days, so a lower bound of 10 March 14:00 still admits 10 March. A bound of 0 is
// no bound.
bool TMonthCalendar::OutOfRange(TDateTime Day) const {
  return (FMinDate != 0 && Day < DayOnly(FMinDate)) || (FMaxDate != 0 && Day > DayOnly(FMaxDate));
}

// A day inside the range comes back unchanged; with bounds on the 10th and the 20th, the 25th
// becomes the 20th.
TDateTime TMonthCalendar::Clamp(TDateTime v) const {
  if (FMinDate != 0 && v < DayOnly(FMinDate)) v = DayOnly(FMinDate);
  if (FMaxDate != 0 && v > DayOnly(FMaxDate)) v = DayOnly(FMaxDate);
  return v;
}

// Keeps FDate a whole day within range and FMonth the first of its month. It sends no
// notification, which is left to UserSelect, and it brings the view back to the selected month
// even when the date is the same.
void TMonthCalendar::SetDate(TDateTime v) {
  v = Clamp(DayOnly(v));
  FDate = v;
  FMonth = StartOfTheMonth(v);
  Invalidate();
}

void TMonthCalendar::SetMinDate(TDateTime v) {
  CheckNewMinDate(v, FMaxDate);
  FMinDate = v;
  // Setting the date again pulls the selection inside the new bound.
  SetDate(FDate);
}

void TMonthCalendar::SetMaxDate(TDateTime v) {
  CheckNewMaxDate(v, FMinDate);
  FMaxDate = v;
  SetDate(FDate);
}

void TMonthCalendar::SetFirstDayOfWeek(TCalDayOfWeek v) {
  FFirstDay = v;
  Invalidate();
}
// The today line is part of the height in Geometry, so an auto-sized calendar must be measured
// again.
void TMonthCalendar::SetShowToday(bool v) {
  FShowToday = v;
  if (AutoSize()) AdjustSize();
  Invalidate();
}
void TMonthCalendar::SetShowTodayCircle(bool v) {
  FShowTodayCircle = v;
  Invalidate();
}
// The week column adds one cell to the width, hence the new measurement.
void TMonthCalendar::SetWeekNumbers(bool v) {
  FWeekNumbers = v;
  if (AutoSize()) AdjustSize();
  Invalidate();
}
void TMonthCalendar::SetAutoSize(bool v) {
  TWinControl::SetAutoSize(v);
  if (v) AdjustSize();
}

// Moves the view only: the selection stays, may lie outside the days shown, and the range is not
// applied here.
void TMonthCalendar::SetVisibleMonth(TDateTime v) {
  FMonth = StartOfTheMonth(v);
  Invalidate();
}

// The proposed size is ignored; the content alone decides, plus the window's border.
bool TMonthCalendar::CanAutoSize(int& NewWidth, int& NewHeight) {
  TRect r = MinReqRect();
  TRect nc = NonClientMargins();
  NewWidth = r.Width() + nc.Left + nc.Right;
  NewHeight = r.Height() + nc.Top + nc.Bottom;
  return true;
}

// The locale default is looked up on each call, so a change in the format settings takes effect at
// the next painting.
int TMonthCalendar::FirstDayNumber() const {
  return FFirstDay == dowLocaleDefault ? FormatSettings().FirstDayOfWeek : static_cast<int>(FFirstDay);
}

// Sunday, 6 here, becomes 1 and Saturday, 5, becomes 7, to match DayOfWeek.
int TMonthCalendar::FirstWeekday() const {
  return (FirstDayNumber() + 1) % 7 + 1;  // Monday 0 -> 2 (Monday in DayOfWeek numbering)
}

TDateTime TMonthCalendar::GridStart() const {
  // The first row starts on the first weekday on or before the 1st; a month that starts on
  // that weekday shows the week before it too.
  int shift = (DayOfWeek(FMonth) - FirstWeekday() + 7) % 7;
  // The shift is thus 1 to 7, and as 7 + 31 = 38 every month fits into the 42 cells. With weeks
  // from Monday, April 2024 begins on a Monday, so its grid starts on 25 March; May 2024 begins on
  // a Wednesday and starts on 29 April.
  if (shift == 0) shift = 7;
  return FMonth - shift;
}

// Worked out afresh from the font and the options on every call. Painting, hit testing and sizing
// all use it, so a change here keeps them in agreement.
TMonthCalendar::TGeometry TMonthCalendar::Geometry() const {
  TGeometry g;
  int th = CellHeightOf(Font());
  // Wide enough for two digits and for the Sunday header, with 10 pixels of air.
  g.CellW = std::max(TextWidthOf(Font(), "30"), TextWidthOf(Font(), DayHeader(1))) + 10;
  g.CellH = th + 2;
  g.TitleH = th + 10;
  g.HeaderH = th + 4;
  g.TodayH = FShowToday ? th + 6 : 0;
  g.WeekW = FWeekNumbers ? g.CellW : 0;
  int width = 7 * g.CellW + g.WeekW;
  int x0 = 4;
  g.Title = Bounds(x0, 4, width, g.TitleH);
  // The buttons keep 3 pixels from the title's edges: a text height of 13 gives a title of 23 and
  // buttons 19 wide and 17 high, and 3 + 17 + 3 = 23.
  int bs = g.TitleH - 6;
  g.Prev = Bounds(g.Title.Left + 3, g.Title.Top + 3, bs + 2, bs);
  g.Next = Bounds(g.Title.Right - bs - 5, g.Title.Top + 3, bs + 2, bs);
  // The days begin right of the week column, which has no width when week numbers are off, and
  // have six rows in every month.
  g.Days = Bounds(x0 + g.WeekW, g.Title.Bottom + g.HeaderH, 7 * g.CellW, 6 * g.CellH);
  g.Today = Bounds(x0, g.Days.Bottom + 2, width, g.TodayH);
  return g;
}

TRect TMonthCalendar::MinReqRect() const {
  TGeometry g = Geometry();
  // The 4 pixels at the right and bottom match the margin Geometry leaves at the left and top.
  return {0, 0, g.Title.Right + 4, (FShowToday ? g.Today.Bottom : g.Days.Bottom) + 4};
}

// St is written only for hits that stand for a day or a weekday; for the others it keeps what it
// held, so a caller must look at the result first.
UINT TMonthCalendar::HitTest(TPoint P, SYSTEMTIME* St) const {
  TGeometry g = Geometry();
  auto setDate = [&](TDateTime d) {
    if (St) DateTimeToSystemTime(d, *St);
  };
  if (!PtInRect(ClientRect(), P)) return MCHT_NOWHERE;
  // The arrows lie inside the title and must be tested before it, or the title would take their
  // presses.
  if (PtInRect(g.Prev, P)) return MCHT_TITLEBTNPREV;
  if (PtInRect(g.Next, P)) return MCHT_TITLEBTNNEXT;
  if (PtInRect(g.Title, P)) {
    // The month name lies left of the middle, the year right of it.
    return P.X < (g.Title.Left + g.Title.Right) / 2 ? MCHT_TITLEYEAR : MCHT_TITLEMONTH;
  }
  if (P.Y >= g.Title.Bottom && P.Y < g.Days.Top && P.X >= g.Days.Left && P.X < g.Days.Right) {
    int col = (P.X - g.Days.Left) / g.CellW;
    if (St) {
      *St = SYSTEMTIME{};
      // Only the weekday is given here, with Sunday as 0. With weeks from Monday FirstWeekday() is
      // 2, so the last column gives (1 + 6) % 7 = 0.
      St->wDayOfWeek = static_cast<Word>((FirstWeekday() - 1 + col) % 7);
    }
    return MCHT_CALENDARDAY;
  }
  if (FWeekNumbers && P.X >= g.Title.Left && P.X < g.Days.Left && P.Y >= g.Days.Top && P.Y < g.Days.Bottom) {
    // The integer division gives the row before it is multiplied: 40 pixels down with rows of 15
    // is row 2, so the row's first day is 14 days after the grid's start.
    setDate(GridStart() + (P.Y - g.Days.Top) / g.CellH * 7);
    return MCHT_CALENDARWEEKNUM;
  }
  if (PtInRect(g.Days, P)) {
    int col = (P.X - g.Days.Left) / g.CellW, row = (P.Y - g.Days.Top) / g.CellH;
    TDateTime d = GridStart() + row * 7 + col;
    setDate(d);
    // Days of the neighbouring months get their own codes but carry their full date, so they can
    // be chosen as well.
    if (d < FMonth) return MCHT_CALENDARDATEPREV;
    if (d >= IncMonth(FMonth, 1)) return MCHT_CALENDARDATENEXT;
    return MCHT_CALENDARDATE;
  }
  if (FShowToday && PtInRect(g.Today, P)) {
    setDate(DayOnly(::Date()));
    return MCHT_TODAYLINK;
  }
  return MCHT_CALENDARBK;
}

// The calendar sends the notification to itself and Dispatch picks it up. n lives on the stack, so
// a receiver must not keep the pointer after the call.
void TMonthCalendar::Notify(int Code) {
  NMSELCHANGE n;
  n.hdr.hwndFrom = Handle();
  n.hdr.code = Code;
  DateTimeToSystemTime(FDate, n.stSelStart);
  n.stSelEnd = n.stSelStart;
  Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// The path for mouse and keyboard. Final marks a definite choice, such as a click, as against a
// move with the keys.
void TMonthCalendar::UserSelect(TDateTime Value, bool Final) {
  Value = Clamp(DayOnly(Value));
  bool changed = Value != FDate;
  FDate = Value;
  // The view moves only when the day lies outside the month shown. All fields are set before the
  // notifications, so handlers read the new date.
  if (Value < FMonth || Value >= IncMonth(FMonth, 1)) FMonth = StartOfTheMonth(Value);
  Invalidate();
  if (changed) Notify(MCN_SELCHANGE);
  // Sent even when the day did not change, which lets the picker close when the current day is
  // clicked.
  if (Final) Notify(MCN_SELECT);
}

void TMonthCalendar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CN_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(M.LParam);
      if (h && h->code == MCN_SELCHANGE) OnChange(this);
      // The callback gets true for a definite choice. A click on another day calls it twice, first
      // with false for the change and then with true.
      if (FOnUserSelect && h && (h->code == MCN_SELCHANGE || h->code == MCN_SELECT)) FOnUserSelect(h->code == MCN_SELECT);
      return;
    }
    case WM_GETDLGCODE:
      // Without this a dialog would take the arrow keys to move between its controls.
      M.Result = DLGC_WANTARROWS;
      return;
    case WM_ERASEBKGND:
      // Reports the background as erased; PaintCalendar fills it, and erasing first would only
      // cause flicker.
      M.Result = 1;
      return;
    case CM_FONTCHANGED:
      // The base class goes first, so that the size is then measured with the new font.
      TWinControl::Dispatch(M);
      if (AutoSize()) AdjustSize();
      return;
    default:
      TWinControl::Dispatch(M);
  }
}

// Answers the messages of the native month calendar from the fields here, so code that talks to
// the control by messages and code that uses the methods see the same state.
void TMonthCalendar::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case MCM_GETCURSEL:
      MCMGetCurSel(M);
      return;
    case MCM_SETCURSEL:
      MCMSetCurSel(M);
      return;
    case MCM_GETMINREQRECT:
      MCMGetMinReqRect(M);
      return;
    case MCM_HITTEST:
      MCMHitTest(M);
      return;
    case MCM_GETTODAY:
      MCMGetToday(M);
      return;
    case MCM_SETTODAY:
      // Today is read from the clock wherever it is needed, so there is no stored day to set.
      M.Result = 0;
      return;
    case MCM_GETFIRSTDAYOFWEEK:
      M.Result = FirstDayNumber();
      return;
    case MCM_SETFIRSTDAYOFWEEK:
      MCMSetFirstDayOfWeek(M);
      return;
    case MCM_GETRANGE:
      M.Result = RangeToSystemTimes(FMinDate, FMaxDate, reinterpret_cast<SYSTEMTIME*>(M.LParam));
      return;
    case MCM_SETRANGE:
      MCMSetRange(M);
      return;
    case WM_PAINT:
      // The DC comes in WParam; with none, nothing is painted.
      PaintCalendar(reinterpret_cast<HDC>(M.WParam));
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      WMLButtonDown(M);
      return;
    case WM_KEYDOWN:
      WMKeyDown(M);
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The selected day's focus rectangle depends on the focus. The break lets the base class
      // handle the message too.
      Invalidate();
      break;
    default:
      break;
  }
  TWinControl::DefaultHandler(M);
}

void TMonthCalendar::MCMGetCurSel(TMessage& M) {
  if (auto* st = reinterpret_cast<SYSTEMTIME*>(M.LParam)) DateTimeToSystemTime(FDate, *st);
  M.Result = 1;
}

// Only the date fields count. An invalid date is answered with 0 before anything changes.
void TMonthCalendar::MCMSetCurSel(TMessage& M) {
  auto* st = reinterpret_cast<SYSTEMTIME*>(M.LParam);
  TDateTime d;
  if (!st || !TryEncodeDate(st->wYear, st->wMonth, st->wDay, d)) {
    M.Result = 0;
    return;
  }
  // Refused here, because SetDate would silently move the day to the nearest bound and the sender
  // would be told it worked.
  if (OutOfRange(d)) {
    M.Result = 0;
    return;
  }
  SetDate(d);
  M.Result = 1;
}

void TMonthCalendar::MCMGetMinReqRect(TMessage& M) {
  if (auto* r = reinterpret_cast<TRect*>(M.LParam)) *r = MinReqRect();
  M.Result = 1;
}

void TMonthCalendar::MCMHitTest(TMessage& M) {
  auto* h = reinterpret_cast<MCHITTESTINFO*>(M.LParam);
  if (!h) return;
  // The same test as for mouse presses, with the point in client coordinates; the code goes both
  // into the structure and into the result.
  h->uHit = HitTest(h->pt, &h->st);
  M.Result = static_cast<LRESULT>(h->uHit);
}

void TMonthCalendar::MCMGetToday(TMessage& M) {
  if (auto* st = reinterpret_cast<SYSTEMTIME*>(M.LParam)) DateTimeToSystemTime(DayOnly(::Date()), *st);
  M.Result = 1;
}

void TMonthCalendar::MCMSetFirstDayOfWeek(TMessage& M) {
  // Read before the change, since the answer is the previous first day.
  int old = FirstDayNumber();
  // Held to the seven weekdays, so 9 becomes 6, which is Sunday.
  SetFirstDayOfWeek(static_cast<TCalDayOfWeek>(std::clamp(static_cast<int>(M.LParam), 0, 6)));
  M.Result = old;
}

// Replaces both bounds in one step, a bound not named being removed, and then fits the selection
// to them.
void TMonthCalendar::MCMSetRange(TMessage& M) {
  RangeFromSystemTimes(M.WParam, reinterpret_cast<SYSTEMTIME*>(M.LParam), FMinDate, FMaxDate);
  SetDate(FDate);
  M.Result = 1;
}

void TMonthCalendar::WMLButtonDown(TMessage& M) {
  // Without a parent no focus is taken. A calendar dropped by the picker must not take it, as the
  // picker closes its drop-down when it loses the focus.
  if (CanFocus() && GetFocus() != Handle() && Parent()) SetFocus();
  SYSTEMTIME st;
  UINT hit = HitTest(PointFromLParam(M.LParam), &st);
  if (hit == MCHT_TITLEBTNPREV || hit == MCHT_TITLEBTNNEXT) {
    // The arrows turn the page without changing the selection, so no notification goes out.
    SetVisibleMonth(IncMonth(FMonth, hit == MCHT_TITLEBTNNEXT ? 1 : -1));
    return;
  }
  // The codes for the previous and next month's days contain the bits of MCHT_CALENDARDATE, so the
  // masked test takes these days too. For all these hits HitTest has filled st.
  if ((hit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE || hit == MCHT_TODAYLINK) UserSelect(SystemTimeToDateTime(st), true);
}

void TMonthCalendar::WMKeyDown(TMessage& M) {
  TDateTime d = FDate;
  bool ctrl = IsKeyDown(VK_CONTROL);
  switch (M.WParam) {
    case VK_LEFT: d -= 1; break;
    case VK_RIGHT: d += 1; break;
    case VK_UP: d -= 7; break;
    case VK_DOWN: d += 7; break;
    // IncMonth holds the day to the shorter month: 31 March goes back to the last day of February.
    case VK_PRIOR: d = IncMonth(d, ctrl ? -12 : -1); break;
    case VK_NEXT: d = IncMonth(d, ctrl ? 12 : 1); break;
    case VK_HOME: d = StartOfTheMonth(d); break;
    // EndOfTheMonth is the last moment of the day, so the time has to be cut off.
    case VK_END: d = DayOnly(EndOfTheMonth(d)); break;
    // Other keys go to the base class and return, so that they do not count as a selection.
    default: TWinControl::DefaultHandler(M); return;
  }
  // Not final: the arrows in a dropped calendar move the day without closing it. UserSelect also
  // holds the day to the range.
  UserSelect(d, false);
}

// Paints from the back to the front over the whole client area, with the rectangles of Geometry
// that HitTest uses too.
void TMonthCalendar::PaintCalendar(HDC DC) {
  if (!DC) return;
  TGeometry g = Geometry();
  TRect c = ClientRect();
  Fill(DC, c, ColorToRGB(FColors->BackColor()));
  Fill(DC, {g.Title.Left, g.Title.Bottom, g.Title.Right, g.Days.Bottom}, ColorToRGB(FColors->MonthBackColor()));
  // Title: the month and the arrows to its neighbours.
  Fill(DC, g.Title, ColorToRGB(FColors->TitleBackColor()));
  TRect prev = g.Prev, next = g.Next;
  DrawFrameControl(DC, prev, DFC_SCROLL, DFCS_SCROLLLEFT | (Enabled() ? 0u : UINT(DFCS_INACTIVE)));
  DrawFrameControl(DC, next, DFC_SCROLL, DFCS_SCROLLRIGHT | (Enabled() ? 0u : UINT(DFCS_INACTIVE)));
  Word y, m, d;
  DecodeDate(FMonth, y, m, d);
  // A bold copy of the control's font for this painting, used for the title and the today line. It
  // must live until the old font is back in the DC.
  TFont bold;
  bold.Assign(Font());
  bold.SetStyle(bold.Style() + fsBold);
  // The DC's original font; the later font changes drop their results because this one is restored
  // at the end.
  HGDIOBJ old = SelectObject(DC, bold.Handle());
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(FColors->TitleTextColor()));
  TRect t = g.Title;
  DrawText(DC, Format(SCalendarTitle, {int(y), int(m)}), -1, &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  SelectObject(DC, Font()->Handle());
  // Weekday names, a line under them.
  SetTextColor(DC, ColorToRGB(FColors->TitleBackColor()));
  int first = FirstWeekday();
  for (int i = 0; i < 7; ++i) {
    TRect h = Bounds(g.Days.Left + i * g.CellW, g.Title.Bottom, g.CellW, g.HeaderH - 2);
    // With weeks from Monday, first is 2, and the last column gives (1 + 6) % 7 + 1 = 1, Sunday.
    DrawText(DC, DayHeader((first - 1 + i) % 7 + 1), -1, &h, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  Line(DC, g.Days.Left, g.Days.Top - 2, g.Days.Right, g.Days.Top - 2, GetSysColor(COLOR_BTNSHADOW));
  // The days of six weeks.
  TDateTime start = GridStart(), next1 = IncMonth(FMonth, 1), today = DayOnly(::Date());
  bool focused = GetFocus() == Handle();
  // Six rows of seven: k = 10 is row 1, column 3.
  for (int k = 0; k < 42; ++k) {
    TDateTime day = start + k;
    TRect r = Bounds(g.Days.Left + k % 7 * g.CellW, g.Days.Top + k / 7 * g.CellH, g.CellW, g.CellH);
    bool inMonth = day >= FMonth && day < next1;
    // Days outside the range share the pale colour of the neighbouring months' days.
    COLORREF fg = ColorToRGB(inMonth && !OutOfRange(day) ? FColors->TextColor() : FColors->TrailingTextColor());
    // The selection overrides that colour, and it is also shown on a neighbouring month's day when
    // the view has been turned.
    if (day == FDate) {
      Fill(DC, r, ColorToRGB(FColors->TitleBackColor()));
      fg = ColorToRGB(FColors->TitleTextColor());
      if (focused) DrawFocusRect(DC, r);
    }
    if (FShowTodayCircle && day == today) {
      // The inner block ends the mark's life, so the DC has its own pen and brush back before the
      // number is drawn on top.
      TTodayMarkPen pen(DC);
      Ellipse(DC, r.Left, r.Top, r.Right, r.Bottom);
    }
    Word dy, dm, dd;
    DecodeDate(day, dy, dm, dd);
    SetTextColor(DC, Enabled() ? fg : GetSysColor(COLOR_GRAYTEXT));
    TRect tr = r;
    DrawText(DC, IntToStr(dd), -1, &tr, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  if (FWeekNumbers) {
    SetTextColor(DC, ColorToRGB(FColors->TitleBackColor()));
    for (int row = 0; row < 6; ++row) {
      TRect r = Bounds(g.Title.Left, g.Days.Top + row * g.CellH, g.WeekW - 2, g.CellH);
      // Takes the fourth day of the row, so with weeks from Monday it is the Thursday that decides
      // the ISO week. With weeks from Sunday it is the Wednesday, which shares its ISO week with
      // the rest of the row after Sunday.
      DrawText(DC, IntToStr(WeekNumber(start + row * 7 + 3)), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    Line(DC, g.Days.Left - 2, g.Days.Top, g.Days.Left - 2, g.Days.Bottom, GetSysColor(COLOR_BTNSHADOW));
  }
  if (FShowToday) {
    SelectObject(DC, bold.Handle());
    SetTextColor(DC, ColorToRGB(FColors->TextColor()));
    TRect tr = g.Today;
    int x = tr.Left + 4;
    // The line carries a small sample of the mark: a box 16 wide, then a gap of 4 before the text.
    if (FShowTodayCircle) {
      TTodayMarkPen pen(DC);
      Rectangle(DC, x, tr.Top + 2, x + 16, tr.Bottom - 2);
      x += 20;
    }
    tr.Left = x;
    DrawText(DC, Format(SCalendarToday, {FormatDateTime(FormatSettings().ShortDateFormat, today)}), -1, &tr, DT_SINGLELINE | DT_VCENTER);
  }
  // Must happen before the bold font is destroyed on return, or the DC would be left with a dead
  // font.
  SelectObject(DC, old);
}

// ================================================================ TDateTimePicker

KELM_PUBLISH(TDateTimePicker) { Published(b); }

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner) {
  FCalColors = std::make_unique<TMonthCalColors>(this);
  SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque, csFixedHeight});
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  FDateTime = ::Now();
  // The height follows from the font, plus 8 pixels for the border and some air.
  SetBounds(0, 0, 186, CellHeightOf(Font()) + 8);
}

TDateTimePicker::~TDateTimePicker() {
  Destroying();
  // Hides the popup directly and not through ShowCalendar, so no OnCloseUp is raised from a picker
  // being destroyed.
  if (FDropped && FCalendar) HidePopup(FCalendar.get());
}

void TDateTimePicker::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDateTimePicker::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

TDateTime TDateTimePicker::Date() const { return DayOnly(FDateTime); }

// Changes the day and keeps the time: 45000.75 set to 45010.25 becomes 45010.75.
void TDateTimePicker::SetDate(TDateTime v) {
  TDateTime time = FDateTime - DayOnly(FDateTime);
  SetDateTime(DayOnly(v) + time);
}

TDateTime TDateTimePicker::Time() const { return FDateTime - DayOnly(FDateTime); }

// The counterpart of SetDate: only the fraction of v counts, and the day stays.
void TDateTimePicker::SetTime(TDateTime v) { SetDateTime(DayOnly(FDateTime) + (v - DayOnly(v))); }

// The lower bound counts with its time, the upper one by whole days. With a minimum of 100.5 the
// value 100.25 becomes 100.5; with a maximum of 200 the value 203.75 becomes 200.75 and keeps its
// time.
TDateTime TDateTimePicker::ClampValue(TDateTime v) const {
  if (FMinDate != 0 && v < FMinDate) v = FMinDate;
  if (FMaxDate != 0 && DayOnly(v) > DayOnly(FMaxDate)) v = DayOnly(FMaxDate) + (v - DayOnly(v));
  return v;
}

// For changes by the program: it repaints but does not call Change(), which SetByUser does for the
// user's changes.
void TDateTimePicker::SetDateTime(TDateTime v) {
  v = ClampValue(v);
  if (v == FDateTime) return;
  FDateTime = v;
  Invalidate();
}

void TDateTimePicker::SetMinDate(TDateTime v) {
  CheckNewMinDate(v, FMaxDate);
  FMinDate = v;
  // Passes the present value through the clamp again, now with the new bound.
  SetDateTime(FDateTime);
}

void TDateTimePicker::SetMaxDate(TDateTime v) {
  CheckNewMaxDate(v, FMinDate);
  FMaxDate = v;
  SetDateTime(FDateTime);
}

void TDateTimePicker::SetKind(TDateTimeKind v) {
  FKind = v;
  // The active field is a position in the list of editable fields, and another kind gives another
  // list.
  FActiveField = 0;
  Invalidate();
}
void TDateTimePicker::SetDateMode(TDTDateMode v) {
  FDateMode = v;
  Invalidate();
}
void TDateTimePicker::SetDateFormat(TDTDateFormat v) {
  FDateFormat = v;
  FActiveField = 0;
  Invalidate();
}
// An empty format means the one from the format settings, which ParseFormat then builds.
void TDateTimePicker::SetFormat(const String& v) {
  FFormat = v;
  FActiveField = 0;
  Invalidate();
}
void TDateTimePicker::SetShowCheckbox(bool v) {
  FShowCheckbox = v;
  Invalidate();
}
void TDateTimePicker::SetChecked(bool v) {
  FChecked = v;
  Invalidate();
}

void TDateTimePicker::SetDroppedDown(bool v) { ShowCalendar(v); }

// Made on first request and kept for later drop-downs. It has no owner component, so the picker's
// pointer alone frees it.
TMonthCalendar* TDateTimePicker::Calendar() {
  if (!FCalendar) {
    FCalendar = std::make_unique<TMonthCalendar>(nullptr);
    FCalendar->SetVisible(false);
    // Key moves report false and leave the calendar open; only a definite choice is taken over.
    // The callback may hold this because the calendar is the picker's own member.
    FCalendar->FOnUserSelect = [this](bool Final) {
      if (Final) CalendarChosen();
    };
  }
  return FCalendar.get();
}

// ---------------------------------------------------------------- the format

std::vector<TDateTimePicker::TField> TDateTimePicker::ParseFormat() const {
  // Works in two steps: without a format of its own the picker first translates the settings'
  // picture into its letters, then the result is cut into fields. Nothing is cached, so a change
  // in the settings shows at once.
  String fmt = FFormat;
  if (fmt.empty()) {
    // The format settings' pictures in the picker's letters: the date's m is a month (M),
    // the time's h a 24-hour hour (H) unless an AM/PM part asks for 12 hours.
    const TFormatSettings& fs = FormatSettings();
    String src = FKind == dtkTime ? fs.LongTimeFormat : (FDateFormat == dfLong ? fs.LongDateFormat : fs.ShortDateFormat);
    // Needed before the loop, as the hour usually stands ahead of the AM/PM part that decides its
    // letter.
    bool ampm = ContainsText(src, "am/pm") || ContainsText(src, "a/p");
    bool quoted = false;
    for (std::size_t i = 0; i < src.size(); ++i) {
      char c = src[i];
      // Both kinds of quote become the single one, the only kind the second step knows.
      if (c == '\'' || c == '"') {
        quoted = !quoted;
        fmt += '\'';
        continue;
      }
      // So m/d/yyyy becomes M/d/yyyy, h:nn:ss becomes H:mm:ss, and h:nn am/pm becomes h:mm tt.
      // Quoted text keeps its letters.
      if (!quoted && FKind == dtkDate && (c == 'm' || c == 'M')) c = 'M';
      else if (!quoted && FKind == dtkTime && (c == 'h' || c == 'H')) c = ampm ? 'h' : 'H';
      else if (!quoted && FKind == dtkTime && (c == 'n' || c == 'N')) c = 'm';
      if (!quoted && (c == '/' || c == ':')) {
        fmt += c == '/' ? String(1, fs.DateSeparator) : String(1, fs.TimeSeparator);
        continue;
      }
      if (!quoted && FKind == dtkTime && ampm && (src.compare(i, 5, "am/pm") == 0 || src.compare(i, 5, "AM/PM") == 0)) {
        fmt += "tt";
        // With the loop's own step this passes the five characters of the AM/PM part.
        i += 4;
        continue;
      }
      fmt += c;
    }
  }
  std::vector<TField> out;
  // Joins neighbouring pieces of text, so that plain text between two fields is a single entry.
  auto literal = [&](const String& s) {
    if (!out.empty() && out.back().Kind == fkLiteral) out.back().Text += s;
    else out.push_back({fkLiteral, 0, s});
  };
  for (std::size_t i = 0; i < fmt.size();) {
    char c = fmt[i];
    if (c == '\'') {
      std::size_t j = fmt.find('\'', i + 1);
      // An unclosed quote takes the rest of the format; i then lies past the end and the loop
      // stops.
      if (j == String::npos) j = fmt.size();
      literal(fmt.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    // The length of the run is the field's width, which FieldText uses to choose between digits,
    // short names and long names.
    std::size_t n = 1;
    while (i + n < fmt.size() && fmt[i + n] == c) ++n;
    TFieldKind k = fkLiteral;
    switch (c) {
      case 'y': k = fkYear; break;
      case 'M': k = fkMonth; break;
      // Up to two letters are the day of the month; three or more are the weekday's name, which
      // cannot be edited.
      case 'd': k = n >= 3 ? fkDayName : fkDay; break;
      case 'H': k = fkHour; break;
      case 'h': k = fkHour12; break;
      case 'm': k = fkMinute; break;
      case 's': k = fkSecond; break;
      case 't': k = fkAmPm; break;
      default: break;
    }
    if (k == fkLiteral) {
      // Other characters (a multi-byte character among them) stand for themselves.
      const std::size_t len = Utf8CharLen(fmt, i);
      // One whole character at a time, so that a multi-byte one is not split; literal() joins them
      // again.
      literal(fmt.substr(i, len));
      i += len;
      continue;
    }
    out.push_back({k, static_cast<int>(n), String()});
    i += n;
  }
  return out;
}

String TDateTimePicker::FieldText(const TField& F) const {
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(FDateTime, y, mo, d, h, mi, s, ms);
  // Fills up to the width but never cuts: 5 at width 2 gives 05, and 12 at width 1 stays 12.
  auto pad = [](int v, int w) {
    String t = IntToStr(v);
    while (static_cast<int>(t.size()) < w) t = "0" + t;
    return t;
  };
  const TFormatSettings& fs = FormatSettings();
  switch (F.Kind) {
    case fkLiteral: return F.Text;
    // 2005 shows as 5 at width 1, 05 at width 2 and 2005 from width 3 on.
    case fkYear: return F.Width <= 2 ? pad(y % 100, F.Width == 1 ? 1 : 2) : pad(y, 4);
    case fkMonth:
      if (F.Width >= 4) return fs.LongMonthNames[mo - 1];
      if (F.Width == 3) return fs.ShortMonthNames[mo - 1];
      return pad(mo, F.Width);
    case fkDay: return pad(d, F.Width);
    case fkDayName: {
      int wd = DayOfWeek(FDateTime) - 1;
      return F.Width >= 4 ? fs.LongDayNames[static_cast<std::size_t>(wd)] : fs.ShortDayNames[static_cast<std::size_t>(wd)];
    }
    case fkHour: return pad(h, F.Width);
    // Midnight and noon both show as 12, and 13 shows as 1.
    case fkHour12: return pad(h % 12 == 0 ? 12 : h % 12, F.Width);
    case fkMinute: return pad(mi, F.Width);
    case fkSecond: return pad(s, F.Width);
    case fkAmPm: return h < 12 ? fs.TimeAMString : fs.TimePMString;
  }
  return String();
}

String TDateTimePicker::DisplayText() const {
  String s;
  for (const TField& f : ParseFormat()) s += FieldText(f);
  return s;
}

// The result holds positions in Fields, and FActiveField is a position in the result. For yyyy/M/d
// it is {0, 2, 4}, so active field 1 is the month, at position 2.
std::vector<int> TDateTimePicker::EditableFields(const std::vector<TField>& Fields) const {
  std::vector<int> r;
  for (std::size_t i = 0; i < Fields.size(); ++i)
    if (Fields[i].Kind != fkLiteral && Fields[i].Kind != fkDayName) r.push_back(static_cast<int>(i));
  return r;
}

// The path for the user's changes: editing ticks an empty check box, and Change() is called only
// when the value really differs after clamping.
void TDateTimePicker::SetByUser(TDateTime v) {
  v = ClampValue(v);
  if (FShowCheckbox && !FChecked) {
    FChecked = true;
    Invalidate();
  }
  if (v == FDateTime) return;
  FDateTime = v;
  Invalidate();
  Change();
}

// Changes one field without carrying into the next: a minute stepped up from 59 becomes 0 and the
// hour stays.
void TDateTimePicker::StepField(int Delta) {
  auto fields = ParseFormat();
  auto editable = EditableFields(fields);
  if (editable.empty()) return;
  // The fields are parsed anew each time and may be fewer than when the active one was chosen, so
  // the position is held to the list before it is used.
  FActiveField = std::clamp(FActiveField, 0, static_cast<int>(editable.size()) - 1);
  const TField& f = fields[static_cast<std::size_t>(editable[static_cast<std::size_t>(FActiveField)])];
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(FDateTime, y, mo, d, h, mi, s, ms);
  // The added hundred rounds keep the remainder from going negative: month 0 gives 1199 % 12 + 1 =
  // 12, and month 13 gives 1212 % 12 + 1 = 1.
  auto wrap = [](int v, int lo, int hi) { return (v - lo + (hi - lo + 1) * 100) % (hi - lo + 1) + lo; };
  int iy = y, imo = mo, id = d, ih = h, imi = mi, is = s;
  switch (f.Kind) {
    // The year stops at its ends instead of going round.
    case fkYear: iy = std::clamp(iy + Delta, 1, 9999); break;
    case fkMonth: imo = wrap(imo + Delta, 1, 12); break;
    case fkDay: id = wrap(id + Delta, 1, DaysInAMonth(static_cast<Word>(iy), static_cast<Word>(imo))); break;
    case fkHour:
    case fkHour12: ih = wrap(ih + Delta, 0, 23); break;
    case fkMinute: imi = wrap(imi + Delta, 0, 59); break;
    case fkSecond: is = wrap(is + Delta, 0, 59); break;
    // Half a day either way, whatever the sign of Delta; the date stays the same.
    case fkAmPm: ih = (ih + 12) % 24; break;
    default: return;
  }
  // A step ends a number half typed, so the next digit begins a new one.
  FTyped = -1;
  SetByUser(EncodeParts(iy, imo, id, ih, imi, is, ms));
}

// Collects digits over several key presses. FTyped holds the number so far, or -1 when none is
// begun, and FTypedCount its digits, which also counts a leading zero.
void TDateTimePicker::TypeDigit(int Digit) {
  auto fields = ParseFormat();
  auto editable = EditableFields(fields);
  if (editable.empty()) return;
  FActiveField = std::clamp(FActiveField, 0, static_cast<int>(editable.size()) - 1);
  const TField& f = fields[static_cast<std::size_t>(editable[static_cast<std::size_t>(FActiveField)])];
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(FDateTime, y, mo, d, h, mi, s, ms);
  // 1 followed by 2 makes 1 * 10 + 2 = 12.
  int value = FTyped < 0 ? Digit : FTyped * 10 + Digit;
  int count = FTyped < 0 ? 1 : FTypedCount + 1;
  int maxDigits = f.Kind == fkYear ? (f.Width <= 2 ? 2 : 4) : 2;
  int hi = 0;
  switch (f.Kind) {
    case fkMonth: hi = 12; break;
    case fkDay: hi = DaysInAMonth(y, mo); break;
    case fkHour: hi = 23; break;
    case fkHour12: hi = 12; break;
    case fkMinute: case fkSecond: hi = 59; break;
    case fkYear: hi = 9999; break;
    // Digits mean nothing to an AM/PM field.
    default: return;
  }
  // A digit that cannot go on to a two-digit value completes the field at once (a day may
  // be typed up to 31 and is then held to the month's last day).
  int continueLimit = f.Kind == fkDay ? 31 : hi;
  // For a month, 1 may still become 10 to 12 and waits, while 2 would become at least 20 and
  // completes. For a day, 3 waits and 4 completes. A year waits for all its digits.
  bool complete = count >= maxDigits || (f.Kind != fkYear && value * 10 > continueLimit);
  int iy = y, imo = mo, id = d, ih = h, imi = mi, is = s;
  auto apply = [&](int v) {
    switch (f.Kind) {
      case fkYear:
        // A two-digit year gets its century from the settings: with a window of 50, 24 becomes
        // 2024 and 75 becomes 1975.
        if (maxDigits == 2 || (count <= 2 && complete)) v += v < FormatSettings().TwoDigitYearCenturyWindow ? 2000 : 1900;
        iy = std::clamp(v, 1, 9999);
        break;
      case fkMonth: imo = std::clamp(v, 1, 12); break;
      // 31 typed in a month of 30 days gives 30.
      case fkDay: id = std::clamp(v, 1, hi); break;
      case fkHour: ih = std::clamp(v, 0, 23); break;
      // Keeps the half of the day: at 15:00 a typed 4 gives 16, and a typed 12 gives 12 + 0, noon.
      case fkHour12: ih = (h >= 12 ? 12 : 0) + std::clamp(v, 1, 12) % 12; break;
      case fkMinute: imi = std::clamp(v, 0, 59); break;
      case fkSecond: is = std::clamp(v, 0, 59); break;
      default: break;
    }
  };
  // An unfinished year is not applied, as the 2 of 2024 would set the year 2. The other fields
  // follow each digit, so 1 then 2 shows January and then December.
  if (f.Kind != fkYear || complete) {
    if (value == 0 && !complete) {
      // A leading zero waits for the next digit.
    } else {
      apply(value);
      SetByUser(EncodeParts(iy, imo, id, ih, imi, is, ms));
    }
  }
  if (complete) {
    FTyped = -1;
    FTypedCount = 0;
    // Moves on, so that a whole date can be typed without arrow keys; the last field stays active.
    if (FActiveField + 1 < static_cast<int>(editable.size())) ++FActiveField;
  } else {
    FTyped = value;
    FTypedCount = count;
  }
  Invalidate();
}

// ---------------------------------------------------------------- geometry

TRect TDateTimePicker::CheckRect() const {
  // An empty rectangle holds no point, so the mouse code needs no test of its own for the check
  // box.
  if (!FShowCheckbox) return {};
  int top = (ClientHeight() - 13) / 2;
  return {2, top, 15, top + 13};
}

TRect TDateTimePicker::ButtonRect() const {
  TRect c = ClientRect();
  // The pair of small arrows has a fixed width; the drop-down button is as wide as a scroll bar.
  int w = FKind == dtkTime || FDateMode == dmUpDown ? 15 : GetSystemMetrics(SM_CXVSCROLL);
  return {c.Right - w, c.Top, c.Right, c.Bottom};
}

// ---------------------------------------------------------------- the drop-down calendar

void TDateTimePicker::ShowCalendar(bool Show) {
  // A call that changes nothing returns here, so the open and close events come once each. Time
  // pickers and those with up-down arrows have no calendar to show.
  if (Show == FDropped || FKind == dtkTime || FDateMode == dmUpDown) return;
  TMonthCalendar* cal = Calendar();
  if (!Show) {
    // Cleared before the popup is hidden, so a nested close request, for instance from losing the
    // focus, ends at the test above.
    FDropped = false;
    HidePopup(cal);
    Invalidate();
    OnCloseUp(this);
    return;
  }
  // Comes first, so that what the handler changes in the font, colours, range or value is still
  // picked up below.
  OnDropDown(this);
  cal->Font()->Assign(Font());
  cal->CalColors()->Assign(FCalColors.get());
  // The old range is cleared first: with an old maximum of 31 March, a new minimum of 1 April
  // would be refused with an exception.
  cal->SetMinDate(0);
  cal->SetMaxDate(0);
  cal->SetMinDate(FMinDate);
  cal->SetMaxDate(FMaxDate);
  cal->SetDate(FDateTime);
  TRect r = cal->MinReqRect();
  // The window is made first, so that the border read next is the real window's.
  cal->HandleNeeded();
  TRect nc = cal->NonClientMargins();
  cal->SetBounds(0, 0, r.Width() + nc.Left + nc.Right, r.Height() + nc.Top + nc.Bottom);
  FDropped = true;
  TRect mine = NonClientMargins();
  // The picker's whole window in its client coordinates: with a border of 2 and a width of 186 it
  // runs from -2 to 184.
  TRect anchor{-mine.Left, -mine.Top, Width() - mine.Left, Height() - mine.Top};
  ShowPopupBelow(cal, this, anchor, FCalAlignment == dtaRight, [this] {
    // Closed by a press outside: the same press must not open it again.
    FJustClosed = true;
    FDropped = false;
    if (FCalendar) FCalendar->SetVisible(false);
    Invalidate();
    OnCloseUp(this);
  });
  Invalidate();
}

void TDateTimePicker::CalendarChosen() {
  TDateTime d = FCalendar->Date();
  // The day is read and the popup closed before the value is set, so a change handler finds the
  // calendar already up. The time of day is kept.
  ShowCalendar(false);
  SetByUser(d + (FDateTime - DayOnly(FDateTime)));
}

// ---------------------------------------------------------------- messages

void TDateTimePicker::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_GETDLGCODE:
      // While the calendar is down all keys are asked for, or a dialog would take Enter and
      // Escape.
      M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FDropped ? DLGC_WANTALLKEYS : 0);
      return;
    case WM_ERASEBKGND:
      M.Result = 1;
      return;
    default:
      TWinControl::Dispatch(M);
  }
}

void TDateTimePicker::KeyDownDefault(TMessage& M) {
  Word key = static_cast<Word>(M.WParam);
  bool alt = (M.LParam & AltMask) != 0;
  // Tested ahead of the rest, so the same keys also close an open calendar.
  if (key == VK_F4 || (alt && key == VK_DOWN)) {
    ShowCalendar(!FDropped);
    return;
  }
  // With the calendar down, Enter takes its day and Escape leaves the picker's value alone; the
  // value does not change while the arrows move.
  if (FDropped) {
    switch (key) {
      case VK_RETURN: CalendarChosen(); return;
      case VK_ESCAPE: ShowCalendar(false); return;
      default:
        // The arrows move in the calendar while it is down.
        FCalendar->Perform(WM_KEYDOWN, M.WParam, M.LParam);
        return;
    }
  }
  auto editable = EditableFields(ParseFormat());
  int n = static_cast<int>(editable.size());
  switch (key) {
    case VK_LEFT:
      FTyped = -1;
      if (FActiveField > 0) --FActiveField;
      Invalidate();
      return;
    case VK_RIGHT:
      FTyped = -1;
      if (FActiveField + 1 < n) ++FActiveField;
      Invalidate();
      return;
    case VK_UP: case VK_ADD: StepField(1); return;
    case VK_DOWN: case VK_SUBTRACT: StepField(-1); return;
    case VK_HOME:
      FActiveField = 0;
      FTyped = -1;
      Invalidate();
      return;
    case VK_END:
      // Without an editable field n - 1 would be -1.
      FActiveField = std::max(0, n - 1);
      FTyped = -1;
      Invalidate();
      return;
    default:
      // Digits are not handled here; they come as WM_CHAR and go to TypeDigit.
      return;
  }
}

void TDateTimePicker::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case DTM_GETSYSTEMTIME:
      DTMGetSystemTime(M);
      return;
    case DTM_SETSYSTEMTIME:
      DTMSetSystemTime(M);
      return;
    case DTM_GETRANGE:
      M.Result = RangeToSystemTimes(FMinDate, FMaxDate, reinterpret_cast<SYSTEMTIME*>(M.LParam));
      return;
    case DTM_SETRANGE:
      DTMSetRange(M);
      return;
    case DTM_SETFORMAT:
      DTMSetFormat(M);
      return;
    case DTM_GETMONTHCAL:
      // The calendar's handle is given out only while it is down.
      M.Result = FDropped && FCalendar ? static_cast<LRESULT>(FCalendar->Handle()) : 0;
      return;
    case WM_GETTEXT:
      // The window text is not stored but put together from the fields each time, so it always
      // matches the value.
      AnswerGetText(DisplayText(), M);
      return;
    case WM_GETTEXTLENGTH:
      AnswerGetTextLength(DisplayText(), M);
      return;
    case WM_PAINT:
      PaintPicker(reinterpret_cast<HDC>(M.WParam));
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      KeyDownDefault(M);
      return;
    case WM_CHAR:
      WMChar(M);
      return;
    case WM_MOUSEMOVE:
      // The mark is meant only for the press that closed the popup; once the mouse moves, the next
      // press may open it again.
      FJustClosed = false;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      WMLButtonDown(M);
      return;
    case WM_LBUTTONUP:
      WMLButtonUp(M);
      return;
    case WM_KILLFOCUS:
      // A number half typed does not survive losing the focus, nor does the open calendar.
      FTyped = -1;
      if (FDropped) ShowCalendar(false);
      Invalidate();
      break;
    case WM_SETFOCUS:
      Invalidate();
      break;
    case WM_MOUSEWHEEL:
      // One step per message, by the sign alone; the size of the turn does not count.
      StepField(WheelDeltaOf(M.WParam) > 0 ? 1 : -1);
      return;
    default:
      break;
  }
  TWinControl::DefaultHandler(M);
}

void TDateTimePicker::PaintPicker(HDC DC) {
  if (!DC) return;
  TRect c = ClientRect();
  Fill(DC, c, ColorToRGB(Enabled() ? Color() : clBtnFace));
  if (FShowCheckbox) {
    TRect box = CheckRect();
    DrawFrameControl(DC, box, DFC_BUTTON, DFCS_BUTTONCHECK | (FChecked ? UINT(DFCS_CHECKED) : 0u) | (Enabled() ? 0u : UINT(DFCS_INACTIVE)));
  }
  bool focused = GetFocus() == Handle();
  auto fields = ParseFormat();
  auto editable = EditableFields(fields);
  // Translates the active field into a position in fields, or -1, which matches none.
  int active = editable.empty() ? -1 : editable[static_cast<std::size_t>(std::clamp(FActiveField, 0, static_cast<int>(editable.size()) - 1))];
  HGDIOBJ old = SelectObject(DC, Font()->Handle());
  SetBkMode(DC, TRANSPARENT);
  // An unticked check box greys the text like a disabled picker.
  bool live = Enabled() && (!FShowCheckbox || FChecked);
  // WMLButtonDown finds the field under the mouse from the same start and the same text widths;
  // the two must change together.
  int x = (FShowCheckbox ? CheckRect().Right : 0) + 3;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    String t = FieldText(fields[i]);
    TSize sz;
    GetTextExtentPoint32(DC, t, -1, &sz);
    TRect r{x, 0, x + sz.cx, c.Bottom};
    // No field is highlighted while the calendar is down, since the keys go there.
    if (focused && live && static_cast<int>(i) == active && !FDropped) {
      Fill(DC, {r.Left, (c.Bottom - sz.cy) / 2, r.Right, (c.Bottom + sz.cy) / 2}, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(DC, live ? ColorToRGB(Font()->Color()) : GetSysColor(COLOR_GRAYTEXT));
    }
    // DT_NOPREFIX draws an ampersand as it is, which keeps the drawn text as wide as the measured
    // one.
    DrawText(DC, t, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    x += sz.cx;
  }
  SelectObject(DC, old);
  TRect btn = ButtonRect();
  if (FKind == dtkTime || FDateMode == dmUpDown) {
    int mid = (btn.Top + btn.Bottom) / 2;
    TRect up{btn.Left, btn.Top, btn.Right, mid}, down{btn.Left, mid, btn.Right, btn.Bottom};
    DrawFrameControl(DC, up, DFC_SCROLL, DFCS_SCROLLUP | (FUpDownPressed == 1 ? UINT(DFCS_PUSHED) : 0u));
    DrawFrameControl(DC, down, DFC_SCROLL, DFCS_SCROLLDOWN | (FUpDownPressed == -1 ? UINT(DFCS_PUSHED) : 0u));
  } else {
    DrawFrameControl(DC, btn, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (FDropped ? UINT(DFCS_PUSHED | DFCS_FLAT) : 0u) | (Enabled() ? 0u : UINT(DFCS_INACTIVE)));
  }
}

void TDateTimePicker::DTMGetSystemTime(TMessage& M) {
  // An unticked picker has no value to report; the caller's structure is left untouched.
  if (FShowCheckbox && !FChecked) {
    M.Result = GDT_NONE;
    return;
  }
  if (auto* st = reinterpret_cast<SYSTEMTIME*>(M.LParam)) DateTimeToSystemTime(FDateTime, *st);
  M.Result = GDT_VALID;
}

void TDateTimePicker::DTMSetSystemTime(TMessage& M) {
  // GDT_NONE is -1, hence the signed comparison. "No value" needs a check box to show it and is
  // refused without one.
  if (static_cast<LRESULT>(M.WParam) == GDT_NONE) {
    if (!FShowCheckbox) {
      M.Result = 0;
      return;
    }
    SetChecked(false);
    M.Result = 1;
    return;
  }
  auto* st = reinterpret_cast<SYSTEMTIME*>(M.LParam);
  if (!st) {
    M.Result = 0;
    return;
  }
  // The range applies here too, so the stored value may differ from the one sent. Setting a value
  // also ticks the check box.
  SetDateTime(SystemTimeToDateTime(*st));
  if (FShowCheckbox) SetChecked(true);
  M.Result = 1;
}

void TDateTimePicker::DTMSetRange(TMessage& M) {
  RangeFromSystemTimes(M.WParam, reinterpret_cast<SYSTEMTIME*>(M.LParam), FMinDate, FMaxDate);
  // Fits the value to the new bounds, which were stored directly.
  SetDateTime(FDateTime);
  M.Result = 1;
}

void TDateTimePicker::DTMSetFormat(TMessage& M) {
  // A null pointer goes back to the format of the settings.
  SetFormat(M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String());
  M.Result = 1;
}

void TDateTimePicker::WMChar(TMessage& M) {
  Char c = static_cast<Char>(M.WParam);
  // The space bar toggles the box as a click on it does, Change() included.
  if (c == ' ' && FShowCheckbox) {
    FChecked = !FChecked;
    Invalidate();
    Change();
    return;
  }
  if (c >= '0' && c <= '9') TypeDigit(static_cast<int>(c - '0'));
}

void TDateTimePicker::WMLButtonDown(TMessage& M) {
  // Read and cleared at once: if this press has just closed the calendar, it must not open it
  // again, but the next one may.
  bool reopen = !FJustClosed;
  FJustClosed = false;
  if (CanFocus() && GetFocus() != Handle()) SetFocus();
  TPoint p = PointFromLParam(M.LParam);
  if (PtInRect(CheckRect(), p)) {
    FChecked = !FChecked;
    Invalidate();
    Change();
    return;
  }
  TRect btn = ButtonRect();
  if (PtInRect(btn, p)) {
    if (FKind == dtkTime || FDateMode == dmUpDown) {
      // The one number serves as the step for StepField and as the mark of the arrow to draw
      // pressed until the button is released.
      FUpDownPressed = p.Y < (btn.Top + btn.Bottom) / 2 ? 1 : -1;
      StepField(FUpDownPressed);
      Invalidate();
    } else if (FDropped) {
      ShowCalendar(false);
    } else if (reopen) {
      ShowCalendar(true);
    }
    return;
  }
  // A press on the text chooses the field under it.
  auto fields = ParseFormat();
  auto editable = EditableFields(fields);
  // The screen's DC serves only to measure the texts with the control's font.
  HDC dc = GetDC(0);
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  int x = (FShowCheckbox ? CheckRect().Right : 0) + 3;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    TSize sz;
    String t = FieldText(fields[i]);
    GetTextExtentPoint32(dc, t, -1, &sz);
    // The first field whose right edge lies beyond the press is the one hit. On plain text or a
    // weekday name the active field stays as it was.
    if (p.X < x + sz.cx) {
      auto it = std::find(editable.begin(), editable.end(), static_cast<int>(i));
      if (it != editable.end()) {
        FActiveField = static_cast<int>(it - editable.begin());
        FTyped = -1;
      }
      // Leaves the loop only, so the DC below is still released.
      break;
    }
    x += sz.cx;
  }
  // The DC must get its own font back before it is released.
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  Invalidate();
}

void TDateTimePicker::WMLButtonUp(TMessage& M) {
  // Wherever the release happens, the pressed arrow comes up; the step was already made on the
  // press.
  if (FUpDownPressed) {
    FUpDownPressed = 0;
    Invalidate();
  }
}
