// The report-aware design surface: tools, guides, field drops and drop-downs, pasted objects
// following the mouse.
#include "report/designer/window/frxDesgnWorkspace1.h"

#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/base/frxSampleFormat.h"
#include "report/model/frxBands.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxDMPClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/common/frxUtils.h"

#include "core/ClassBuilder.h"
#include "core/FloatFormat.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/ImgList.h"
#include "gui/ListCtrls.h"
#include "gui/TreeView.h"

#include <algorithm>
#include <cmath>

KELM_PUBLISH(TDesignerWorkspace) {}

TDesignerWorkspace::TDesignerWorkspace(TfrxDesignerForm* AOwner) : TfrxDesignerWorkspace(AOwner), FDesigner(AOwner) {}

// Null when the designer shows another kind of page, so callers test the result before touching
// guides, columns or margins.
TfrxReportPage* TDesignerWorkspace::ReportPage() const { return dynamic_cast<TfrxReportPage*>(FDesigner->Page()); }

bool TDesignerWorkspace::GuidesActive() const { return FShowGuides && ReportPage(); }

bool TDesignerWorkspace::DropFields() const { return FDesigner->DropFields(); }

// Items outside the data tab are wanted regardless of the boxes; on the data tab at least one of
// the field and caption boxes must be checked, or a drop would create nothing.
bool TDesignerWorkspace::WantsTreeItem() const {
  TfrxDataTreeForm* tree = FDesigner->DataTreeForm();
  if (!tree) return false;
  return !tree->IsDataTabActive() || tree->InsFieldCB->Checked() || tree->InsCaptionCB->Checked();
}

void TDesignerWorkspace::SetTool(TfrxWorkspaceTool Value) {
  FTool = Value;
  // A null class drops a pending insertion, so an object chosen under the previous tool does not
  // stay on the mouse.
  StartInsertion(nullptr, 0, 0, 0);
  // Indexed directly by the tool value, so the order and number of entries must stay in step with
  // the tool enumeration.
  static const int cursors[] = {crDefault, kHandCursor, kZoomCursor, crIBeam, kFormatCursor};
  SetCursor(static_cast<TCursor>(cursors[Value]));
}

void TDesignerWorkspace::SetShowGuides(bool Value) {
  FShowGuides = Value;
  Invalidate();
}

void TDesignerWorkspace::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxDesignerWorkspace::Notification(AComponent, Operation);
  // The list box is owned by the popup and dies with it, so both pointers are cleared together;
  // the flag is reset too, or hovering in MouseMove would stay switched off.
  if (Operation == opRemove && AComponent == FPopup) {
    FPopup = nullptr;
    FFieldList = nullptr;
    FPopupShown = false;
  }
}

// ---------------------------------------------------------------- pressing

void TDesignerWorkspace::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Locked()) return;
  switch (FTool) {
    case wtHand:
      ModeRef() = wmNone;
      MouseDownRef() = true;
      // The reference point for dragging: MouseMove scrolls by the distance between the cursor and
      // this point.
      FHandX = X;
      FHandY = Y;
      return;
    case wtZoom:
    case wtText:
      ModeRef() = wmSelectRect;
      // The band is kept in surface pixels, not in report units, and starts with no size. A press
      // without a drag therefore reaches the release code as a click.
      RubberBand() = {Extended(X), Extended(Y), Extended(X), Extended(Y)};
      break;
    case wtFormat:
      ModeRef() = wmNone;
      return;
    default:
      break;
  }
  // Tested after the mode is set and before the tool acts, because a hit resets the mode and
  // swallows the press.
  if (PressOnDropButton(X, Y)) return;
  // The right button leaves the band at zero size and does not mark the mouse as held, so its
  // release is taken by ZoomRelease as a click that zooms out.
  if (FTool == wtZoom && Button == mbRight) return;
  if (FTool == wtZoom || FTool == wtText) {
    // The rubber band is the tool's; a press never selects with these tools.
    MouseDownRef() = true;
    return;
  }
  TfrxDesignerWorkspace::MouseDown(Button, Shift, X, Y);
}

// Returns true when the press hit the 16 by 16 corner at the top right of the hovered memo, in
// unscaled units. With Left 100, Width 50 and AbsTop 30 that is x from 134 to 150 and y from 30 to
// 46. During an insertion the press belongs to the new object instead.
bool TDesignerWorkspace::PressOnDropButton(int X, int Y) {
  if (Inserting() || !FFieldTarget || !DropFields()) return false;
  Extended x = X / Scale(), y = Y / Scale();
  TfrxMemoView* t = FFieldTarget;
  Extended right = t->Left() + t->Width(), top = t->AbsTop();
  if (x < right - 16 || x > right || y < top || y > top + 16) return false;
  OpenFieldList();
  // The popup takes over from here, so no drag or selection may continue from this press.
  ModeRef() = wmNone;
  MouseDownRef() = false;
  return true;
}

