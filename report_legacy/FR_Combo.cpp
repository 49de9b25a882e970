/*
 * Paints a flat combo box and builds on it a box that lists the font faces, with the recently used
 * ones on top. Painting arrives at DefaultHandler, which hands the context in WParam to PaintFlat;
 * hover, focus, text and enabled changes only invalidate the box. On opening, DropDown picks the
 * side, and Dispatch calls PlaceList once the base class has really opened the list. The font box
 * adds the type mark, a preview beside the list and the recent rows, whose extent FRecentCount
 * carries from Reset and CloseUp to DrawItem. FUpdating silences Click while the rows are rebuilt
 * or moved.
 */
#include "report_legacy/FR_Combo.h"

#include "core/ClassBuilder.h"
#include "core/Registry.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/Colors.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/GdiText.h"
#include "gui/ListCtrls.h"
#include "gui/Pictures.h"
#include "gui/Screen.h"
#include "gui/Window.h"
#include "gui/WinUser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Plain drawing on a device context in system or RGB colours.
struct TDcPaint {
  // Borrowed from the caller: the methods draw on it but do not release it.
  HDC DC;
  void Fill(const TRect& R, TColor C) const {
    // ColorToRGB is needed because system colours such as clBtnFace are not RGB values GDI could
    // use. The brush lives for this one call.
    HBRUSH b = CreateSolidBrush(ColorToRGB(C));
    FillRect(DC, R, b);
    DeleteObject(b);
  }
  void Frame(const TRect& R, TColor C) const {
    HBRUSH b = CreateSolidBrush(ColorToRGB(C));
    FrameRect(DC, R, b);
    DeleteObject(b);
  }
  // From (X1, Y1) to (X2, Y2), the end point left out.
  void Line(int X1, int Y1, int X2, int Y2, TColor C) const {
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(C));
    HGDIOBJ old = SelectObject(DC, pen);
    MoveToEx(DC, X1, Y1, nullptr);
    LineTo(DC, X2, Y2);
    // The old pen has to go back before the deletion, since GDI objects must not be deleted while
    // selected into a context.
    SelectObject(DC, old);
    DeleteObject(pen);
  }
};

// The mark of an outline face: a small "T" doubled, on olive (transparent).
std::unique_ptr<TBitmap> MakeTrueTypeBitmap() {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(15, 12);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clOlive);
  c->FillRect(Rect(0, 0, 15, 12));
  // A bar of 7 by 2 with a stem 3 wide, 8 high in all. The black one at (6, 3) reaches to x 12 and
  // y 10, inside the 15 by 12 bitmap, and is drawn second so that it overlaps the grey.
  auto tee = [&](int X, int Y, TColor Color) {
    c->Brush()->SetColor(Color);
    c->FillRect(Rect(X, Y, X + 7, Y + 2));
    c->FillRect(Rect(X + 2, Y, X + 5, Y + 8));
  };
  tee(1, 1, clGray);
  tee(6, 3, clBlack);
  b->SetTransparentColor(clOlive);
  return b;
}

}  // namespace

// ================================================================ TfrCustomComboBox

KELM_PUBLISH(TfrCustomComboBox) {}

TfrCustomComboBox::TfrCustomComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetStyle(csDropDown);
  ListBox()->SetStyle(lbOwnerDrawFixed);
  // The list's own procedure is kept before it is replaced: ListWndProc forwards to it and the
  // destructor puts it back.
  FListProc = ListBox()->WindowProc;
  ListBox()->WindowProc = [this](TMessage& M) { ListWndProc(M); };
  SetWidth(100);
  UpdateItemHeight();
}

TfrCustomComboBox::~TfrCustomComboBox() {
  // The installed procedure captures this, so it must not stay on the list once this object is
  // going away.
  if (ListBox()) ListBox()->WindowProc = FListProc;
}

void TfrCustomComboBox::CreateParams(TCreateParams& Params) {
  TCustomComboBox::CreateParams(Params);
  // The box draws its own edge.
  Params.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
}

int TfrCustomComboBox::TextHeight() const {
  // Measured on a scratch bitmap, so the height can be had without drawing on the box's own
  // window.
  TBitmap b;
  b.Canvas()->SetFont(const_cast<TfrCustomComboBox*>(this)->Font());
  TEXTMETRIC tm{};
  GetTextMetrics(b.Canvas()->Handle(), &tm);
  return tm.tmHeight;
}

void TfrCustomComboBox::UpdateItemHeight() { ListBox()->SetItemHeight(TextHeight()); }

void TfrCustomComboBox::SetEditOffset(int Value) {
  FEditOffset = Value;
  SetBounds(Left(), Top(), Width(), Height());  // places the edit again
  Invalidate();
}

