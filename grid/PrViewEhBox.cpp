// The preview box and its page panel: layout by view mode, navigation, keys, wheel and mouse,
// and printing or setting up from the preview.
#include "grid/PrViewEh.h"

#include "core/ClassBuilder.h"
#include "gui/Messages.h"
#include "gui/WinGDI.h"
#include "print/PrintDialogs.h"
#include "gui/Screen.h"
#include "core/Scope.h"

#include <algorithm>
#include <cassert>

// ================================================================ cursors

TCursor MagnifierCursor() {
  // The static makes the registration run once, on the first call; later calls return the same id.
  static const TCursor id = RegisterResourceCursor("MAGNIFIEREH");
  return id;
}

TCursor HandCursor() {
  static const TCursor id = RegisterResourceCursor("HANDEH");
  return id;
}

// ================================================================ TDrawPanel

KELM_PUBLISH(TDrawPanel) {}

TDrawPanel::TDrawPanel(TComponent* AOwner)
    : TPanel(AOwner), FImages(std::make_unique<TPageImages>(TPageImages::TOptions{}, [this](int) { InvalidateShown(); })) {
  // White is the sheet colour: Paint fills with it too, so a page not yet recorded or drawn shows
  // as blank paper.
  SetColor(clWhite);
  SetBorderStyle(bsSingle);
  SetBevelOuter(bvNone);
  // With the mouse captured, moves and the button release keep coming here even when a drag leaves
  // the panel.
  SetControlStyle(ControlStyle() + csCaptureMouse);
  SetCursor(MagnifierCursor());
  HandCursor();  // both cursors are known before the first drag
}

TDrawPanel::~TDrawPanel() = default;

// Null while the parent is no preview box, so the callers here test the result before using it.
TPreviewBox* TDrawPanel::Box() const { return dynamic_cast<TPreviewBox*>(Parent()); }

void TDrawPanel::InvalidateShown() {
  // A page zoomed far is many windows large: painting all of it would fill and copy millions
  // of pixels nobody sees. The rest is painted when a scroll brings it into view.
  TPreviewBox* box = Box();
  if (!box) {
    Invalidate();
    return;
  }
  // As the box's scroll reckons what a child shows: its bounds within the box's client, in the
  // child's pixels, and the width of the child's border more, which the bounds include.
  TRect shown;
  if (!IntersectRect(shown, box->ClientRect(), BoundsRect())) return;
  // Example: with Left -300 in a client 800 wide, the shown strip 0..800 becomes 300..1100 in the
  // panel's own pixels, and 298..1102 with the border.
  OffsetRect(shown, -Left(), -Top());
  InflateRect(shown, 2, 2);
  InvalidateRect(&shown);
}

void TDrawPanel::Paint() {
  TCanvas* c = Canvas();
  const TRect client = ClientRect();
  c->Brush()->SetColor(clWhite);
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(client);
  TPreviewBox* box = Box();
  if (!box || box->PageCount() == 0) return;
  TPrinterPreview* p = box->Printer();
  const int fullW = p->GetFullPageWidth(), fullH = p->GetFullPageHeight();
  const int w = client.Right - client.Left, h = client.Bottom - client.Top;
  // These sizes are divisors or factors of the scaling below; a zero would divide by zero or give
  // an empty page.
  if (fullW <= 0 || fullH <= 0 || w <= 0 || h <= 0) return;
  if (FGeneration != p->Generation()) {
    // Other pages: the images of those before go, with the recordings they point to.
    FImages->Clear();
    FGeneration = p->Generation();
  }
  const int index = box->PageIndex();
  // The page's own recording, its printable area at its place on the sheet.
  auto record = [&]() -> TPageRecording {
    // Page numbers are 1-based here, as SetPageIndex keeps them. Without a page the recording is
    // empty and has no place.
    TMetafile* page = p->Page(index);
    if (!page) return {};
    // Scales from printer pixels to panel pixels: an offset of 100 on a sheet 4800 wide, shown 600
    // wide, lands at 12. The product is taken in 64 bits because it can pass the int range at high
    // resolutions and zooms.
    const int left = int(Int64(p->GetPhysicalOffsetX()) * w / fullW), top = int(Int64(p->GetPhysicalOffsetY()) * h / fullH);
    const TRect place{left, top, left + int(Int64(page->Width()) * w / fullW), top + int(Int64(page->Height()) * h / fullH)};
    // The pages outlive their images (cleared above when the pages change).
    return {std::shared_ptr<TMetafile>(std::shared_ptr<TMetafile>(), page), place};
  };
  FImages->Paint(c, index, TPageState{p, p->Generation(), double(w) / fullW, h}, client, client, record);
  FImages->Trim({index});
}

