/*
 * Implements the designer's drop-down pickers, ruler, key-forwarding scroll box, undo history and
 * object clipboard. A picker creates its own pop-up form, highlights the cell under the mouse and,
 * on a choice, calls OnSelect before hiding the form, which is freed when it closes. The undo
 * buffer saves the report as text and cuts it into shared pieces, so successive snapshots store
 * little more than what changed; its undo and redo calls load a snapshot back. The clipboard
 * writes the selected objects as tags with positions relative to the selection, and on pasting
 * rebuilds them, finds each a parent, then a free name. Both work directly on the report or the
 * designer's own lists.
 */
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/surface/frxSurfacePixels_p.h"

#include "core/ClassBuilder.h"
#include "core/DateUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/Clipbrd.h"
#include "gui/Dialogs.h"
#include "report/model/frxBands.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDMPClass.h"
#include "report/common/frxKind.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/serialize/frxXML.h"
#include "report/serialize/frxXMLSerializer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <string>

KELM_PUBLISH(TfrxPopupForm) {}
KELM_PUBLISH(TfrxRuler) { Published(b); }
KELM_PUBLISH(TfrxScrollBox) {}
KELM_PUBLISH(TfrxCustomSelector) {}
KELM_PUBLISH(TfrxColorSelector) {}
KELM_PUBLISH(TfrxLineSelector) {}

namespace {
}  // namespace

// ================================================================ popup form

TfrxPopupForm::TfrxPopupForm(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
}

// One tick count shared by all pop-up forms, 0 until the first of them is deactivated. It is
// returned by reference, so a caller can also set it.
DWORD& TfrxPopupForm::PopupFormCloseTime() {
  static DWORD t = 0;
  return t;
}

// Losing activation is what dismisses a drop-down. The time is recorded before Close, because
// closing goes through DoClose, which has the form freed.
void TfrxPopupForm::Deactivate() {
  TForm::Deactivate();
  PopupFormCloseTime() = GetTickCount();
  Close();
}

void TfrxPopupForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  Action = caFree;
}

// ================================================================ ruler

TfrxRuler::TfrxRuler(TComponent* AOwner) : TPanel(AOwner) { SetBevelOuter(bvNone); }

// FOffset is where the ruler's strip begins inside the control and FStart how far the content is
// scrolled. Together they place the zero point: offset 20 and start 50 put it at -30, out of view.
void TfrxRuler::SetOffset(int v) {
  FOffset = v;
  Invalidate();
}
void TfrxRuler::SetScale(Extended v) {
  FScale = v;
  Invalidate();
}
void TfrxRuler::SetStart(int v) {
  FStart = v;
  Invalidate();
}
void TfrxRuler::SetUnits(TfrxRulerUnits v) {
  FUnits = v;
  Invalidate();
}
void TfrxRuler::SetPosition(Extended v) {
  FPosition = v;
  Invalidate();
}

// Pixels between two neighbouring smallest divisions: a millimetre, a tenth of an inch, a tenth of
// a character cell, or one pixel. In inches at scale 1 that is 9.6, so ten steps make 96 pixels.
// Marks and Paint count in these steps.
Extended TfrxRuler::Step() const {
  switch (FUnits) {
    case ruCM: return frx_units::PixPerMM * FScale;
    case ruInches: return 9.6 * FScale;
    case ruChars: return FScale * (Vertical() ? frx_units::CharHeight : frx_units::CharWidth) / 10;
    case ruPixels: return FScale;
  }
  return FScale;
}

// In character units the zero point moves on by half a cell, so that the numbered marks fall on
// the middle of the characters and not on their edges.
int TfrxRuler::Origin() const {
  int o = FOffset - FStart;
  if (FUnits == ruChars) o += RoundToPixel((Vertical() ? frx_units::CharHeight : frx_units::CharWidth) * FScale * 0.5);
  return o;
}