void TDesignerWorkspace::OpenFieldList() {
  TfrxMemoView* t = FFieldTarget;
  FPopup = new TfrxPopupForm(this);
  // Asks for the removal notice on which Notification clears the popup and list pointers.
  FPopup->FreeNotification(this);
  FPopup->SetBounds(0, 0, 140, 162);
  FFieldList = new TListBox(FPopup);
  FFieldList->SetParent(FPopup);
  FFieldList->SetAlign(alClient);
  FFieldList->SetCtl3D(false);
  FFieldList->SetStyle(lbOwnerDrawFixed);
  FFieldList->SetItemHeight(16);
  FFieldList->OnClick = MakeEvent(this, &TDesignerWorkspace::FieldListClick);
  FFieldList->OnDrawItem = MakeEvent(this, &TDesignerWorkspace::FieldListDrawItem);
  FPopup->OnHide = MakeEvent(this, &TDesignerWorkspace::FieldPopupHidden);
  // Lines up the right edge of the 140 pixel popup with that of the memo: at scale 1, Left 100 and
  // Width 80 give 180 - 140 = 40. A memo near the left border would give a negative value, which
  // is raised to 0.
  int left = static_cast<int>(Round((t->Left() + t->Width()) * Scale())) - 140;
  int top = static_cast<int>(Round(t->AbsTop() * Scale())) + 18;
  if (left < 0) left = 0;
  TPoint p = ClientToScreen({left, top});
  FPopup->SetBounds(p.X, p.Y, 140, 162);
  auto* band = dynamic_cast<TfrxDataBand*>(t->Parent());
  // The popup appears just for a memo on a data band with a data set; otherwise FPopupShown keeps
  // its value and hovering goes on.
  if (band && band->DataSet()) {
    TStringList fields;
    band->DataSet()->GetFieldList(&fields);
    FFieldList->Items()->Assign(&fields);
    // Preselects the field the memo is bound to; a name not in the list gives -1, which leaves no
    // row selected.
    FFieldList->SetItemIndex(fields.IndexOf(t->DataField()));
    FPopup->Show();
    FPopupShown = true;
  }
}

void TDesignerWorkspace::FieldListClick(TObject*) {
  // A click below the last row can arrive with no item chosen, and then the memo's binding is left
  // alone.
  if (!FFieldTarget || !FFieldList || FFieldList->ItemIndex() < 0) return;
  auto* band = dynamic_cast<TfrxDataBand*>(FFieldTarget->Parent());
  FFieldTarget->SetDataSet(band ? band->DataSet() : nullptr);
  FFieldTarget->SetDataField(FFieldList->Items()->Strings(FFieldList->ItemIndex()));
  FPopup->Hide();
  Changed();
  FlushModified();
  Invalidate();
}

void TDesignerWorkspace::FieldListDrawItem(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState) {
  auto* list = static_cast<TListBox*>(Control);
  TCanvas* c = list->Canvas();
  c->FillRect(Rect);
  ReportResources()->ToolImages()->Draw(c, Rect.Left, Rect.Top, 54);
  c->TextOut(Rect.Left + 20, Rect.Top + 1, list->Items()->Strings(Index));
}

// Lets MouseMove look for guides and field targets again; while the popup is open the target must
// not change under it.
void TDesignerWorkspace::FieldPopupHidden(TObject*) { FPopupShown = false; }

// ---------------------------------------------------------------- hovering and dragging