bool TDrawPanel::PageDrawn() const {
  const TPreviewBox* box = Box();
  return box && box->PageCount() > 0 && FImages->Finished(box->PageIndex());
}

void TDrawPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseDown(Button, Shift, X, Y);
  TPreviewBox* box = Box();
  // Any button brings the focus to the box, so that its KeyDown gets the scroll keys; only the
  // left one goes on to start a drag.
  if (box && box->CanFocus()) box->SetFocus();
  if (Button != mbLeft || !box) return;
  FDown = true;
  FDragged = false;
  // The mouse and the scroll positions are kept together as the anchor of the drag. MouseMove
  // works from their differences, not from the previous move, so rounding or bounded moves do not
  // add up.
  FDownScreen = ClientToScreen({X, Y});
  FDownScroll = {box->HorzScrollBar()->Position(), box->VertScrollBar()->Position()};
}

void TDrawPanel::MouseMove(TShiftState Shift, int X, int Y) {
  TPanel::MouseMove(Shift, X, Y);
  TPreviewBox* box = Box();
  if (!FDown || !box) return;
  // The panel moves as the view scrolls: the mouse is followed on the screen.
  TPoint now = ClientToScreen({X, Y});
  // A move message at the unchanged place starts no drag, so the release still counts as a click.
  // Once dragging, a return to the start point must still be followed.
  if (!FDragged && now.X == FDownScreen.X && now.Y == FDownScreen.Y) return;
  if (!FDragged) {
    FDragged = true;
    SetCursor(HandCursor());
  }
  // Each bar follows the mouse from where the drag began; one that cannot move keeps that
  // anchor, so the page comes back under the mouse when it returns.
  box->HorzScrollBar()->SetPosition(FDownScroll.X - (now.X - FDownScreen.X));
  // Example: from a position of 200 with the mouse 30 pixels lower, the bar goes to 170 and the
  // page moves down by 30.
  box->VertScrollBar()->SetPosition(FDownScroll.Y - (now.Y - FDownScreen.Y));
}

void TDrawPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !FDown) return;
  // Read before EndDrag clears it. The drag is ended first because PageClick moves and resizes
  // this very panel.
  bool dragged = FDragged;
  EndDrag();
  if (!dragged)
    if (TPreviewBox* box = Box()) box->PageClick(X, Y);
}

void TDrawPanel::EndDrag() {
  FDown = false;
  FDragged = false;
  SetCursor(MagnifierCursor());
}

void TDrawPanel::Dispatch(TMessage& Message) {
  // Windows sends this when a mouse capture has to end, for example as a modal dialog opens. The
  // button release may then not arrive, and FDown left set would make later moves scroll the page.
  if (Message.Msg == WM_CANCELMODE) EndDrag();
  TPanel::Dispatch(Message);
}

// ================================================================ TPreviewBox

KELM_PUBLISH(TPreviewBox) { Published(b); }

