/*
 * Gives combo boxes a flat look by painting over the inherited control, and builds a font picker
 * and an edit with a built-in button. The base box lets the inherited window procedure handle a
 * paint message first, then draws its frame, button and picture on top, choosing the look from
 * focus, hover and drop-down state. The font picker fills its list after loading, keeps recently
 * chosen fonts at the front, and drives a preview window while the list is open. The edit with a
 * button does not use the flat painting; it derives directly from the stock combo box and
 * positions a panel holding a speed button.
 */
#include "report/designtime/frxComboBoxes.h"

#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/Registry.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Buttons.h"
#include "gui/Canvas.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/GdiText.h"
#include "gui/Forms.h"
#include "gui/Screen.h"
#include "gui/SysColors.h"

#include <algorithm>
#include <cmath>

KELM_PUBLISH(TfrxCustomComboBox) {}

KELM_PUBLISH(TfrxComboBox) {
  b.Prop("ListWidth", &TfrxComboBox::ListWidth, &TfrxComboBox::SetListWidth).Default(0);
  b.Prop("ReadOnly", &TfrxComboBox::ReadOnly, &TfrxComboBox::SetReadOnly).Default(false);
  b.Prop("DropDownCount", &TfrxComboBox::DropDownCount, &TfrxComboBox::SetDropDownCount).Default(8);
  b.Prop("ItemIndex", &TfrxComboBox::ItemIndex, &TfrxComboBox::SetItemIndex).Default(-1);
  b.Prop("MaxLength", &TfrxComboBox::MaxLength, &TfrxComboBox::SetMaxLength).Default(0);
  b.Prop("Sorted", &TfrxComboBox::Sorted, &TfrxComboBox::SetSorted).Default(false);
  PublishAnchors(b);
  PublishColor(b);
  PublishEnabled(b);
  PublishFont(b);
  PublishParentFont(b);
  PublishParentShowHint(b);
  PublishPopupMenu(b);
  PublishShowHint(b);
  PublishTabOrder(b);
  PublishText(b);
  PublishVisible(b);
  PublishTabStop(b).Default(true);
  b.Prop("OnChange", &TfrxComboBox::OnChange, &TfrxComboBox::OnChange);
  PublishOnClick(b);
  b.Prop("OnCloseUp", &TfrxComboBox::OnCloseUp, &TfrxComboBox::OnCloseUp);
  PublishOnDblClick(b);
  b.Prop("OnDropDown", &TfrxComboBox::OnDropDown, &TfrxComboBox::OnDropDown);
  PublishOnEnter(b);
  PublishOnExit(b);
  PublishOnKeyDown(b);
  PublishOnKeyPress(b);
  PublishOnKeyUp(b);
  b.Prop("OnSelect", &TfrxComboBox::OnSelect, &TfrxComboBox::OnSelect);
  b.Prop("Items", &TfrxComboBox::Items, &TfrxComboBox::SetItems);
}

KELM_PUBLISH(TfrxFontPreview) {}

KELM_PUBLISH(TfrxFontComboBox) {
  b.Prop("ShowMRU", &TfrxFontComboBox::ShowMRU, &TfrxFontComboBox::SetShowMRU).Default(true);
  b.Prop("MRURegKey", &TfrxFontComboBox::MRURegKey, &TfrxFontComboBox::SetMRURegKey);
  // Repeats the count set by the constructor, so the two numbers belong together.
  b.Prop("DropDownCount", &TfrxFontComboBox::DropDownCount, &TfrxFontComboBox::SetDropDownCount).Default(12);
  PublishAnchors(b);
  PublishEnabled(b);
  PublishFont(b);
  PublishParentFont(b);
  PublishTabOrder(b);
  PublishText(b);
  PublishVisible(b);
  PublishTabStop(b).Default(true);
  b.Prop("OnChange", &TfrxFontComboBox::OnChange, &TfrxFontComboBox::OnChange);
  PublishOnClick(b);
}

// ================================================================ TfrxCustomComboBox

TfrxCustomComboBox::TfrxCustomComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetWidth(100);
  RecalcEntryHeight();
}