void TDesignerWorkspace::MouseMove(TShiftState Shift, int X, int Y) {
  if (Locked()) return;
  if (FTool == wtZoom || FTool == wtText) {
    // The tool's own rubber band; the plain surface would start selecting.
    TPanel::MouseMove(Shift, X, Y);
    if (MouseHeld() && Mode() == wmSelectRect) {
      RubberBand().Right = X;
      RubberBand().Bottom = Y;
      Invalidate();
    }
  } else if (FTool != wtHand && FTool != wtFormat) {
    TfrxDesignerWorkspace::MouseMove(Shift, X, Y);
  } else {
    TPanel::MouseMove(Shift, X, Y);
  }
  switch (FTool) {
    case wtHand: {
      SetCursor(static_cast<TCursor>(kHandCursor));
      if (!MouseHeld()) break;
      TControlScrollBar* h = FDesigner->ScrollBox->HorzScrollBar();
      TControlScrollBar* v = FDesigner->ScrollBox->VertScrollBar();
      int oldH = h->Position(), oldV = v->Position();
      // X is relative to the surface, which itself moves when scrolled, so the reference point
      // stays put after a successful scroll. Pressed at 100 and now at 130, a position of 200
      // becomes 170, the surface shifts 30 to the right and the cursor is over 100 again.
      h->SetPosition(oldH - static_cast<int>(Round(X - FHandX)));
      v->SetPosition(oldV - static_cast<int>(Round(Y - FHandY)));
      // At the end of a range the point under the cursor becomes the reference.
      if (h->Position() == oldH) FHandX = X;
      if (v->Position() == oldV) FHandY = Y;
      return;
    }
    case wtZoom: SetCursor(static_cast<TCursor>(kZoomCursor)); return;
    case wtText: SetCursor(crIBeam); return;
    case wtFormat: SetCursor(static_cast<TCursor>(kFormatCursor)); return;
    default: break;
  }
  Extended x = X / Scale(), y = Y / Scale();
  // Hovering is examined just while nothing is held, inserted or dropped down. wmMoveGuide is let
  // through because an earlier hover may have set it, and HoverGuides has to be able to take it
  // back.
  if (!MouseHeld() && !Inserting() && (Mode() == wmNone || Mode() == wmMoveGuide) && !FPopupShown) {
    HoverGuides(x, y);
    // A guide near the cursor takes precedence: the field target is looked for when HoverGuides
    // left the mode at wmNone.
    if (Mode() == wmNone) HoverFieldTarget(x, y);
  }
  if (MouseHeld() && Mode() == wmMoveGuide) MoveGuide(X, Y);
}

void TDesignerWorkspace::HoverGuides(Extended X, Extended Y) {
  TfrxReportPage* page = ReportPage();
  if (!page) return;
  // Drops the result of the previous hover first, so moving away from a guide returns the mode to
  // wmNone.
  if (Mode() == wmMoveGuide) ModeRef() = wmNone;
  TStrings* h = page->HGuides();
  for (int i = 0; i < h->Count(); ++i) {
    Extended g = StrToFloatAnySep(h->Strings(i));
    // A guide is caught from less than 5 units away: one at 100 answers between 95 and 105, ends
    // excluded. The loops do not stop at a match, so the last matching guide wins, and a vertical
    // one wins over a horizontal one.
    if (g - 5 < Y && Y < g + 5) {
      ModeRef() = wmMoveGuide;
      SetCursor(crVSplit);
      FGuide = i;
      FGuideVertical = false;
    }
  }
  TStrings* v = page->VGuides();
  for (int i = 0; i < v->Count(); ++i) {
    Extended g = StrToFloatAnySep(v->Strings(i));
    if (g - 5 < X && X < g + 5) {
      ModeRef() = wmMoveGuide;
      SetCursor(crHSplit);
      FGuide = i;
      FGuideVertical = true;
    }
  }
}

void TDesignerWorkspace::HoverFieldTarget(Extended X, Extended Y) {
  TfrxMemoView* found = nullptr;
  TObjectList& o = Objects();
  // Searches from the end of the list, so of overlapping memos the later one is taken. It must sit
  // on a data band whose data set has fields, otherwise the search goes on to earlier objects.
  for (auto it = o.rbegin(); it != o.rend() && !found; ++it) {
    auto* m = dynamic_cast<TfrxMemoView*>(*it);
    if (!m) continue;
    if (X < m->Left() || X > m->Left() + m->Width() - 4 || Y < m->AbsTop() || Y > m->AbsTop() + m->Height()) continue;
    auto* band = dynamic_cast<TfrxDataBand*>(m->Parent());
    if (band && band->DataSet() && band->DataSet()->FieldsCount() > 0) found = m;
  }
  // MouseMove comes here constantly, so the surface is repainted just when the target changes.
  if (found != FFieldTarget) {
    FFieldTarget = found;
    Invalidate();
  }
}

void TDesignerWorkspace::MoveGuide(int X, int Y) {
  TfrxReportPage* page = ReportPage();
  if (!page || FGuide < 0) return;
  TStrings* list = FGuideVertical ? page->VGuides() : page->HGuides();
  // The index was remembered while hovering; the list is checked again in case it has become
  // shorter since.
  if (FGuide >= list->Count()) return;
  Extended step = FGuideVertical ? GridX() : GridY();
  Extended& last = FGuideVertical ? LastX() : LastY();
  // The distance in report units from the last position already applied to the guide, not from the
  // press.
  Extended d = (FGuideVertical ? X : Y) / Scale() - last;
  if (GridAlign()) {
    if (std::fabs(d) < step) return;
    // Cuts the distance to whole grid steps and leaves the rest for later moves. With a step of 4
    // and a distance of 10 the guide moves 8; as the reference also advances by 8, the remaining 2
    // count towards the next step.
    d = std::trunc(d / step) * step;
  }
  if (d == 0) return;
  Changed();
  // Guides are stored as text, so the position is parsed, moved and written back rounded to keep
  // long fractions out of the list.
  list->SetStrings(FGuide, FloatToStr(Round8(StrToFloatAnySep(list->Strings(FGuide)) + d)));
  last += d;
  Invalidate();
}