TPreviewBox::TPreviewBox(TComponent* AOwner) : TScrollBox(AOwner) {
  // Children are the box's own: the page and its shadow.
  SetControlStyle(ControlStyle() - csAcceptsControls);
  // The layout methods set the scroll ranges themselves, with margins around the page, so the
  // automatic ranges are switched off.
  SetAutoScroll(false);
  HorzScrollBar()->SetTracking(true);
  VertScrollBar()->SetTracking(true);
  FPrinter = std::make_unique<TPrinterPreview>(this);
  FShadowPanel = new TPanel(this);
  FShadowPanel->SetParent(this);
  // A disabled child window takes no mouse input; Windows passes it to the parent, so a click on
  // the shadow reaches the box.
  FShadowPanel->SetEnabled(false);
  FShadowPanel->SetBevelOuter(bvNone);
  FShadowPanel->SetColor(RGB(64, 64, 64));
  FPagePanel = new TDrawPanel(this);
  FPagePanel->SetParent(this);
}

TPreviewBox::~TPreviewBox() {
  // Withdraws the free notification from the source, which may outlive this box.
  SetPrintSource(nullptr);
}

// Clears the pointers to components that are being freed. The panels can go before the box does,
// which is why the layout code tests them for null.
void TPreviewBox::Notification(TComponent* AComponent, TOperation Operation) {
  TScrollBox::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FPrintSource) {
    FPrintSource = nullptr;
    PreviewChanged();
  }
  if (AComponent == FPagePanel) FPagePanel = nullptr;
  if (AComponent == FShadowPanel) FShadowPanel = nullptr;
}

void TPreviewBox::SetPrintSource(TComponent* Value) {
  if (Value == FPrintSource) return;
  if (FPrintSource) FPrintSource->RemoveFreeNotification(this);
  FPrintSource = Value;
  if (FPrintSource) FPrintSource->FreeNotification(this);
  // Listeners are not told while the box is being destroyed.
  if (!ComponentState().Contains(csDestroying)) PreviewChanged();
}

void TPreviewBox::PreviewChanged() { OnPrinterPreviewChanged(this); }
void TPreviewBox::OpenPreviewer() { OnOpenPreviewer(this); }

void TPreviewBox::SetPageIndex(int Value) {
  // Pages count from 1, and the index is 1 even with no pages. With 5 pages, 9 becomes 5 and 0
  // becomes 1, so callers may step past either end; an unchanged result ends here without an
  // event.
  Value = std::clamp(Value, 1, std::max(1, FPageCount));
  if (Value == FPageIndex) return;
  FPageIndex = Value;
  Invalidate();
  if (FPagePanel) FPagePanel->InvalidateShown();
  PreviewChanged();
}

void TPreviewBox::SetViewMode(int Value) {
  // The bounds rest on the order of the constants: fixed zooms first, then page width and whole
  // page. Resized and UpdateLayout depend on that order too.
  assert(Value >= pvm500 && Value <= pvmWholePage);
  if (Value != FViewMode) {
    FViewMode = Value;
    UpdateLayout();
  }
  // Sent even when the mode is unchanged, unlike in SetPageIndex, so listeners can set their zoom
  // display again.
  PreviewChanged();
}

// ---------------------------------------------------------------- layout

namespace {
// Percentages indexed by the view mode, so their order must match the fixed zoom constants that
// start at pvm500.
const int kFixedZooms[] = {500, 200, 150, 100, 75, 50, 25, 10};
}  // namespace

// Page width in inches times the screen's pixels per inch gives the width; the paper's proportions
// give the height. Example: 4800 pixels at 600 per inch, a 96 dpi screen and 50 percent give 384,
// and on 210 x 297 mm paper a height of 543.
TSize TPreviewBox::ZoomedSize(int Percent) {
  int w = int(Int64(Percent) * FPrinter->GetPageWidth() * Screen->PixelsPerInch() / FPrinter->GetPixelsPerInchX() / 100);
  return {w, int(Int64(w) * FPrinter->GetPhysicalHeightMM() / FPrinter->GetPhysicalWidthMM())};
}