// Measures with a bitmap's canvas, so the box needs no window of its own yet. "Wg" covers both a
// tall capital and a descender.
int TfrxCustomComboBox::ComputeEntryHeight() {
  TBitmap probe;
  probe.Canvas()->Font()->Assign(Font());
  return probe.Canvas()->TextHeight("Wg");
}

// Must run again whenever the font changes, because the row height is stored both here and in the
// control. Item index 0 addresses the list rows, not the edit field.
void TfrxCustomComboBox::RecalcEntryHeight() {
  FEntryHeight = std::max(1, ComputeEntryHeight());
  Perform(CB_SETITEMHEIGHT, 0, FEntryHeight);
}

void TfrxCustomComboBox::SetReadOnly(bool Value) {
  FReadOnly = Value;
  // Without a window the value is only remembered; CreateWnd sends it once the window exists.
  if (HandleAllocated()) Perform(EM_SETREADONLY, Value ? 1 : 0, 0);
}

void TfrxCustomComboBox::CreateParams(TCreateParams& Params) {
  TCustomComboBox::CreateParams(Params);
  // The box draws its own frame over the whole window.
  Params.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
}

void TfrxCustomComboBox::CreateWnd() {
  TCustomComboBox::CreateWnd();
  // A newly created window knows nothing of the stored flag, so it is sent again each time.
  Perform(EM_SETREADONLY, FReadOnly ? 1 : 0, 0);
}

// Leaves room for the picture on the left and the button on the right. With width 150, offset 16
// and a button width of 11, the text runs from 19 to 19 + 116 = 135, one pixel short of the
// separator PaintFlat draws at 136. A very small box still gets a 1 by 1 rectangle.
TRect TfrxCustomComboBox::EditRect() const {
  int left = FEditOffset + 3, top = 3;
  return {left, top, left + std::max(1, Width() - FButtonWidth - FEditOffset - 7), top + std::max(1, Height() - 6)};
}

void TfrxCustomComboBox::SizeDropDown(TRect& Bounds) {
  int count = Items()->Count();
  int width = FListWidth != 0 ? FListWidth : Width() - 1;
  // An empty list, or a count of 0, still opens one row high. With rows of 13 pixels, 3 items and
  // a count of 8, the height is 3 * 13 + 4 = 43.
  int height = DropDownCount() == 0 || count == 0 ? FEntryHeight + 4 : FEntryHeight * std::min(DropDownCount(), count) + 4;
  Bounds = {0, 0, width, height};
  // A list that would leave the screen at the bottom opens upwards.
  TPoint bottom = ClientToScreen({width, FEntryHeight + height + 6});
  // Only the direction is recorded; Bounds keeps its origin at 0, 0.
  FUpDropdown = Screen && bottom.Y > Screen->Height();
}

// Decides between the raised, hot look and the plain flat one. Design mode counts as active.
bool TfrxCustomComboBox::Active() const {
  return ComponentState().Contains(csDesigning) || DroppedDown() || GetFocus() == Handle() || FMouseInControl;
}

void TfrxCustomComboBox::PaintPicture(HDC DC, const TRect& Area, int) {
  if (FEditOffset > 0) FillRect(DC, Area, GetSysColorBrush(COLOR_WINDOW));
}