// Adjusts the proposed movement so that an edge lands on a guide. DX and DY are changed in place,
// and stay as they came when no guide is near.
void TDesignerWorkspace::SnapDelta(Extended& DX, Extended& DY, bool&) {
  TfrxReportPage* page = ReportPage();
  if (!FShowGuides || !page) return;
  TStrings* hs = page->HGuides();
  TStrings* vs = page->VGuides();
  auto snap = [](TStrings* Guides, Extended V, Extended& D) {
    for (int i = 0; i < Guides->Count(); ++i) {
      Extended g = StrToFloatAnySep(Guides->Strings(i));
      // The first guide in the list within 6 units wins. For an edge at 100 moving by 7 and a
      // guide at 110, the edge would reach 107, which is 3 away, so the movement becomes 10.
      if (std::fabs(V + D - g) < 6) {
        D = g - V;
        return;
      }
    }
  };
  // Sizing a band moves its bottom edge, so just the horizontal guides and DY matter.
  if (Mode() == wmSizeBand && SizedBand()) {
    snap(hs, SizedBand()->Top() + SizedBand()->Height(), DY);
    return;
  }
  if (Inserting()) {
    TfrxInsertion& in = InsertionRef();
    if (!MouseHeld()) {
      // The right and bottom edges are tried after the left and top ones, on the movement already
      // adjusted, so when both edges find a guide the later one decides.
      snap(vs, in.Left, DX);
      snap(hs, in.Top, DY);
      snap(vs, in.Left + in.Width, DX);
      snap(hs, in.Top + in.Height, DY);
    } else {
      snap(vs, in.Left + DX, DX);
      snap(hs, in.Top + DY, DY);
    }
    return;
  }
  if (Mode() == wmMove) {
    // The whole selection shares one movement, so a later object or edge that finds a guide
    // overrides an earlier one.
    for (TfrxComponent* c : SelectedObjects()) {
      snap(vs, c->Left(), DX);
      snap(hs, c->AbsTop(), DY);
      // The top is tried both as an absolute position and relative to the parent.
      snap(hs, c->Top(), DY);
      snap(vs, c->Left() + c->Width(), DX);
      snap(hs, c->AbsTop() + c->Height(), DY);
    }
    return;
  }
  // Sizing looks at the first selected object and snaps just the edges its handle moves: 1 to 4
  // are corners with two edges each, 5 is right, 6 left, 7 top and 8 bottom.
  if (Mode() == wmSize && !SelectedObjects().empty()) {
    TfrxComponent* c = SelectedObjects().front();
    int h = Handle_();
    if (h == 1 || h == 4 || h == 6) snap(vs, c->Left(), DX);
    if (h == 1 || h == 3 || h == 7) snap(hs, c->AbsTop(), DY);
    if (h == 2 || h == 3 || h == 5) snap(vs, c->Left() + c->Width(), DX);
    if (h == 2 || h == 4 || h == 8) snap(hs, c->AbsTop() + c->Height(), DY);
  }
}

// ---------------------------------------------------------------- releasing

void TDesignerWorkspace::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Locked()) return;
  // A release with any tool ends the paste drag, after which Escape has its ordinary meaning
  // again.
  FPasteDrag = false;
  switch (FTool) {
    case wtHand:
      TPanel::MouseUp(Button, Shift, X, Y);
      MouseDownRef() = false;
      return;
    case wtZoom:
      TPanel::MouseUp(Button, Shift, X, Y);
      ZoomRelease(Button);
      MouseDownRef() = false;
      return;
    case wtText:
      TPanel::MouseUp(Button, Shift, X, Y);
      // Acts when the press was the text tool's own; one that opened the field list cleared the
      // held state.
      if (MouseHeld()) TextToolRelease();
      return;
    case wtFormat:
      TPanel::MouseUp(Button, Shift, X, Y);
      FormatPaint(X, Y);
      FlushModified();
      return;
    default:
      break;
  }
  // Done while the mode still tells that a guide was dragged, before the base class handles the
  // release.
  if (Mode() == wmMoveGuide) DropGuide();
  TfrxDesignerWorkspace::MouseUp(Button, Shift, X, Y);
}

// The zoom tool's right click zooms out; no tool but the select tool opens the page menu.
void TDesignerWorkspace::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (FTool != wtSelect) {
    Handled = true;
    return;
  }
  TfrxDesignerWorkspace::DoContextPopup(MousePos, Handled);
}

namespace {
// A band dragged up or to the left has its corners swapped; ordering them keeps width and height
// from being negative.
TfrxRect Normalized(TfrxRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}
}  // namespace