// Thins out marks and numbers as the scale shrinks. In inches at scale 0.25 a step is 2.4 pixels
// and a major division 24: the minor marks go (below 41) and the middle ones stay (21 or more). A
// label 20 pixels wide exceeds 0.7 of 24 but not 1.5 of it, so every second major division is
// numbered: 2, 4, 6.
std::vector<TfrxRulerMark> TfrxRuler::Marks(int LabelWidth) const {
  std::vector<TfrxRulerMark> marks;
  Extended step = Step();
  // Written as a negation so that NaN is refused as well. With a step of zero the loop below would
  // never reach its end.
  if (!(step > 0)) return marks;
  bool pixels = FUnits == ruPixels;
  int major = pixels ? 100 : 10, middle = pixels ? 50 : 5;
  Extended length = (Vertical() ? Height() : Width()) + FStart;
  int origin = Origin();
  bool minors = !pixels && major * step >= 41;
  bool middles = major * step >= 21;
  int every = LabelWidth > major * step * 1.5 ? 4 * major : LabelWidth > major * step * 0.7 ? 2 * major : major;
  for (int n = 0; n * step < length; ++n) {
    int p = RoundToPixel(origin + n * step);
    // Divisions scrolled out to the left of or above the strip are passed over, and zero itself
    // gets neither mark nor number.
    if (p < FOffset || n == 0) continue;
    TfrxRulerMark m;
    m.Pos = p;
    if (n % major == 0) m.Length = 6;
    else if (n % middle == 0) m.Length = middles ? 4 : 0;
    else m.Length = minors ? 2 : 0;
    if (n % every == 0) m.Number = pixels ? n : n / 10;
    // A division with neither length nor number is dropped. In pixel units this leaves only the
    // multiples of 50, or of 100 once the middle marks go too.
    if (m.Length || m.Number >= 0) marks.push_back(m);
  }
  return marks;
}

void TfrxRuler::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(ClientRect());
  c->Font()->SetName("Arial");
  c->Font()->SetSize(7);
  c->Font()->SetColor(clBlack);
  bool vertical = Vertical();
  c->Brush()->SetColor(clWindow);
  if (vertical) c->FillRect(TRect{3, FOffset, Width() - 5, Height()});
  else c->FillRect(TRect{FOffset, 3, Width(), Height() - 5});
  if (vertical) c->Font()->SetOrientation(900);
  Extended length = (vertical ? Height() : Width()) + FStart;
  Extended step = Step();
  // The text width of a number near the far end of the ruler stands for all labels when Marks
  // decides how many divisions to number.
  int largest = step > 0 ? RoundToPixel(length / step) + FStart : 0;
  if (FUnits != ruPixels) largest /= 10;
  int labelWidth = c->TextWidth(std::to_string(largest));
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetColor(clBlack);
  for (const TfrxRulerMark& m : Marks(labelWidth)) {
    if (m.Number >= 0) {
      String text = std::to_string(m.Number);
      int w = c->TextWidth(text);
      // The font is turned by 90 degrees, so the text runs upwards from its starting point;
      // starting half its width below the mark centres it there.
      if (vertical) c->TextOut(Width() - c->TextHeight(text) - 6, m.Pos + 1 + w / 2, text);
      else c->TextOut(m.Pos - w / 2, 4, text);
      continue;
    }
    // Centres the tick across the strip: length 6 runs from 6 to 12, length 2 from 8 to 10.
    int from = (13 - m.Length) / 2 + 3;
    if (vertical) {
      c->MoveTo(from, m.Pos);
      c->LineTo(from + m.Length, m.Pos);
    } else {
      c->MoveTo(m.Pos, from);
      c->LineTo(m.Pos, from + m.Length);
    }
  }
  // FPosition counts whole units, ten steps each, except in pixel units, where it counts steps. In
  // centimetres 2.5 thus lies 25 millimetre steps from the origin.
  int mark = RoundToPixel(Origin() + FPosition * step * (FUnits == ruPixels ? 1 : 10));
  if (mark >= FOffset) {
    if (vertical) {
      c->MoveTo(3, mark);
      c->LineTo(16, mark);
    } else {
      c->MoveTo(mark, 3);
      c->LineTo(mark, 16);
    }
  }
  c->Brush()->SetStyle(bsSolid);
}

// ================================================================ scroll box

TfrxScrollBox::TfrxScrollBox(TComponent* AOwner) : TScrollBox(AOwner) {}

// Claims the arrow and Tab keys, which a dialog would otherwise use to move the focus. Key
// messages are passed to each windowed child directly inside the box, and the box then handles
// them itself as well.
void TfrxScrollBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_GETDLGCODE:
      M.Result = DLGC_WANTARROWS | DLGC_WANTTAB;
      return;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_KEYUP:
      for (int i = 0; i < ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(Controls(i))) w->Perform(M.Msg, M.WParam, M.LParam);
      break;
    default:
      break;
  }
  TScrollBox::Dispatch(M);
}

// ================================================================ selectors