TRect TfrCustomComboBox::EditRect() const {
  // The text starts 3 pixels past the image space, at x 19 for an offset of 16, and stops short of
  // the button. The lower limit of 1 keeps the rectangle from turning empty or negative in a very
  // small box.
  return Bounds(FEditOffset + 3, 3, std::max(1, Width() - ButtonWidth - FEditOffset - 7), std::max(1, Height() - 6));
}

int TfrCustomComboBox::DropDownHeight() const {
  const int item = ListBox()->ItemHeight();
  const int rows = std::min(DropDownCount(), Items()->Count());
  // Four pixels are added to the rows, and an empty list still gets the height of one. Twelve rows
  // of 16 give 196; no rows give 20.
  return rows > 0 ? item * rows + 4 : item + 4;
}

bool TfrCustomComboBox::IsActive() const {
  if (ComponentState().Contains(csDesigning) || DroppedDown() || FMouseInControl) return true;
  // Besides the pointer and the open list, keyboard focus counts as active. GetFocus returns null
  // when no window of this thread has it, which must not count as a match.
  const HWND focus = GetFocus();
  return focus && focus == const_cast<TfrCustomComboBox*>(this)->Handle();
}

void TfrCustomComboBox::DropDown() {
  // Whether the list fits below the box decides where it opens.
  const TPoint corner = ClientToScreen({Width() - 1, TextHeight() + DropDownHeight() + 6});
  // Set before the base class runs, because PlaceList and the font preview read it afterwards.
  FDropUp = corner.Y > Screen->Height();
  TCustomComboBox::DropDown();
}

void TfrCustomComboBox::PlaceList() {
  TComboListBox* list = ListBox();
  const TPoint topLeft = ClientToScreen({0, 0});
  const int h = DropDownHeight();
  // Opening upwards, the list ends 2 pixels above the box (y + h is the box's top less 2); opening
  // downwards, it starts right at its lower edge.
  const int y = FDropUp ? topLeft.Y - h - 2 : topLeft.Y + Height();
  list->SetBounds(topLeft.X, y, Width() - 1, h);
}

void TfrCustomComboBox::ListWndProc(TMessage& M) {
  // Scrolling the first rows out of sight would hide the recent entries above them.
  if (M.Msg == LB_SETTOPINDEX && ItemIndex() <= DropDownCount()) {
    M.Result = 0;
    return;
  }
  FListProc(M);
}

void TfrCustomComboBox::Dispatch(TMessage& M) {
  // The messages that can open the list; asking the others would ask this very question.
  const bool opener = M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK || M.Msg == WM_KEYDOWN ||
                      M.Msg == WM_SYSKEYDOWN || M.Msg == CB_SHOWDROPDOWN;
  // Has to be read before the base class handles the message, as that is what may open the list.
  const bool wasDropped = opener && DroppedDown();
  switch (M.Msg) {
    case CM_MOUSEENTER:
      // The flag is tested too, so a repeated enter message does not cause another repaint.
      if (M.LParam == 0 && !FMouseInControl) {
        FMouseInControl = true;
        Invalidate();
      }
      break;
    case CM_MOUSELEAVE:
      if (M.LParam == 0 && FMouseInControl) {
        FMouseInControl = false;
        Invalidate();
      }
      break;
    case CM_FONTCHANGED:
      // The base class goes first so that the row height is measured with the new font.
      TCustomComboBox::Dispatch(M);
      UpdateItemHeight();
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
      // The state changes first and the repaint is asked for afterwards. Returning here keeps the
      // message from being dispatched a second time below.
      TCustomComboBox::Dispatch(M);
      Invalidate();
      return;
    default:
      break;
  }
  TCustomComboBox::Dispatch(M);
  // Only the change from closed to open places the list; a key pressed while it is already open
  // leaves it where it is.
  if (opener && !wasDropped && DroppedDown()) PlaceList();
}

void TfrCustomComboBox::DefaultHandler(TMessage& M) {
  if (M.Msg == WM_PAINT) {
    PaintFlat(reinterpret_cast<HDC>(M.WParam));
    return;
  }
  TCustomComboBox::DefaultHandler(M);
}

void TfrCustomComboBox::DrawImage(HDC DC, const TRect& Rect) {
  if (FEditOffset > 0) TDcPaint{DC}.Fill(Rect, clWindow);
}

void TfrCustomComboBox::DrawArrow(HDC DC, bool Pressed) {
  const int w = Width(), h = Height();
  // Centres the arrow in the button and rounds halves up: a height of 21 gives lround(8.5) + 1 =
  // 10 for y. A pressed button moves it one pixel right and down.
  int x = int(std::lround(ButtonWidth / 2.0)) + w - ButtonWidth - 4;
  int y = int(std::lround((h - 4) / 2.0)) + 1;
  if (Pressed) {
    ++x;
    ++y;
  }
  TDcPaint p{DC};
  // Three lines of 5, 3 and 1 pixels, each starting one further in and one lower, make a triangle
  // pointing down. The lengths are exact because Line leaves out its end point.
  for (int i = 0, len = 5; len > 0; ++i, len -= 2) p.Line(x + i, y + i, x + i + len, y + i, clBlack);
}