void TDesignerWorkspace::ZoomRelease(TMouseButton Button) {
  ModeRef() = wmNone;
  TfrxRect r = Normalized(RubberBand());
  Extended old = Scale();
  TfrxReportPage* page = ReportPage();
  // The frame is measured from the page's print area and the scroll position includes the margins,
  // so they are added after conversion to surface units; other pages count as having none.
  Extended ml = page ? page->LeftMargin() * 3.77953 : 0, mt = page ? page->TopMargin() * 3.77953 : 0;
  TfrxScrollBox* box = FDesigner->ScrollBox;
  Extended cw = box->ClientWidth() - 16, ch = box->ClientHeight() - 16;
  Extended bw = r.Right - r.Left, bh = r.Bottom - r.Top;
  if (bw > 5 && bh > 5) {
    // The side that fills more of the view decides, so the whole frame fits. In an 800 by 600 view
    // at scale 1, a 200 by 100 frame gives 0.25 against about 0.17, so the width decides and the
    // scale becomes 800 / 200 = 4.
    Extended scale = bw / cw >= bh / ch ? cw / bw * old : ch / bh * old;
    FDesigner->SetScale(scale);
    // Read back instead of reusing the requested value, so scrolling follows the scale the form
    // really has.
    Extended now = FDesigner->Scale();
    box->HorzScrollBar()->SetPosition(static_cast<int>(Round((r.Left / old + ml) * now)));
    box->VertScrollBar()->SetPosition(static_cast<int>(Round((r.Top / old + mt) * now)));
    return;
  }
  Extended scale = old;
  // A click moves in steps: left goes 0.75 to 1 and 1 to 2, right goes 2 to 1 and 1 to 0.75. At
  // 0.4 or below the right button changes nothing, so the scale cannot reach zero.
  if (Button == mbLeft) scale += old >= 1 ? 1 : 0.25;
  else if (old >= 2) scale -= 1;
  else if (old > 0.4) scale -= 0.25;
  if (scale == old) return;
  FDesigner->SetScale(scale);
  Extended now = FDesigner->Scale();
  // Dividing by the old scale gives the clicked point in report units; half the view is subtracted
  // so that this point ends up in the middle.
  box->HorzScrollBar()->SetPosition(static_cast<int>(Round((r.Left / old + ml) * now - box->ClientWidth() * 0.5)));
  box->VertScrollBar()->SetPosition(static_cast<int>(Round((r.Top / old + mt) * now - box->ClientHeight() * 0.5)));
}

// A frame of at least 5 by 5 pixels creates a memo and opens it for editing; anything smaller
// counts as a click and edits the memo under it.
void TDesignerWorkspace::TextToolRelease() {
  ModeRef() = wmNone;
  MouseDownRef() = false;
  TfrxRect r = Normalized(RubberBand());
  if (InplaceMemo()->Visible()) EndEdit();
  TfrxComponent* target = nullptr;
  if (r.Right - r.Left >= 5 && r.Bottom - r.Top >= 5) {
    const Extended pointed = r.Top / Scale();  // where the frame began, before the grid
    // The grid step is scaled because the band is in pixels: with a grid of 4 at scale 2 the step
    // is 8, and a left edge of 21 becomes 16.
    if (GridAlign()) {
      Extended gx = GridX() * Scale(), gy = GridY() * Scale();
      r = {std::trunc(r.Left / gx) * gx, std::trunc(r.Top / gy) * gy, std::trunc(r.Right / gx) * gx,
           std::trunc(r.Bottom / gy) * gy};
    }
    TfrxInsertion& in = InsertionRef();
    in.Left = r.Left / Scale();
    // Gets the unsnapped top as well, because cutting to the grid may move the edge up and across
    // the border of a band.
    in.Top = TopInBand(r.Top / Scale(), pointed);
    in.Width = (r.Right - r.Left) / Scale();
    in.Height = (r.Bottom - r.Top) / Scale();
    in.ComponentClass = dynamic_cast<TfrxDMPPage*>(FDesigner->Page()) ? TfrxDMPMemoView::StaticClass()
                                                                         : TfrxMemoView::StaticClass();
    // The handler is expected to create the object from the insertion data and leave it selected,
    // since the selection is read below to find what to edit.
    if (OnInsertRequest) OnInsertRequest(this);
    in.ComponentClass = nullptr;
    ArrangeBands();
    if (!SelectedObjects().empty() && dynamic_cast<TfrxCustomMemoView*>(SelectedObjects().front()))
      target = SelectedObjects().front();
  } else {
    Extended x = r.Left / Scale(), y = r.Top / Scale();
    // The loop does not stop at a match, so of overlapping memos the last in the list is edited.
    for (TfrxComponent* c : Objects())
      if (dynamic_cast<TfrxCustomMemoView*>(c) && x >= c->AbsLeft() && x <= c->AbsLeft() + c->Width() &&
          y >= c->AbsTop() && y <= c->AbsTop() + c->Height())
        target = c;
  }
  if (target) {
    SelectedObjects().assign(1, target);
    SelectionChanged();
    BeginEdit(target);
  }
  Invalidate();
}