// The panel belongs to its drop-down form, which frees it when the form goes.
TfrxCustomSelector::TfrxCustomSelector(TControl* Invoker) : TPanel(new TfrxPopupForm(nullptr)) {
  // The base class was given the new form as its owner, so Owner() is that form and the cast
  // holds.
  FForm = static_cast<TfrxPopupForm*>(Owner());
  FForm->SetAutoSize(true);
  SetParent(FForm);
  SetBevelOuter(bvNone);
  // The drop-down opens 2 pixels below the invoking control, in screen coordinates. It also takes
  // over the control's Tag, which an OnSelect handler can read from its sender. Without an invoker
  // both are left alone.
  if (Invoker) {
    SetTag(Invoker->Tag());
    TPoint p = Invoker->ClientToScreen({0, Invoker->Height() + 2});
    FForm->SetBounds(p.X, p.Y, 20, 20);
  }
  // The form is shown before the derived constructor has set the panel's size; with auto-size on,
  // the 20 by 20 given above is only a starting size.
  FForm->Show();
}

void TfrxCustomSelector::MouseMove(TShiftState Shift, int X, int Y) {
  TPanel::MouseMove(Shift, X, Y);
  HighlightItem(X, Y, false);
}

void TfrxCustomSelector::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseDown(Button, Shift, X, Y);
  HighlightItem(X, Y, true);
}

void TfrxCustomSelector::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
}

// A light top left edge makes the cell look raised, and swapping the two colours makes it look
// pressed. The frame is drawn on a copy because Frame3D shrinks the rectangle it is given.
void TfrxCustomSelector::DrawHighlight(const TRect& R0, bool Pressed) {
  TRect r = R0;
  Frame3D(Canvas(), r, Pressed ? clBtnShadow : clBtnHighlight, Pressed ? clBtnHighlight : clBtnShadow, 1);
}

// The handler runs while the selector and its form still exist, so it can read the choice from the
// sender. Hiding comes last, since the form is freed, together with this panel, once it is
// deactivated and closes.
void TfrxCustomSelector::Chosen() {
  Repaint();
  if (OnSelect) OnSelect(this);
  FForm->Hide();
}

TfrxColorSelector::TfrxColorSelector(TControl* Invoker) : TfrxCustomSelector(Invoker) { SetBounds(0, 0, 155, 125); }

// Five rows of eight cells, shared by all colour selectors for as long as the program runs. The
// last row, indexes 32 to 39, holds the custom colours, and clBtnFace there marks a free place.
std::array<TColor, 40>& TfrxColorSelector::Colors() {
  static std::array<TColor, 40> table = {
      clNone,   0xFFFFFF, 0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,  //
      0x808080, 0xC0C0C0, 0x808000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF,  //
      0xCCCCCC, 0xE4E4E4, 0xFFFF00, 0x00CCFF, 0x00CC98, 0x98FFFF, 0xFFCC00, 0xFF98CC,  //
      0xD8D8D8, 0xF0F0F0, 0xFFFFDC, 0xCAE4FF, 0xCCFFCC, 0xCCFFFF, 0xFFF4CC, 0xCC98FF,  //
      clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace};
  return table;
}

// A colour already in the table is not added again. Otherwise it takes the first free custom
// place; when all eight are used, 33 to 39 move down to 32 to 38, the oldest drops out and the new
// colour goes to 39.
void TfrxColorSelector::AddCustomColor(TColor Color) {
  auto& t = Colors();
  if (std::find(t.begin(), t.end(), Color) != t.end()) return;
  for (size_t i = 32; i < 40; ++i)
    if (t[i] == clBtnFace) {
      t[i] = Color;
      return;
    }
  std::move(t.begin() + 33, t.end(), t.begin() + 32);
  t[39] = Color;
}

void TfrxColorSelector::Paint() {
  TfrxCustomSelector::Paint();
  TCanvas* c = Canvas();
  const auto& t = Colors();
  c->Pen()->SetColor(0x808080);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 8; ++j) {
      TColor col = t[static_cast<size_t>(i * 8 + j)];
      // The first cell stands for clNone, which has no colour to show, so it is painted white and
      // crossed out.
      c->Brush()->SetColor(i == 0 && j == 0 ? clWhite : col);
      c->Rectangle(8 + 18 * j, 8 + 18 * i, 20 + 18 * j, 20 + 18 * i);
      if (i == 0 && j == 0) {
        c->MoveTo(8, 8);
        c->LineTo(20, 20);
        c->MoveTo(19, 8);
        c->LineTo(7, 20);
      }
    }
  c->Brush()->SetColor(clBtnFace);
  c->Rectangle(8, 98, Width() - 9, Height() - 9);
  c->Brush()->SetStyle(bsClear);
  String other = "Other...";
  c->TextOut((Width() - c->TextWidth(other)) / 2, 100, other);
  c->Brush()->SetStyle(bsSolid);
}