void TPreviewBox::PlacePage(int Left, int Top, int W, int H) {
  // The page covers the shadow except for a strip of 4 pixels at the right and the bottom.
  if (FShadowPanel) FShadowPanel->SetBounds(Left + 4, Top + 4, W, H);
  if (FPagePanel) FPagePanel->SetBounds(Left, Top, W, H);
}

void TPreviewBox::LayoutFixed(int Percent) {
  // Scrolled back first: child bounds count from the scrolled origin, so a position left over
  // would shift the page.
  HorzScrollBar()->SetPosition(0);
  VertScrollBar()->SetPosition(0);
  TSize s = ZoomedSize(Percent);
  // The 16 is the 8 pixel margin on both sides of the page.
  HorzScrollBar()->SetRange(s.cx + 16);
  VertScrollBar()->SetRange(s.cy + 16);
  int cw = ClientWidth(), ch = ClientHeight();
  // A page that fits with its margins is centred, otherwise it starts at 8. In a client 800 wide,
  // a page of 384 goes to 208. The client size is read after the ranges are set, since a scroll
  // bar that appears takes room from it.
  PlacePage(s.cx < cw - 16 ? (cw - s.cx) / 2 : 8, s.cy < ch - 16 ? (ch - s.cy) / 2 : 8, s.cx, s.cy);
  FZoomPercent = Percent;
}

void TPreviewBox::LayoutPageWidth() {
  HorzScrollBar()->SetPosition(0);
  VertScrollBar()->SetPosition(0);
  // Reckoned from the outer width, with the vertical bar's room taken off whether it shows or not,
  // so the result does not change as the bar comes and goes. Example: 800 with a bar of 17 gives
  // 763.
  int w = std::max(1, Width() - GetSystemMetrics(SM_CXVSCROLL) - 20);
  int h = int(Int64(w) * FPrinter->GetPhysicalHeightMM() / FPrinter->GetPhysicalWidthMM());
  HorzScrollBar()->SetRange(0);
  VertScrollBar()->SetRange(h + 16);
  PlacePage(8, 8, w, h);
  // The width at 100 percent, from which the actual zoom is derived for the wheel step: 763 of 768
  // gives 99.
  int full = FPrinter->GetPageWidth() * Screen->PixelsPerInch() / FPrinter->GetPixelsPerInchX();
  FZoomPercent = full > 0 ? w * 100 / full : 100;
}

void TPreviewBox::LayoutWholePage() {
  // Without ranges the bars need no room, so the client size read below is the full one.
  HorzScrollBar()->SetRange(0);
  VertScrollBar()->SetRange(0);
  HorzScrollBar()->SetPosition(0);
  VertScrollBar()->SetPosition(0);
  int H = FPrinter->GetPhysicalWidthMM(), V = FPrinter->GetPhysicalHeightMM();
  int cw = ClientWidth(), ch = ClientHeight();
  // Height leads, and width takes over when the result is too wide. On 210 x 297 mm paper a client
  // height of 610 gives 594 x 420 (height by width); if the client is only 300 wide, the width
  // becomes 284 and the height 401.
  int h = std::max(1, ch - 16), w = h * H / V;
  if (w > cw - 16) {
    w = std::max(1, cw - 16);
    h = w * V / H;
  }
  PlacePage((cw - w) / 2, (ch - h) / 2, w, h);
  // The wheel turns pages in this mode, so its scroll step does not use this figure.
  FZoomPercent = 100;
}

void TPreviewBox::UpdateLayout() {
  if (FViewMode == pvmPageWidth) LayoutPageWidth();
  else if (FViewMode == pvmWholePage) LayoutWholePage();
  else LayoutFixed(kFixedZooms[FViewMode]);
  if (FPagePanel) FPagePanel->Invalidate();
}