void TDesignerWorkspace::FormatPaint(int X, int Y) {
  if (SelectedObjects().empty()) return;
  auto* source = dynamic_cast<TfrxView*>(SelectedObjects().front());
  if (!source) return;
  Extended x = X / Scale(), y = Y / Scale();
  TObjectList& o = Objects();
  // Goes from the last object back and paints one memo. The source itself and memos that must not
  // be modified are passed over, so an earlier one at the same point can still receive the format.
  for (auto it = o.rbegin(); it != o.rend(); ++it) {
    auto* m = dynamic_cast<TfrxMemoView*>(*it);
    if (!m || m == source || m->Restrictions().Contains(rfDontModify)) continue;
    if (x < m->AbsLeft() || x > m->AbsLeft() + m->Width() + 1 || y < m->AbsTop() || y > m->AbsTop() + m->Height() + 1)
      continue;
    m->SetColor(source->Color());
    m->SetFont(source->Font());
    m->Frame()->Assign(source->Frame());
    m->SetBrushStyle(source->BrushStyle());
    // The source may be any view, but alignment exists just on memos; from other sources the
    // target keeps its own.
    if (auto* sm = dynamic_cast<TfrxCustomMemoView*>(source)) {
      m->SetHAlign(sm->HAlign());
      m->SetVAlign(sm->VAlign());
    }
    Changed();
    Invalidate();
    return;
  }
}

void TDesignerWorkspace::DropGuide() {
  TfrxReportPage* page = ReportPage();
  if (!page || FGuide < 0) return;
  TStrings* list = FGuideVertical ? page->VGuides() : page->HGuides();
  if (FGuide >= list->Count()) return;
  Extended g = StrToFloatAnySep(list->Strings(FGuide));
  Extended limit = (FGuideVertical ? Width() : Height()) / Scale();
  // A guide let go within 3 units of the edge, or beyond it, is removed. A surface 800 pixels wide
  // at scale 2 is 400 units, so a vertical guide survives from 3 to 397.
  if (g < 3 || g > limit - 3) {
    list->Delete(FGuide);
    Changed();
  }
  // The index may now point to another guide or past the end, so it is forgotten until the next
  // hover.
  FGuide = -1;
  Invalidate();
}

// ---------------------------------------------------------------- pasting, keys, deleting

void TDesignerWorkspace::StartPasteDrag() {
  TfrxBoundsRect b = GetSelectionBounds();
  // Pretends a press 20 pixels inside the top left corner of the selection, so the pasted objects
  // follow the mouse from there.
  int x = static_cast<int>(Round(b.Left * Scale())) + 20, y = static_cast<int>(Round(b.Top * Scale())) + 20;
  ModeRef() = wmMove;
  TfrxDesignerWorkspace::MouseDown(mbLeft, {}, x, y);
  // Set again because the press handled by the base class may choose a mode of its own.
  ModeRef() = wmMove;
  FPasteDrag = true;
}

void TDesignerWorkspace::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && FPasteDrag) {
    // The paste is taken back whole: the objects are let go and deleted without a step of
    // their own, so the report is as before the paste and no undo step is left.
    TfrxBoundsRect b = GetSelectionBounds();
    {
      TRestore<bool> held(HoldChangeRef(), true);
      MouseUp(mbLeft, {}, static_cast<int>(Round(b.Left * Scale())), static_cast<int>(Round(b.Top * Scale())));
    }
    // The base class receives Delete in place of Escape and so removes the pasted objects, which
    // are still the selection.
    Key = VK_DELETE;
  }
  TfrxDesignerWorkspace::KeyDown(Key, Shift);
}

void TDesignerWorkspace::KeyUp(Word& Key, TShiftState Shift) {
  // The keys that pasted are let go while the pasted objects still follow the mouse: the paste
  // and its placing are one step, reported by the click that puts them down.
  TRestore<bool> held(HoldChangeRef(), FPasteDrag);
  TfrxDesignerWorkspace::KeyUp(Key, Shift);
}

void TDesignerWorkspace::DblClick() {
  if (FTool == wtSelect) TfrxDesignerWorkspace::DblClick();
}