// Paints from the picture outwards to the frames and then the button, so later steps cover the
// edges of earlier ones. The brushes are system or stock objects and must not be deleted here.
void TfrxCustomComboBox::PaintFlat(HDC DC) {
  const int w = Width(), h = Height();
  TRect client{0, 0, w, h};
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE), window = GetSysColorBrush(COLOR_WINDOW);
  auto arrow = [&](int dx) {
    int x = static_cast<int>(std::lround(FButtonWidth / 2.0)) + w - FButtonWidth - 4 + dx;
    int y = static_cast<int>(std::lround((h - 4) / 2.0)) + 1 + dx;
    auto* black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // Three rows of 5, 3 and 1 pixels make a triangle pointing down. A dx of 1 moves it right and
    // down for the pressed look.
    for (int i = 0; i < 3; ++i) FillRect(DC, {x + i, y + i, x + i + 5 - 2 * i, y + i + 1}, black);
  };
  // The disabled look ends here, so neither the picture nor the hot edges are drawn.
  if (!Enabled()) {
    FillRect(DC, client, face);
    FrameRect(DC, {2, 2, w - 2, h - 2}, window);
    arrow(0);
    return;
  }
  PaintPicture(DC, {3, 3, FEditOffset + 3, h - 3}, ItemIndex());
  bool active = Active();
  FrameRect(DC, {1, 1, w - 1, h - 1}, face);
  FrameRect(DC, {2, 2, w - FButtonWidth - 3, h - 2}, window);
  if (active) DrawEdge(DC, client, BDR_SUNKENOUTER, BF_RECT);
  else FrameRect(DC, client, face);
  TRect button{w - FButtonWidth - 2, 2, w - 2, h - 2};
  FillRect(DC, button, face);
  bool pressed = active && DroppedDown();
  if (!active) FrameRect(DC, button, window);
  else DrawEdge(DC, button, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  FillRect(DC, {w - FButtonWidth - 3, 2, w - FButtonWidth - 2, h - 2}, active ? face : window);
  arrow(pressed ? 1 : 0);
}

void TfrxCustomComboBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      TCustomComboBox::Dispatch(M);
      FMouseInControl = M.Msg == CM_MOUSEENTER;
      // Hover changes the look only when nothing else already decides it. A focused or open box is
      // active anyway, and a disabled one ignores hover.
      if (Enabled() && !DroppedDown() && GetFocus() != Handle()) Invalidate();
      return;
    case CM_FONTCHANGED:
      // The inherited handling goes first, so the row height is measured after the base class has
      // dealt with the change.
      TCustomComboBox::Dispatch(M);
      RecalcEntryHeight();
      return;
    default: TCustomComboBox::Dispatch(M);
  }
}

void TfrxCustomComboBox::WndProc(TMessage& M) {
  TCustomComboBox::WndProc(M);
  switch (M.Msg) {
    case WM_PAINT:
      // The flat look goes on only when the message carries a device context, and after the
      // inherited painting, which would otherwise cover it.
      if (M.WParam) PaintFlat(reinterpret_cast<HDC>(M.WParam));
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENABLEDCHANGED:
    case WM_SETTEXT: Invalidate(); break;
    default: break;
  }
}

// ================================================================ TfrxFontComboBox

const char* const TfrxFontComboBox::DefaultMRURegKey = "\\Software\\Zude Vizerav\\MRUFont";

TfrxFontComboBox::TfrxFontComboBox(TComponent* AOwner)
    : TfrxCustomComboBox(AOwner), FMRURegKey(DefaultMRURegKey) {
  SetDropDownCount(12);
  SetWidth(150);
  SetEditOffset(16);
  SetReadOnly(true);
  ListBox()->SetStyle(lbOwnerDrawFixed);
  RecalcEntryHeight();
  // At design time there is no preview, so each use of FPreview checks for null first.
  if (!ComponentState().Contains(csDesigning)) FPreview = new TfrxFontPreview(this);
}

TfrxFontComboBox::~TfrxFontComboBox() = default;

void TfrxFontComboBox::Loaded() {
  TfrxCustomComboBox::Loaded();
  if (ComponentState().Contains(csDesigning)) return;
  // Filling clears the list, so the text is saved first and looked up afterwards. A font that is
  // not in the list falls back to the first entry.
  String text = Text();
  FillFontList();
  int at = Items()->IndexOf(text);
  SetItemIndex(at >= 0 ? at : 0);
}

void TfrxFontComboBox::Click() {
  // Swallows clicks caused by filling the list or by reading properties, so that handlers see only
  // later choices.
  if (!FFilling && !ComponentState().Contains(csReading)) TfrxCustomComboBox::Click();
}

void TfrxFontComboBox::FillFontList() {
  // Declared before the EndUpdate guard and therefore destroyed after it, so the flag is still set
  // while EndUpdate runs.
  TRestore<bool> filling(FFilling, true);
  Items()->BeginUpdate();
  TScopeExit endUpdate([this] { Items()->EndUpdate(); });
  Clear();
  TStringList names;
  ListFontFamilies(&names);
  Items()->Assign(&names);
  // Sorting must be off before the recent fonts go in, or they would not stay at the front.
  SetSorted(false);
  // -1 means there is no recent section; DrawItem and CloseUp rely on this index.
  FLastMRUIndex = -1;
  if (FShowMRU) FLastMRUIndex = InsertRecentFonts(Items(), names, FMRURegKey);
}