void TfrxColorSelector::HighlightItem(int X, int Y, bool Pressed) {
  // Nothing remembers which cell was highlighted before; repainting the whole panel wipes the old
  // frame before the new one is drawn.
  Repaint();
  // Cells repeat every 18 pixels from 5 on, so Y = 40 gives row 1. From Y = 95 the row is 5 or
  // more, which means the "Other..." button below the grid.
  int row = (Y - 5) / 18;
  if (row > 4) {
    DrawHighlight(TRect{5, 95, Width() - 6, Height() - 6}, Pressed);
    return;
  }
  int col = std::min((X - 5) / 18, 7);
  DrawHighlight(TRect{18 * col + 5, 18 * row + 5, 18 * col + 23, 18 * row + 23}, Pressed);
}

void TfrxColorSelector::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TfrxCustomSelector::MouseUp(Button, Shift, X, Y);
  int row = (Y - 5) / 18;
  if (row > 4) {
    // Folds the drop-down to no height while the colour dialog is open. Auto-size has to go off
    // first, or the form would fit itself to the panel again.
    PopupForm()->SetAutoSize(false);
    PopupForm()->SetHeight(0);
    TColorDialog dlg(nullptr);
    dlg.SetOptions({cdFullOpen});
    dlg.SetColor(FColor);
    // Cancelling keeps the earlier FColor and does not call OnSelect.
    if (!dlg.Execute()) return;
    FColor = dlg.Color();
    AddCustomColor(FColor);
  } else {
    // A button pressed on the panel can be released outside it, so row and column are held to the
    // grid: X = -40 gives -2 and is taken as column 0. Without this the index could leave the
    // table.
    FColor = Colors()[static_cast<size_t>(std::max(0, row) * 8 + std::clamp((X - 5) / 18, 0, 7))];
  }
  Chosen();
}

TfrxLineSelector::TfrxLineSelector(TControl* Invoker) : TfrxCustomSelector(Invoker) { SetBounds(0, 0, 98, 106); }

// Maps a height to one of the rows 0 to 5, each 16 pixels high from 5 on: Y = 40 gives 35 / 16 =
// 2. Positions above the first row count as row 0 and those below the last as row 5, so a release
// outside the panel still yields a valid style.
int TfrxLineSelector::RowAt(int Y) {
  int c = Y - 5;
  if (c < 0) c = Y + 10;
  return c < 96 ? std::max(0, c / 16) : 5;
}

void TfrxLineSelector::Paint() {
  TfrxCustomSelector::Paint();
  TCanvas* c = Canvas();
  static const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  for (int i = 0; i < 6; ++i) {
    int y = 12 + 16 * i;
    auto line = [&](int at) {
      for (int k = 0; k < 2; ++k) {
        c->MoveTo(7, at + k);
        c->LineTo(Width() - 8, at + k);
      }
    };
    // Rows 0 to 4 show one line two pixels thick in each pen style; row 5 shows the double line as
    // two solid ones. The row number itself becomes FStyle in MouseUp.
    c->Pen()->SetStyle(i < 5 ? styles[i] : psSolid);
    if (i < 5) line(y);
    else {
      line(y - 2);
      line(y + 2);
    }
  }
  c->Pen()->SetStyle(psSolid);
  c->Brush()->SetStyle(bsSolid);
}

void TfrxLineSelector::HighlightItem(int X, int Y, bool Pressed) {
  Repaint();
  int row = RowAt(Y);
  DrawHighlight(TRect{5, 16 * row + 5, Width() - 5, 16 * row + 21}, Pressed);
}

void TfrxLineSelector::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TfrxCustomSelector::MouseUp(Button, Shift, X, Y);
  FStyle = RowAt(Y);
  Chosen();
}

// ================================================================ undo buffer

namespace {
// A piece ends at the first line end after this many bytes.
constexpr std::size_t kPieceBytes = 4096;
}  // namespace

// The pieces joined in order give the text. They are const because several snapshots may hold the
// same piece; a change to one would alter them all.
struct TfrxUndoBuffer::TSnapshot {
  std::vector<std::shared_ptr<const String>> Pieces;
  std::size_t Length = 0;
};

// A memory stream emptied for the next text without giving its memory back.
class TfrxUndoBuffer::TScratch : public TMemoryStream {
public:
  void Rewind() {
    SetPointer(Memory(), 0);
    FPosition = 0;
  }
  // The view points into the stream's own memory, so it holds only until the stream is written to
  // again.
  std::string_view Text() const { return {static_cast<const char*>(Memory()), static_cast<std::size_t>(Size())}; }
};

TfrxUndoBuffer::TfrxUndoBuffer() : FScratch(std::make_unique<TScratch>()) {}
TfrxUndoBuffer::~TfrxUndoBuffer() = default;