void TPreviewBox::Resized() {
  if (!FPagePanel) return;
  // At a fixed zoom a new layout is made only when the client outgrows the page in one direction,
  // to centre it again. Otherwise it is skipped, because LayoutFixed would throw the scroll
  // position away.
  bool smaller = FPagePanel->Width() + 16 < ClientWidth() || FPagePanel->Height() + 16 < ClientHeight();
  if (FViewMode >= pvmPageWidth || smaller) UpdateLayout();
}

void TPreviewBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Without this answer, a dialog's keyboard navigation would take the arrow keys before KeyDown
    // sees them.
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS;
      return;
    case WM_SIZE:
      TScrollBox::Dispatch(Message);
      if (!ComponentState().Contains(csLoading)) Resized();
      return;
    default:
      TScrollBox::Dispatch(Message);
  }
}

// ---------------------------------------------------------------- keys, wheel, mouse

namespace {

enum TScrollStep { stepNone, stepLineBack, stepLineForward, stepPageBack, stepPageForward, stepStart, stepEnd };

// What a key does to the horizontal and the vertical position, without and with Ctrl.
struct TKeyRule {
  Word Key;
  TScrollStep Horz, Vert, CtrlHorz, CtrlVert;
};
// Plain Home and End act on the horizontal bar alone, with Ctrl on both, so Ctrl+Home goes to the
// top left corner.
const TKeyRule kKeyRules[] = {
    {VK_PRIOR, stepNone, stepPageBack, stepNone, stepStart},
    {VK_NEXT, stepNone, stepPageForward, stepNone, stepEnd},
    {VK_UP, stepNone, stepLineBack, stepNone, stepPageBack},
    {VK_DOWN, stepNone, stepLineForward, stepNone, stepPageForward},
    {VK_HOME, stepStart, stepNone, stepStart, stepStart},
    {VK_END, stepEnd, stepNone, stepEnd, stepEnd},
    {VK_LEFT, stepLineBack, stepNone, stepPageBack, stepNone},
    {VK_RIGHT, stepLineForward, stepNone, stepPageForward, stepNone},
};

void ApplyStep(TControlScrollBar* Bar, TScrollStep Step, int ClientSize) {
  // A page step leaves one increment of the old view in sight: a client of 600 with an increment
  // of 8 moves by 592.
  int inc = Bar->Increment(), page = ClientSize - inc;
  switch (Step) {
    case stepNone: return;
    case stepLineBack: Bar->SetPosition(Bar->Position() - inc); return;
    case stepLineForward: Bar->SetPosition(Bar->Position() + inc); return;
    case stepPageBack: Bar->SetPosition(Bar->Position() - page); return;
    case stepPageForward: Bar->SetPosition(Bar->Position() + page); return;
    case stepStart: Bar->SetPosition(0); return;
    case stepEnd: Bar->SetPosition(Bar->Range()); return;
  }
}

}  // namespace

void TPreviewBox::KeyDown(Word& Key, TShiftState Shift) {
  // The inherited handler runs first and gets Key by reference; if it sets Key to 0, no rule below
  // matches.
  TScrollBox::KeyDown(Key, Shift);
  bool ctrl = Shift.Contains(ssCtrl);
  for (const TKeyRule& r : kKeyRules) {
    if (r.Key != Key) continue;
    ApplyStep(HorzScrollBar(), ctrl ? r.CtrlHorz : r.Horz, ClientWidth());
    ApplyStep(VertScrollBar(), ctrl ? r.CtrlVert : r.Vert, ClientHeight());
    return;
  }
}

bool TPreviewBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TScrollBox::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (WheelDelta == 0) return false;
  TControlScrollBar* bar = VertScrollBar();
  if (bar->Range() < ClientHeight()) {
    // The page fits: the wheel turns the pages.
    SetPageIndex(FPageIndex + (WheelDelta < 0 ? 1 : -1));
  } else {
    int lines = Mouse ? Mouse->WheelScrollLines() : 3;
    // The step grows with the zoom: an increment of 8, 3 lines and 150 percent give 36 pixels.
    int step = bar->Increment() * lines * FZoomPercent / 100;
    bar->SetPosition(bar->Position() + (WheelDelta < 0 ? step : -step));
  }
  return true;
}

void TPreviewBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus()) SetFocus();
  TScrollBox::MouseDown(Button, Shift, X, Y);
}

void TPreviewBox::PageClick(int X, int Y) {
  if (FViewMode != pvmWholePage || !FPagePanel) {
    SetViewMode(pvmWholePage);
    return;
  }
  // Taken before SetViewMode, whose layout overwrites the panel's bounds.
  int oldW = FPagePanel->Width(), oldH = FPagePanel->Height();
  int oldLeft = FPagePanel->Left(), oldTop = FPagePanel->Top();
  SetViewMode(pvm150);
  int newW = FPagePanel->Width(), newH = FPagePanel->Height();
  // The clicked point stays under the mouse.
  VertScrollBar()->SetPosition(Y * newH / std::max(1, oldH) + 16 - oldTop - Y);
  HorzScrollBar()->SetPosition(X * newW / std::max(1, oldW) + 16 - oldLeft - X);
}

// ---------------------------------------------------------------- printing and setup

template <class F> void TPreviewBox::WithOwnPrinter(F&& Action) {
  // The process-wide printer is swapped for the preview's own, so that dialogs working on the
  // global one act on it. The scope exit puts the old one back even when Action throws.
  TPrinter* previous = ::SetPrinter(FPrinter->OwnPrinter());
  TScopeExit back([previous] { ::SetPrinter(previous); });
  Action();
}

void TPreviewBox::PrintPages() {
  if (FPrinter->GetPrinting()) return;  // the pages are still being made
  WithOwnPrinter([this] {
    TPrintDialog dialog(nullptr);
    dialog.SetOptions({poPageNums});
    dialog.SetDocumentName(FPrinter->DocumentName());
    int count = FPrinter->PageCount();
    dialog.SetMinPage(1);
    // With no pages the dialog still gets a valid range of 1 to 1; the count test after Execute
    // then prints nothing.
    dialog.SetMaxPage(std::max(1, count));
    dialog.SetFromPage(1);
    dialog.SetToPage(std::max(1, count));
    if (!dialog.Execute() || count == 0) return;
    // All pages unless page numbers were picked.
    int from = 1, to = count;
    if (dialog.PrintRange() == prPageNums) {
      // The upper number is held at or above the lower one, so at least one page is printed: 12 to
      // 3 of 10 pages becomes 10 to 10.
      from = std::clamp(dialog.FromPage(), 1, count);
      to = std::clamp(dialog.ToPage(), from, count);
    }
    TPrinter* p = FPrinter->OwnPrinter();
    p->BeginDoc();
    try {
      for (int n = from; n <= to; ++n) {
        // BeginDoc has already opened the first page, so a new one is started only between pages.
        if (n > from) p->NewPage();
        FPrinter->DrawPage(n, p->Canvas());
      }
    } catch (...) {
      // On failure only: a printed document ends by EndDoc.
      if (p->Printing()) p->Abort();
      throw;
    }
    p->EndDoc();
  });
}

void TPreviewBox::RunPrinterSetup() {
  if (FPrinter->GetPrinting()) return;
  WithOwnPrinter([this] {
    // A setup handler replaces the standard dialog altogether: neither the layout update nor the
    // changed handler below runs after it.
    if (FSetupHandler) {
      FSetupHandler(this);
      return;
    }
    TPrinterSetupDialog dialog(nullptr);
    if (!dialog.Execute()) return;
    // Another paper size or orientation changes the page's proportions, so the layout is redone
    // before the handler hears of the change.
    UpdateLayout();
    FSetupChangedHandler(this);
  });
}