void TfrxFontComboBox::DropDown() {
  // With no selection or one among the first five entries, the list's highlight starts at the top;
  // the box's own index is not set here.
  if (ItemIndex() < 5 && Items()->Count() > 0) ListBox()->SetItemIndex(0);
  if (FPreview) {
    FPreview->ShowFont(Text());
    FPreview->ShowBeside(this, UpDropdown());
  }
  TfrxCustomComboBox::DropDown();
}

void TfrxFontComboBox::CloseUp() {
  if (FPreview) FPreview->SetVisible(false);
  // Entry 0 is already in front and -1 means no choice, so neither needs promoting. Otherwise the
  // list is reordered, entry 0 selected and the recent part stored before the inherited call.
  if (ItemIndex() > 0 && FShowMRU) {
    FLastMRUIndex = PromoteRecentFont(Items(), ItemIndex(), FLastMRUIndex);
    SetItemIndex(0);
    WriteRecentFonts(Items(), FLastMRUIndex, FMRURegKey);
  }
  TfrxCustomComboBox::CloseUp();
}

int TfrxFontComboBox::FontTypeAt(int Index) const {
  if (Index < 0 || Index >= Items()->Count()) return 0;
  // The object slot holds the font type as a plain number, not a pointer, so it must never be
  // dereferenced or freed.
  return static_cast<int>(reinterpret_cast<std::intptr_t>(Items()->Objects(Index)));
}

// The font type as a small "T": black for outline fonts, grey for device fonts.
void TfrxFontComboBox::PaintTypeMark(HDC DC, const TRect& Area, int FontType) {
  // Type 0, which FontTypeAt returns for a bad index, leaves the area unmarked. If both flags are
  // set, the outline colour wins.
  if (!(FontType & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE))) return;
  HBRUSH ink = GetSysColorBrush(FontType & TRUETYPE_FONTTYPE ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW);
  int x = Area.Left + 2, y = Area.Top + (Area.Height() - 9) / 2;
  FillRect(DC, {x, y, x + 9, y + 2}, ink);
  FillRect(DC, {x + 3, y, x + 6, y + 9}, ink);
}

void TfrxFontComboBox::PaintPicture(HDC DC, const TRect& Area, int Index) {
  TfrxCustomComboBox::PaintPicture(DC, Area, Index);
  // Looks the font up by the shown text instead of the passed index; a text not in the list gives
  // -1 and no mark.
  PaintTypeMark(DC, Area, FontTypeAt(Items()->IndexOf(Text())));
}

void TfrxFontComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  if (Index < 0 || Index >= Items()->Count()) return;
  const String name = Items()->Strings(Index);
  // The preview follows the highlighted row as the user moves through the list.
  if (State.Contains(odSelected) && FPreview) FPreview->ShowFont(name);
  HDC dc = c->Handle();
  PaintTypeMark(dc, {Rect.Left + 1, Rect.Top, Rect.Left + 16, Rect.Bottom}, FontTypeAt(Index));
  TRect text = Rect;
  text.Left += 15 + 2;  // no pictures: the 15-pixel indent
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  HBRUSH rule = GetSysColorBrush(COLOR_BTNSHADOW);
  if (Index == FLastMRUIndex) FillRect(dc, {Rect.Left, Rect.Bottom - 2, Rect.Right, Rect.Bottom - 1}, rule);
  // Together with the line above this makes a double rule between recent and other fonts. The
  // check for 0 or more matters: with -1, row 0 would match and get a stray line.
  if (FLastMRUIndex >= 0 && Index == FLastMRUIndex + 1) FillRect(dc, {Rect.Left, Rect.Top, Rect.Right, Rect.Top + 1}, rule);
}

// ================================================================ TfrxComboEdit