// The snapshot a new text is compared with. The choice affects only how many pieces can be shared,
// never the text that is stored.
const TfrxUndoBuffer::TSnapshot* TfrxUndoBuffer::Latest() const {
  if (!FUndo.empty()) return FUndo.back().get();
  return FRedo.empty() ? nullptr : FRedo.back().get();
}

// Cuts the text into pieces and reuses those equal to the piece at the same index in the latest
// snapshot. With lines of 100 bytes, line end included, a text of 10000 bytes gives pieces of
// 4100, 4100 and 1800. An empty text gives a snapshot without pieces.
void TfrxUndoBuffer::AddText(TSnapshots& List, const char* Text, std::size_t Length) {
  const std::string_view text(Text, Length);
  const TSnapshot* like = Latest();
  auto snapshot = std::make_unique<TSnapshot>();
  snapshot->Length = Length;
  snapshot->Pieces.reserve(like ? like->Pieces.size() + 1 : Length / kPieceBytes + 1);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.size();
    // A rest of at most kPieceBytes stays whole, and so does a longer one with no further line end
    // to cut at.
    if (text.size() - at > kPieceBytes) {
      const std::size_t lineEnd = text.find('\n', at + kPieceBytes);
      if (lineEnd != std::string_view::npos) end = lineEnd + 1;
    }
    const std::string_view piece = text.substr(at, end - at);
    const std::size_t index = snapshot->Pieces.size();
    // A piece ends at a line end counted from its own start, so after a piece that changed in
    // length the next one starts at the same line as before and matches again.
    if (like && index < like->Pieces.size() && *like->Pieces[index] == piece)
      snapshot->Pieces.push_back(like->Pieces[index]);
    else
      snapshot->Pieces.push_back(std::make_shared<const String>(piece));
    at = end;
  }
  FLastSize = static_cast<Int64>(Length);
  List.push_back(std::move(snapshot));
}

// The report is written to the scratch stream first, so a save that throws adds no snapshot.
void TfrxUndoBuffer::Add(TSnapshots& List, TfrxComponent* Report) {
  FScratch->Rewind();
  Report->SaveToStream(FScratch.get(), true, false);
  const std::string_view text = FScratch->Text();
  AddText(List, text.data(), text.size());
}

// Uses the same scratch stream as Add. Loading must therefore not add a snapshot of a report to
// this buffer, or the text would be overwritten while it is being read.
void TfrxUndoBuffer::Read(const TSnapshot& Snapshot, TfrxComponent* Report) {
  FScratch->Rewind();
  for (const auto& piece : Snapshot.Pieces) FScratch->Write(piece->data(), static_cast<Int64>(piece->size()));
  FScratch->SetPosition(0);
  Report->LoadFromStream(FScratch.get());
}

// Gives the stream room for a text as long as the last one stored, so that filling it seldom has
// to enlarge its memory.
std::unique_ptr<TMemoryStream> TfrxUndoBuffer::NewSnapshotStream() const {
  auto stream = std::make_unique<TMemoryStream>();
  if (FLastSize > 0) stream->SetCapacity(FLastSize);
  return stream;
}

void TfrxUndoBuffer::AddUndoStream(std::unique_ptr<TMemoryStream> Stream) {
  AddText(FUndo, static_cast<const char*>(Stream->Memory()), static_cast<std::size_t>(Stream->Size()));
}

// Adding an undo snapshot leaves the redo list as it is; a caller that starts a new line of
// changes has to call ClearRedo.
void TfrxUndoBuffer::AddUndo(TfrxComponent* Report) { Add(FUndo, Report); }

void TfrxUndoBuffer::AddUndoText(const String& Text) { AddText(FUndo, Text.data(), Text.size()); }

void TfrxUndoBuffer::AddRedo(TfrxComponent* Report) { Add(FRedo, Report); }

// The last undo snapshot stands for the present state, so going back needs two. From A, B, C this
// loads B and leaves A, B; C is lost here, while UndoToRedo keeps it.
void TfrxUndoBuffer::Undo(TfrxComponent* Report) {
  if (FUndo.size() < 2) return;
  Read(*FUndo[FUndo.size() - 2], Report);
  FUndo.pop_back();
}

void TfrxUndoBuffer::Redo(TfrxComponent* Report) {
  if (FRedo.empty()) return;
  Read(*FRedo.back(), Report);
  FRedo.pop_back();
}

void TfrxUndoBuffer::UndoToRedo(TfrxComponent* Report) {
  if (FUndo.size() < 2) return;
  // The snapshots move only once the report has read the earlier one: a failing read leaves
  // both lists as they were.
  Read(*FUndo[FUndo.size() - 2], Report);
  FRedo.push_back(std::move(FUndo.back()));
  FUndo.pop_back();
}