// Look is 0 for the flat button of an idle box, 1 for raised and 2 for pressed, which also shifts
// the arrow.
void TfrCustomComboBox::DrawButton(HDC DC, int Look) {
  const int w = Width(), h = Height();
  TDcPaint p{DC};
  TRect button = Rect(w - ButtonWidth - 2, 2, w - 2, h - 2);
  p.Fill(button, clBtnFace);
  if (Look == 0) p.Frame(button, clWindow);
  else DrawEdge(DC, button, Look == 1 ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  // The column just left of the button, which neither the button's rectangle nor the inner frame
  // in PaintFlat covers.
  const int sx = w - ButtonWidth - 3;
  p.Line(sx, 2, sx, h - 2, Look == 0 ? clWindow : clBtnFace);
  DrawArrow(DC, Look == 2);
}

void TfrCustomComboBox::PaintFlat(HDC DC) {
  // A paint message that carries no context draws nothing.
  if (!DC) return;
  TDcPaint p{DC};
  const int w = Width(), h = Height();
  TRect r = Rect(0, 0, w, h);
  // A disabled box is finished here: grey, with an inner frame and the arrow, but no image, active
  // edge or button face.
  if (!Enabled()) {
    p.Fill(r, clBtnFace);
    TRect inner = r;
    InflateRect(inner, -2, -2);
    p.Frame(inner, clWindow);
    DrawArrow(DC, false);
    return;
  }
  p.Fill(Rect(1, 1, w - 1, h - 1), clWindow);
  DrawImage(DC, Rect(3, 3, FEditOffset + 3, h - 3));
  TRect ring = r;
  InflateRect(ring, -1, -1);
  p.Frame(ring, clBtnFace);
  TRect next = ring;
  InflateRect(next, -1, -1);
  // The inner frame stops at w - ButtonWidth - 3, the column where DrawButton puts its separating
  // line.
  next.Right -= ButtonWidth + 1;
  p.Frame(next, clWindow);
  const bool active = IsActive();
  if (active) DrawEdge(DC, r, BDR_SUNKENOUTER, BF_RECT);
  else p.Frame(r, clBtnFace);
  // The button follows the box's state: flat when idle, pressed while the list is open, raised
  // when merely active.
  DrawButton(DC, !active ? 0 : DroppedDown() ? 2 : 1);
}

// ================================================================ TfrComboBox

KELM_PUBLISH(TfrComboBox) { Published(b); }

TfrComboBox::TfrComboBox(TComponent* AOwner) : TfrCustomComboBox(AOwner) {}

KELM_PUBLISH(TfrFontPreview) {}

// ================================================================ TfrFontComboBox

KELM_PUBLISH(TfrFontComboBox) { Published(b); }

TfrFontComboBox::TfrFontComboBox(TComponent* AOwner) : TfrCustomComboBox(AOwner) {
  FTrueTypeBmp = MakeTrueTypeBitmap();
  SetDropDownCount(12);
  SetWidth(150);
  // Leaves 16 pixels for the mark, which is 15 wide.
  SetEditOffset(16);
  SetReadOnly(true);
  // Created with this box as its owner, so the destructor has nothing to free. At design time
  // there is no preview, which is why its users test the pointer.
  if (!ComponentState().Contains(csDesigning)) FPreview = new TfrFontPreview(this);
  // The base constructor set the row height before the mark existed; now it can be counted in.
  UpdateItemHeight();
  Reset();
}

TfrFontComboBox::~TfrFontComboBox() = default;

void TfrFontComboBox::UpdateItemHeight() {
  const int bmp = FTrueTypeBmp ? FTrueTypeBmp->Height() + 1 : 0;
  // A row must hold both the text and the mark plus one pixel: with the 12-pixel mark, text 11
  // high gives 13 and text 16 high gives 16.
  ListBox()->SetItemHeight(std::max(TextHeight(), bmp));
}

void TfrFontComboBox::Loaded() {
  TfrCustomComboBox::Loaded();
  // The list is built again because the properties read from the form are in place only now.
  if (!ComponentState().Contains(csDesigning)) Reset();
}

void TfrFontComboBox::Click() {
  // Rows being moved in code, or a form being loaded, are not a choice by the user, so no click is
  // reported.
  if (FUpdating || ComponentState().Contains(csLoading)) return;
  TfrCustomComboBox::Click();
}

DWORD TfrFontComboBox::FontTypeOf(int Index) const {
  if (Index < 0 || Index >= Items()->Count()) return 0;
  // The object slot holds the font type bits themselves, not a pointer, so it must not be
  // dereferenced or freed. A row outside the list gives 0 and thus gets no mark.
  return DWORD(reinterpret_cast<std::uintptr_t>(Items()->Objects(Index)));
}

void TfrFontComboBox::Reset() {
  TRestore<bool> updating(FUpdating, true);
  // Read before the rows are replaced, so that the same face can be selected again afterwards.
  const String current = Text();
  TStringList faces;
  ListFontFamilies(&faces);
  Items()->BeginUpdate();
  Items()->Assign(&faces);
  // -1 means that no recent rows are kept, and DrawItem then leaves out the dividing line.
  FRecentCount = FShowMRU ? InsertRecentFonts(Items(), faces, FMRURegKey) : -1;
  Items()->EndUpdate();
  const int keep = current.empty() ? -1 : Items()->IndexOf(current);
  // Falls back to the first row when the old face is gone or none was set, and to no selection
  // when the list is empty.
  SetItemIndex(keep >= 0 ? keep : Items()->Count() > 0 ? 0 : -1);
}

void TfrFontComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* c = ListBox()->Canvas();
  // The background comes before the index test, so a row without an item is still cleared.
  c->FillRect(Rect);
  if (Index < 0 || Index >= Items()->Count()) return;
  const String name = Items()->Strings(Index);
  int x = Rect.Left + 2 + (FTrueTypeBmp ? FTrueTypeBmp->Width() : 15);
  if ((FontTypeOf(Index) & TRUETYPE_FONTTYPE) && FTrueTypeBmp) {
    const int y = Rect.Top + (Rect.Height() - FTrueTypeBmp->Height()) / 2;
    TransparentBlt(c->Handle(), Rect.Left + 1, y, FTrueTypeBmp->Width(), FTrueTypeBmp->Height(),
                   FTrueTypeBmp->Canvas()->Handle(), 0, 0, FTrueTypeBmp->Width(), FTrueTypeBmp->Height(),
                   ColorToRGB(clOlive));
  }
  TRect text = Rect;
  text.Left = x;
  DrawText(c->Handle(), name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // The recent rows are set off from the rest by a line under the last of them.
  if (FRecentCount >= 0) {
    c->Pen()->SetColor(clBtnShadow);
    // FRecentCount serves as a row index here. With 2, row 2 gets a line near its bottom and row 3
    // one along its top, which together look like a double rule.
    if (Index == FRecentCount) {
      c->MoveTo(Rect.Left, Rect.Bottom - 2);
      c->LineTo(Rect.Right, Rect.Bottom - 2);
    } else if (Index == FRecentCount + 1) {
      c->MoveTo(Rect.Left, Rect.Top);
      c->LineTo(Rect.Right, Rect.Top);
    }
  }
  // The highlighted row is redrawn as the selection moves, so the preview follows it from here.
  if (State.Contains(odSelected) && FPreview) FPreview->ShowFont(name);
}

void TfrFontComboBox::DrawImage(HDC DC, const TRect& Rect) {
  // The base class clears the area first, so a mark left from the previous face disappears even
  // when the new one has none.
  TfrCustomComboBox::DrawImage(DC, Rect);
  const int index = Items()->IndexOf(Text());
  if (!FTrueTypeBmp || index < 0 || !(FontTypeOf(index) & TRUETYPE_FONTTYPE)) return;
  const int y = Rect.Top + (Rect.Height() - FTrueTypeBmp->Height()) / 2;
  TransparentBlt(DC, Rect.Left, y, FTrueTypeBmp->Width(), FTrueTypeBmp->Height(), FTrueTypeBmp->Canvas()->Handle(), 0,
                 0, FTrueTypeBmp->Width(), FTrueTypeBmp->Height(), ColorToRGB(clOlive));
}

void TfrFontComboBox::DropDown() {
  TfrCustomComboBox::DropDown();
  // Comes after the base call, which is where the side that DropUp reports is decided.
  if (FPreview) FPreview->ShowBeside(this, DropUp());
}

void TfrFontComboBox::CloseUp() {
  if (FPreview) FPreview->SetVisible(false);
  // Row 0 is already on top and -1 is no choice, so neither changes the recent list.
  if (FShowMRU && ItemIndex() > 0) {
    TRestore<bool> updating(FUpdating, true);
    // The chosen face moves to the top and the count is updated before the rows are written out,
    // so the stored list includes it. FUpdating is restored at the end of this block, before the
    // base class sees the close.
    FRecentCount = PromoteRecentFont(Items(), ItemIndex(), FRecentCount);
    SetItemIndex(0);
    WriteRecentFonts(Items(), FRecentCount, FMRURegKey);
  }
  TfrCustomComboBox::CloseUp();
}