KELM_PUBLISH(TfrxComboEdit) {
  b.Prop("Glyph", &TfrxComboEdit::Glyph, &TfrxComboEdit::SetGlyph);
  b.Prop("ButtonEnabled", &TfrxComboEdit::ButtonEnabled, &TfrxComboEdit::SetButtonEnabled).Default(true);
  b.Prop("ButtonHint", &TfrxComboEdit::ButtonHint, &TfrxComboEdit::SetButtonHint);
  b.Prop("OnButtonClick", &TfrxComboEdit::OnButtonClick, &TfrxComboEdit::OnButtonClick);
  PublishAnchors(b);
  PublishColor(b);
  PublishEnabled(b);
  PublishFont(b);
  PublishParentFont(b);
  PublishShowHint(b);
  PublishTabOrder(b);
  PublishText(b);
  PublishVisible(b);
  PublishTabStop(b).Default(true);
  b.Prop("OnChange", &TfrxComboEdit::OnChange, &TfrxComboEdit::OnChange);
  PublishOnEnter(b);
  PublishOnExit(b);
  PublishOnKeyDown(b);
  PublishOnKeyPress(b);
  PublishOnKeyUp(b);
}

TfrxComboEdit::TfrxComboEdit(TComponent* AOwner) : TCustomComboBox(AOwner) {
  SetStyle(csSimple);
  FPanel = new TPanel(this);
  FPanel->SetParent(this);
  FPanel->SetBevelOuter(bvNone);
  // The panel only carries the button, which fills it; moving the panel is enough to place both.
  FPanel->SetBevelInner(bvNone);
  FButton = new TSpeedButton(this);
  FButton->SetParent(FPanel);
  FButton->SetAlign(alClient);
  FButton->SetFlat(true);
  FButton->OnClick = MakeEvent(this, &TfrxComboEdit::ButtonClick);
  SetHeight(21);
  PlaceButton();
}

TBitmap* TfrxComboEdit::Glyph() const { return FButton->Glyph(); }
void TfrxComboEdit::SetGlyph(TBitmap* Value) { FButton->SetGlyph(Value); }
bool TfrxComboEdit::ButtonEnabled() const { return FButton->Enabled(); }
void TfrxComboEdit::SetButtonEnabled(bool Value) { FButton->SetEnabled(Value); }
String TfrxComboEdit::ButtonHint() const { return FButton->Hint(); }
void TfrxComboEdit::SetButtonHint(const String& Value) { FButton->SetHint(Value); }

void TfrxComboEdit::SetEnabled(bool Value) {
  TCustomComboBox::SetEnabled(Value);
  if (FButton) FButton->SetEnabled(Value);
}

void TfrxComboEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomComboBox::SetBounds(ALeft, ATop, AWidth, AHeight);
  PlaceButton();
}

void TfrxComboEdit::PlaceButton() {
  if (!FPanel) return;
  const int h = Height(), side = std::max(1, h - 4);
  // At 100 by 21 the side is 17 and the left edge 100 - 21 + 2 = 81, which leaves 2 pixels free at
  // the top, right and bottom.
  FPanel->SetBounds(Width() - h + 2, 2, side, side);
}

TRect TfrxComboEdit::EditRect() const {
  TRect r = TCustomComboBox::EditRect();
  // Narrows the text to keep it off the button: at 100 by 21 it is 75 pixels wide, and never less
  // than 1.
  r.Right = r.Left + std::max(1, Width() - Height() - 4);
  return r;
}

void TfrxComboEdit::ButtonClick(TObject*) {
  // Focus moves to the box before the handler runs, and the handler receives the box, not the
  // inner button, as sender.
  if (CanFocus()) SetFocus();
  OnButtonClick(this);
}

void TfrxComboEdit::KeyPress(Char& Key) {
  // Enter and Esc are also passed to the form as dialog keys, so its default and cancel buttons
  // can respond. The key then still goes through the inherited handling.
  if (Key == '\r' || Key == 27)
    if (TCustomForm* form = GetParentForm(this)) form->Perform(CM_DIALOGKEY, Key == '\r' ? VK_RETURN : VK_ESCAPE, 0);
  TCustomComboBox::KeyPress(Key);
}