// The reverse of UndoToRedo: with A, B to undo and C to redo, it loads C and leaves A, B, C and an
// empty redo list. Redo, by contrast, discards the snapshot it has loaded.
void TfrxUndoBuffer::RedoToUndo(TfrxComponent* Report) {
  if (FRedo.empty()) return;
  Read(*FRedo.back(), Report);
  FUndo.push_back(std::move(FRedo.back()));
  FRedo.pop_back();
}

bool TfrxUndoBuffer::ReadLastUndo(TfrxComponent* Report) {
  if (FUndo.empty()) return false;
  Read(*FUndo.back(), Report);
  return true;
}

// Equal texts are always cut at the same places, so comparing piece by piece is enough. The
// contents are compared too, since equal pieces need not be shared: once DropUndoBeforeLast turns
// A, B, C into A, C, the last snapshot was matched against B, not A.
bool TfrxUndoBuffer::DropRepeatedUndo() {
  if (FUndo.size() < 2) return false;
  const TSnapshot& last = *FUndo.back();
  const TSnapshot& before = *FUndo[FUndo.size() - 2];
  if (last.Length != before.Length || last.Pieces.size() != before.Pieces.size()) return false;
  // A repeated text shares every piece with the snapshot before (AddText compares them).
  for (std::size_t i = 0; i < last.Pieces.size(); ++i)
    if (last.Pieces[i] != before.Pieces[i] && *last.Pieces[i] != *before.Pieces[i]) return false;
  FUndo.pop_back();
  return true;
}

// Merges the last two steps into one: A, B, C becomes A, C, and the next undo goes straight back
// to A.
void TfrxUndoBuffer::DropUndoBeforeLast() {
  if (FUndo.size() >= 2) FUndo.erase(FUndo.end() - 2);
}

void TfrxUndoBuffer::ClearUndo() { FUndo.clear(); }
void TfrxUndoBuffer::ClearRedo() { FRedo.clear(); }

// Counts a piece once however many snapshots hold it. Two snapshots of four pieces with three in
// common add up to five pieces.
Int64 TfrxUndoBuffer::Size() const {
  std::set<const String*> counted;
  Int64 total = 0;
  for (const TSnapshots* list : {&FUndo, &FRedo})
    for (const auto& snapshot : *list)
      for (const auto& piece : snapshot->Pieces)
        if (counted.insert(piece.get()).second) total += static_cast<Int64>(piece->size());
  return total;
}

String TfrxUndoBuffer::UndoText(int Index) const {
  String text;
  if (Index < 0 || Index >= UndoCount()) return text;
  const TSnapshot& snapshot = *FUndo[static_cast<std::size_t>(Index)];
  text.reserve(snapshot.Length);
  for (const auto& piece : snapshot.Pieces) text += *piece;
  return text;
}

// ================================================================ clipboard

namespace {

bool IsOnePerPageBand(TfrxComponent* C) {
  return KindOf<TfrxReportTitle>(C) || KindOf<TfrxReportSummary>(C) || KindOf<TfrxPageHeader>(C) ||
         KindOf<TfrxPageFooter>(C) || KindOf<TfrxColumnHeader>(C) || KindOf<TfrxColumnFooter>(C);
}

// Whether an object may live on a page: dialog things on dialog pages only, dot-matrix
// objects on dot-matrix pages only, and nothing else but bands there.
bool FitsPage(TfrxComponent* C, TfrxPage* Page) {
  bool dialogThing = KindOf<TfrxDialogControl>(C) || KindOf<TfrxDialogComponent>(C);
  bool reportPage = KindOf<TfrxReportPage>(Page) != nullptr;
  // Only controls are turned away here; a TfrxDialogComponent passes this test on a report page.
  if (KindOf<TfrxDialogControl>(C) && reportPage) return false;
  if (KindOf<TfrxDialogPage>(Page) && !dialogThing) return false;
  bool dmpObject = KindOf<TfrxDMPMemoView>(C) || KindOf<TfrxDMPLineView>(C);
  bool dmpPage = KindOf<TfrxDMPPage>(Page) != nullptr;
  if (dmpObject && !dmpPage) return false;
  if (dmpPage && !dmpObject && !KindOf<TfrxBand>(C)) return false;
  return true;
}

// The objects of a selection, sorted, so each object of a page is looked up in a few steps
// rather than by going through the whole selection (copying hundreds of objects).
class TChosen {
public:
  explicit TChosen(const std::vector<TfrxComponent*>& List) : FSorted(List.begin(), List.end()) {
    // std::less orders pointers to unrelated objects reliably, which a plain < does not promise.
    // Contains must search with the same order.
    std::sort(FSorted.begin(), FSorted.end(), std::less<const TObject*>());
  }
  bool Contains(const TObject* O) const {
    return std::binary_search(FSorted.begin(), FSorted.end(), O, std::less<const TObject*>());
  }

private:
  std::vector<const TObject*> FSorted;
};

}  // namespace