void TDesignerWorkspace::DeleteSelection() {
  // The hovered memo may be among the objects about to be deleted, so the pointer must not outlive
  // this call.
  FFieldTarget = nullptr;
  bool subreport = false;
  // Asked before deleting, as the selected objects are gone afterwards.
  for (TfrxComponent* c : SelectedObjects())
    if (c->Is<TfrxSubreport>()) subreport = true;
  TfrxPage* page = FDesigner->Page();
  TfrxDesignerWorkspace::DeleteSelection();
  if (!subreport) return;
  // The current page is found again by its pointer, since its index may differ once a subreport is
  // deleted. If it is not found, the index ends equal to the page count.
  int index = 0;
  TfrxReport* report = FDesigner->Report();
  while (index < report->CountPages() && report->PageAt(index) != page) ++index;
  FDesigner->RebuildPageTabs(index);
}

// ---------------------------------------------------------------- painting

void TDesignerWorkspace::DrawObjects(TCanvas* Canvas) {
  TfrxReportPage* page = ReportPage();
  if (page && page->Columns() > 1) {
    Canvas->Pen()->SetColor(static_cast<TColor>(0xC0C0C0));
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    TStrings* cols = page->ColumnPositions();
    for (int i = 0; i < cols->Count(); ++i) {
      int x = static_cast<int>(Round(StrToFloatAnySep(cols->Strings(i)) * 3.77953 * Scale()));
      if (x == 0) continue;
      Canvas->MoveTo(x, 0);
      Canvas->LineTo(x, Height());
    }
  }
  if (page && FShowGuides) {
    Canvas->Pen()->SetColor(static_cast<TColor>(0xFFCC00));
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    TStrings* h = page->HGuides();
    for (int i = 0; i < h->Count(); ++i) {
      int y = static_cast<int>(Round(StrToFloatAnySep(h->Strings(i)) * Scale()));
      Canvas->MoveTo(0, y);
      Canvas->LineTo(Width(), y);
    }
    TStrings* v = page->VGuides();
    for (int i = 0; i < v->Count(); ++i) {
      int x = static_cast<int>(Round(StrToFloatAnySep(v->Strings(i)) * Scale()));
      Canvas->MoveTo(x, 0);
      Canvas->LineTo(x, Height());
    }
  }
  // Column lines and guides are drawn before this call and so lie under the objects; the drop
  // button comes after it and stays on top.
  TfrxDesignerWorkspace::DrawObjects(Canvas);
  if (FFieldTarget && DropFields()) {
    int x = static_cast<int>(Round((FFieldTarget->Left() + FFieldTarget->Width()) * Scale())) - 16;
    int y = static_cast<int>(Round(FFieldTarget->AbsTop() * Scale())) + 2;
    Canvas->Brush()->SetColor(clBtnFace);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Pen()->SetColor(clBtnShadow);
    Canvas->Rectangle(x, y, x + 16, y + 16);
    Canvas->Brush()->SetColor(clBlack);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Polygon({{x + 4, y + 6}, {x + 7, y + 9}, {x + 10, y + 6}});
  }
}

// ---------------------------------------------------------------- drag and drop

void TDesignerWorkspace::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = false;
  if (!ReportPage()) return;
  TfrxDataTreeForm* tree = FDesigner->DataTreeForm();
  auto* ruler = dynamic_cast<TfrxRuler*>(Source);
  // A tree view counts as the data tree just when the data tree form owns it; other trees are
  // refused.
  bool fromTree = tree && Source && dynamic_cast<TTreeView*>(Source) &&
                  static_cast<TComponent*>(static_cast<TTreeView*>(Source))->Owner() == tree;
  if (fromTree) Accept = FDesigner->CheckOp(drDontInsertObject) && !tree->SelectedItemText().empty();
  else if (ruler) Accept = FDesigner->ShowGuides();
  if (!Accept) return;
  if (ruler) {
    // The line is drawn straight onto the canvas, so repainting first wipes the one left by the
    // previous position.
    Repaint();
    if (GridAlign()) {
      X = static_cast<int>(Round(std::trunc(X / (GridX() * Scale())) * GridX() * Scale()));
      Y = static_cast<int>(Round(std::trunc(Y / (GridY() * Scale())) * GridY() * Scale()));
    }
    Canvas()->Pen()->SetColor(clBlack);
    Canvas()->Pen()->SetWidth(1);
    if (ruler->Vertical()) {
      Canvas()->MoveTo(X, 0);
      Canvas()->LineTo(X, Height());
    } else {
      Canvas()->MoveTo(0, Y);
      Canvas()->LineTo(Width(), Y);
    }
    MouseMove({}, X, Y);
    return;
  }
  // Runs once per drag: after the insertion has started, further calls just move the frame.
  if (!Inserting() && WantsTreeItem()) {
    String text = tree->SelectedItemText();
    TfrxDataSet* ds = nullptr;
    String field;
    // Takes off the first and last character of the item text, which encloses the name. The text
    // is not empty here, as Accept required that, and a single character yields an empty name.
    FDesigner->Report()->SplitDataSetField(text.substr(1, text.size() >= 2 ? text.size() - 2 : 0), ds, field);
    int chars = 10;
    if (ds && !field.empty()) chars = ds->DisplayWidth(field);
    chars = std::min(chars, 100);
    // Eight units per character, rounded to the grid: 10 characters on a grid of 6 give 80, which
    // becomes 13 steps or 78. The cap of 100 characters keeps long text fields from producing huge
    // frames.
    Extended w = Round(chars * 8 / GridX()) * GridX();
    StartInsertion(TfrxMemoView::StaticClass(), 0, w, DefaultObjectSize(FDesigner->Units()).Height);
  }
  MouseMove({}, X - 8, Y - 8);
}

void TDesignerWorkspace::DragDrop(TObject* Source, int X, int Y) {
  if (auto* ruler = dynamic_cast<TfrxRuler*>(Source)) {
    DropRulerGuide(ruler, X, Y);
  } else if (WantsTreeItem()) {
    DropTreeItem(X, Y);
  }
  Changed();
  // Calls the base class directly, passing by this class's own release, so the current tool does
  // not act on the drop.
  TfrxDesignerWorkspace::MouseUp(mbLeft, {}, X, Y);
  SelectionChanged();
}

void TDesignerWorkspace::DropRulerGuide(TObject* Ruler, int X, int Y) {
  TfrxReportPage* page = ReportPage();
  if (!page) return;
  // The cast relies on DragDrop having established that the source is a ruler.
  bool vertical = static_cast<TfrxRuler*>(Ruler)->Vertical();
  Extended v = vertical ? X / Scale() : Y / Scale();
  Extended step = vertical ? GridX() : GridY();
  // Cuts down to the grid as the preview line in DragOver does: 23 with a step of 4 becomes 20.
  if (GridAlign()) v = std::trunc(v / step) * step;
  (vertical ? page->VGuides() : page->HGuides())->Add(FloatToStr(Round8(v)));
}

// Position and size come from the insertion frame that DragOver moved along; the cursor's Y serves
// just to find the band.
void TDesignerWorkspace::DropTreeItem(int, int Y) {
  TfrxDataTreeForm* tree = FDesigner->DataTreeForm();
  TfrxPage* page = FDesigner->Page();
  String text = tree->SelectedItemText();
  bool dmp = dynamic_cast<TfrxDMPPage*>(page) != nullptr;
  auto make = [&]() -> TfrxCustomMemoView* {
    TfrxCustomMemoView* m = dmp ? static_cast<TfrxCustomMemoView*>(new TfrxDMPMemoView(page))
                                : static_cast<TfrxCustomMemoView*>(new TfrxMemoView(page));
    m->SetParent(page);
    m->AssignNumberedName();
    m->SetIsDesigning(true);
    return m;
  };
  SelectedObjects().clear();
  String inner = text.size() >= 2 ? text.substr(1, text.size() - 2) : String();
  TfrxDataSet* ds = nullptr;
  String field;
  FDesigner->Report()->SplitDataSetField(inner, ds, field);
  TfrxInsertion& in = InsertionRef();
  // The frame hangs above the cursor: the field goes into the band the cursor is on.
  in.Top = TopInBand(in.Top, Y / Scale());
  bool dataTab = tree->IsDataTabActive();
  if (!dataTab || tree->InsFieldCB->Checked()) {
    TfrxCustomMemoView* m = make();
    m->SetDataSet(ds);
    m->SetDataField(field);
    // An item that is no data field becomes an expression in square brackets: "<Date>" loses its
    // angle brackets and gives "[Date]", while "Sum" gives "[Sum]".
    if (!ds && field.empty()) m->SetText(StartsStr("<", text) ? "[" + inner + "]" : "[" + text + "]");
    m->SetBounds(Round8(in.Left), Round8(in.Top), Round8(in.Width), Round8(in.Height));
    if (TSampleFormat* sample = FDesigner->SampleFormat()) sample->ApplyTo(m);
    Objects().push_back(m);
    SelectedObjects().push_back(m);
    // Moves the frame up by its own height, so a caption sits directly above the field: field at
    // 100 with height 20, caption at 80. Without a field the caption takes the original place.
    in.Top -= in.Height;
  }
  if (dataTab && tree->InsCaptionCB->Checked()) {
    TfrxCustomMemoView* m = make();
    m->SetText(field);
    m->SetBounds(Round8(in.Left), Round8(in.Top), Round8(in.Width), Round8(in.Height));
    if (TSampleFormat* sample = FDesigner->SampleFormat()) sample->ApplyTo(m);
    Objects().push_back(m);
    SelectedObjects().push_back(m);
  }
  // Ends the insertion before DragDrop passes the release to the base class, and lets the next
  // drag start one with its own width.
  StartInsertion(nullptr, 0, 0, 0);
}