TfrxClipboard::TfrxClipboard(TfrxCustomDesigner* Designer) : FDesigner(Designer) {
  TClipboard* cb = Clipboard();
  FChainedOnChange = cb->OnChange;
  // The handler is kept in a field so that the destructor can tell whether it is still the
  // installed one. If another has been set since, putting the old handler back would cut that one
  // off.
  FOwnOnChange = TNotifyEvent::Lambda([this](TObject* Sender) { ClipboardChanged(Sender); });
  cb->OnChange = FOwnOnChange;
}

TfrxClipboard::~TfrxClipboard() {
  TClipboard* cb = Clipboard();
  if (cb->OnChange == FOwnOnChange) cb->OnChange = FChainedOnChange;
}

void TfrxClipboard::ClipboardChanged(TObject* Sender) {
  FKnown = false;
  FChainedOnChange(Sender);
}

String TfrxClipboard::CopyText() const {
  String text = String(Heading()) + "\n\r";
  TfrxPage* page = FDesigner->Page();
  if (!page) return text;
  const std::vector<TfrxComponent*>& selected = FDesigner->SelectedObjects();
  // Finds the top left corner of the selection, to which all copied positions are made relative.
  // Pages and the report itself are left out, as they would pull the corner away from the objects.
  Extended minLeft = 100000, minTop = 100000;
  for (TObject* o : selected) {
    auto* c = KindOf<TfrxComponent>(o);
    if (!c || KindOf<TfrxPage>(c) || KindOf<TfrxReport>(o)) continue;
    minLeft = std::min(minLeft, c->AbsLeft());
    minTop = std::min(minTop, c->AbsTop());
  }
  TfrxXMLSerializer serializer(nullptr);
  serializer.SetOwner(page->FindParentReport());
  auto append = [&](TfrxComponent* c) {
    // The object's attribute text as it would be placed relative to the selection: the same
    // text a copy moved there would give, without building and filling such a copy.
    text += "<" + c->ClassName() + " Name=\"" + c->Name() + "\"";
    // The top is taken from the page, not from the band, so that Paste can tell from it which band
    // an object belongs to. A band at 100 with an object 20 below its top is written as 0 and 20.
    text += serializer.PropsToAttributesAt(c, c->Left() - minLeft, c->AbsTop() - minTop) + "/>";
  };
  const std::vector<TfrxComponent*> all = page->AllObjects();
  const TChosen chosen(selected);
  // Going through the page's objects gives the text the page's order, whatever order they were
  // selected in.
  for (TfrxComponent* c : all) {
    if (!chosen.Contains(c)) continue;
    append(c);
    if (!KindOf<TfrxBand>(c)) continue;
    // A band copied with none of its own objects selected brings all of them along. If at least
    // one is selected, only the selected ones go, each written by the outer loop, so none appears
    // twice.
    bool childSelected = false;
    for (int i = 0; i < c->ObjectCount() && !childSelected; ++i) childSelected = chosen.Contains(c->Objects(i));
    if (!childSelected)
      for (int i = 0; i < c->ObjectCount(); ++i) append(c->Objects(i));
  }
  return text;
}

void TfrxClipboard::Copy() {
  Clipboard()->SetAsText(CopyText());
  FKnown = false;
}

// The answer is kept until the clipboard changes or Copy runs. A clipboard that cannot be read
// counts as having nothing to paste, and that answer is kept too.
bool TfrxClipboard::PasteAvailable() {
  if (FKnown) return FAvailable;
  try {
    String text = Clipboard()->AsText();
    FAvailable = text.compare(0, std::strlen(Heading()), Heading()) == 0;
  } catch (const Exception&) {
    FAvailable = false;
  }
  FKnown = true;
  return FAvailable;
}

// Skips the first line without checking that it is the heading, so PasteAvailable should be asked
// beforehand. The selection is cleared even when there is no page or report to paste into.
void TfrxClipboard::Paste() {
  std::vector<TfrxComponent*>& selected = FDesigner->SelectedObjects();
  std::vector<TfrxComponent*>& objects = FDesigner->Objects();
  TfrxPage* page = FDesigner->Page();
  TfrxReport* report = FDesigner->Report();
  selected.clear();
  if (!page || !report) return;

  // Every line after the heading, each ended by CR LF.
  String text = Clipboard()->AsText();
  String body;
  {
    // CR, LF and CR LF each end a line; the heading's LF CR thus leaves an empty line. Lines
    // are taken whole between their ends, not a character at a time.
    body.reserve(text.size() + 64);
    const std::string_view all(text);
    bool heading = true;
    auto endLine = [&](std::string_view line) {
      if (!heading) {
        body += line;
        body += "\r\n";
      }
      heading = false;
    };
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t end = all.find_first_of("\r\n", at);
      if (end == std::string_view::npos) {
        endLine(all.substr(at));  // a last line without its end
        break;
      }
      endLine(all.substr(at, end - at));
      at = end + 1;
      if (all[end] == '\r' && at < all.size() && all[at] == '\n') ++at;
    }
  }
  TStringStream stream(body);
  TfrxXMLReader reader(&stream);
  TfrxXMLSerializer serializer(nullptr);
  std::vector<TfrxComponent*> pastedBands;  // in pasting order
  std::map<String, int> nextNumber;

  // Takes over the object: it either gets a parent or is deleted. One that does not suit the page,
  // or a band the page may hold only once and already has, is dropped without a message.
  auto place = [&](TfrxComponent* c, const String& name) {
    if (IsOnePerPageBand(c)) {
      for (int i = 0; i < page->ObjectCount(); ++i)
        if (page->Objects(i)->ClassType() == c->ClassType()) {
          delete c;
          return;
        }
    }
    if (!FitsPage(c, page)) {
      delete c;
      return;
    }
    if (KindOf<TfrxBand>(c)) {
      pastedBands.push_back(c);
      c->SetParent(page);
    } else {
      // The band pasted last whose height holds the object's top; the bands are kept apart,
      // so many objects pasted after few bands do not go through every object before them.
      TfrxComponent* parent = page;
      // With pasted bands at 0 (height 40) and 60 (height 30), an object at 70 goes into the
      // second with top 10, while one at 50 falls between them and goes on the page. Bands that
      // were on the page before are not considered.
      for (auto it = pastedBands.rbegin(); it != pastedBands.rend(); ++it) {
        TfrxComponent* band = *it;
        if (band->Top() <= c->Top() && c->Top() < band->Top() + band->Height()) {
          parent = band;
          c->SetTop(c->Top() - band->Top());
          break;
        }
      }
      c->SetParent(parent);
    }
    TfrxComponent* holder = name.empty() ? nullptr : report->FindObject(name);
    // The object already has its parent, so the search may find the object itself; that does not
    // count as a taken name.
    if (name.empty() || (holder && holder != c)) {
      // The next free number of the class's base name. Pasting only adds names, so the
      // search for each base goes on from where the previous one stopped.
      String base = c->BaseName();
      int& next = nextNumber[base];
      // A base name new to the map starts with 0, and numbering begins at 1. The number just used
      // is not stepped over here: the next search finds it taken and moves on.
      if (next == 0) next = 1;
      while (report->FindObject(base + IntToStr(next))) ++next;
      c->SetName(base + IntToStr(next));
    } else {
      c->SetName(name);
    }
    c->SetGroupIndex(0);
    objects.push_back(c);
    // Objects inside a pasted band are not selected themselves; the band stands for them.
    if (c->Parent() == page) selected.push_back(c);
    // Called last, when the object has its parent, its name and its place in the designer's list.
    c->AfterPaste();
  };
  auto finish = [&] {
    if (selected.empty()) selected.push_back(page);
  };

  try {
    while (reader.Position() < stream.Size()) {
      String name, attributes;
      reader.ReadTag(name, attributes);
      if (name.empty()) break;
      // The slash that closes a tag can end up at the end of the name or of the attributes, so it
      // is removed from either.
      if (!name.empty() && name.back() == '/') name.pop_back();
      if (!attributes.empty() && attributes.back() == '/') attributes.pop_back();
      TfrxXMLItem item;
      item.SetText(attributes);
      String objectName = item.AttrValue("Name");
      // The name is given after placing (a taken one is renumbered then), so the leading
      // Name attribute the copy writes is not read as a property that would fail.
      if (attributes.compare(0, 6, "Name=\"") == 0) {
        std::size_t close = attributes.find('"', 6);
        if (close != String::npos) attributes.erase(0, close + 1);
      }
      TfrxComponent* c = serializer.ObjectFromText(report, name + " " + attributes);
      // An object that cannot be built ends the pasting quietly; those placed before it stay.
      if (!c) break;
      place(c, objectName);
    }
  } catch (const EClassNotFound&) {
    // Objects placed before the unknown class stay on the page. The selection is therefore
    // completed and the report flagged as modified before the exception goes on to the caller.
    finish();
    FDesigner->FlagModified(true);
    throw;
  }
  finish();
}
