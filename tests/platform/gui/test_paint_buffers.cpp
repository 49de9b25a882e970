// Windows paint into buffers that may have served a window before: what a control leaves
// unpainted is white, never a picture left from an earlier window, and a window shown again
// looks the same as the first time.
#include "GuiTestUtil.h"
#include "gui/ExtCtrls.h"
#include "gui/Pictures.h"
#include "gui/StdCtrls.h"
#include "gui/WinScroll.h"
#include "gui/QtBridge_p.h"
#include "gui/WinGDI.h"
#include "gui/Window.h"

#include <QtGui/QPaintEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using namespace guitest;

namespace {

// Erases nothing and paints only a small square: the rest of its client is what the buffer held.
class TSparseControl : public TCustomControl {
public:
  using TCustomControl::TCustomControl;

protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_ERASEBKGND) {
      M.Result = 1;
      return;
    }
    TCustomControl::WndProc(M);
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(clBlue);
    Canvas()->FillRect(TRect{0, 0, 4, 4});
  }
};

QImage GrabShown(TForm* F) {
  Application->ProcessMessages();
  return WidgetOf(F)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A form of a fixed size with one child filling its client.
template <class TChild>
TForm* FormWith(TChild*& Child, TColor Colour) {
  auto* f = new TForm(Application);
  f->SetBounds(30, 30, 300, 200);
  Child = new TChild(f);
  Child->SetParent(f);
  Child->SetAlign(alClient);
  if constexpr (std::is_same_v<TChild, TPanel>) {
    Child->SetBevelOuter(bvNone);
    Child->SetColor(Colour);
  }
  f->Show();
  return f;
}

}  // namespace

TEST(PaintBuffers, AReusedBufferShowsNothingOfTheWindowBefore) {
  // Red windows of the same sizes come and go first, so their buffers are there to be reused.
  for (int i = 0; i < 3; ++i) {
    TPanel* red = nullptr;
    TForm* f = FormWith(red, clRed);
    QImage shot = GrabShown(f);
    TPoint at = f->ScreenToClient(red->ClientToScreen({50, 50}));
    ASSERT_EQ(QColor(shot.pixel(at.X, at.Y)), QColor(Qt::red));
    delete f;
  }
  TSparseControl* sparse = nullptr;
  TForm* f = FormWith(sparse, clNone);
  QImage shot = GrabShown(f);
  struct Probe {
    int X, Y;
    QColor Expected;
  };
  const Probe probes[] = {
      {1, 1, Qt::blue},                                                   // what it paints
      {10, 10, Qt::white},                                                // beside it
      {sparse->ClientWidth() / 2, sparse->ClientHeight() / 2, Qt::white},  // the middle
      {sparse->ClientWidth() - 1, sparse->ClientHeight() - 1, Qt::white},  // the last pixel
  };
  for (const Probe& p : probes) {
    TPoint at = f->ScreenToClient(sparse->ClientToScreen({p.X, p.Y}));
    EXPECT_EQ(QColor(shot.pixel(at.X, at.Y)), p.Expected) << p.X << "," << p.Y;
  }
  delete f;
}

TEST(PaintBuffers, AWindowBuiltAgainLooksTheSame) {
  // Panels side by side with frames: each keeps its own area, none painted over by another.
  auto build = [] {
    auto* f = new TForm(Application);
    f->SetBounds(30, 30, 320, 220);
    const TColor colours[] = {clRed, clLime, clBlue, clYellow};
    for (int i = 0; i < 4; ++i) {
      auto* p = new TPanel(f);
      p->SetParent(f);
      p->SetBounds(10 + i * 70, 10, 60, 150);
      p->SetColor(colours[i]);
      p->SetBevelOuter(i % 2 ? bvRaised : bvLowered);
    }
    f->Show();
    return f;
  };
  TForm* first = build();
  QImage before = GrabShown(first);
  // The middle of each panel is its own colour.
  const QColor expected[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  for (int i = 0; i < 4; ++i) {
    auto* p = static_cast<TWinControl*>(first->Controls(i));
    TPoint at = first->ScreenToClient(p->ClientToScreen({p->ClientWidth() / 2, p->ClientHeight() / 2}));
    EXPECT_EQ(QColor(before.pixel(at.X, at.Y)), expected[i]) << i;
  }
  delete first;
  TForm* second = build();
  QImage after = GrabShown(second);
  delete second;
  ASSERT_EQ(before.size(), after.size());
  EXPECT_TRUE(before == after);
}

namespace {

// How a control treats its buffer in its first paint.
enum class TFirstPaint {
  EraseWhole,     // the usual erase: its colour over the whole client
  EraseLeftHalf,  // its own erase over the left half only
  ReadFirst,      // erases nothing, reads a pixel, then marks a square with the colour read
  InvertFirst,    // erases nothing and inverts its whole client
  EraseClipped,   // the usual erase with a clip region over the left half
};

class TFirstPaintControl : public TCustomControl {
public:
  TFirstPaintControl(TComponent* Owner, TFirstPaint How) : TCustomControl(Owner), How(How) {}
  TFirstPaint How;
  COLORREF Read = CLR_INVALID;

protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_ERASEBKGND && How != TFirstPaint::EraseWhole) {
      HDC dc = reinterpret_cast<HDC>(M.WParam);
      if (How == TFirstPaint::EraseLeftHalf) {
        TRect half{0, 0, ClientWidth() / 2, ClientHeight()};
        FillRect(dc, half, Brush()->Handle());
      } else if (How == TFirstPaint::EraseClipped) {
        int saved = SaveDC(dc);
        IntersectClipRect(dc, 0, 0, ClientWidth() / 2, ClientHeight());
        FillRect(dc, ClientRect(), Brush()->Handle());
        RestoreDC(dc, saved);
      }
      M.Result = 1;
      return;
    }
    TCustomControl::WndProc(M);
  }
  void Paint() override {
    if (How == TFirstPaint::ReadFirst) {
      Read = GetPixel(Canvas()->Handle(), ClientWidth() / 2, ClientHeight() / 2);
      Canvas()->Brush()->SetColor(TColor(Read));
      Canvas()->FillRect(TRect{0, 0, 4, 4});
    } else if (How == TFirstPaint::InvertFirst) {
      TRect all = ClientRect();
      InvertRect(Canvas()->Handle(), all);
    }
  }
};

}  // namespace

// A new buffer is made white only when its first paint does not fill it whole; whatever the
// first paint does, nothing of a window shown before in the same place and size (red, here)
// shows through, read or drawn.
TEST(PaintBuffers, AFirstPaintSeesWhiteUnlessItFillsTheWholeBuffer) {
  struct Case {
    const char* Name;
    TFirstPaint How;
    QColor Left, Right;  // the middle of each half once shown
  };
  const Case cases[] = {
      {"erases whole", TFirstPaint::EraseWhole, Qt::green, Qt::green},
      {"erases the left half", TFirstPaint::EraseLeftHalf, Qt::green, Qt::white},
      {"reads before drawing", TFirstPaint::ReadFirst, Qt::white, Qt::white},
      {"inverts before drawing", TFirstPaint::InvertFirst, Qt::black, Qt::black},
      {"erases whole through a clip over the left half", TFirstPaint::EraseClipped, Qt::green, Qt::white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int i = 0; i < 2; ++i) {
      TPanel* red = nullptr;
      delete FormWith(red, clRed);
    }
    auto* f = new TForm(Application);
    f->SetBounds(30, 30, 300, 200);
    auto* ctl = new TFirstPaintControl(f, c.How);
    ctl->SetParent(f);
    ctl->SetAlign(alClient);
    ctl->SetColor(clLime);
    f->Show();
    QImage shot = GrabShown(f);
    TPoint left = f->ScreenToClient(ctl->ClientToScreen({ctl->ClientWidth() / 4, ctl->ClientHeight() / 2}));
    TPoint right = f->ScreenToClient(ctl->ClientToScreen({ctl->ClientWidth() * 3 / 4, ctl->ClientHeight() / 2}));
    EXPECT_EQ(QColor(shot.pixel(left.X, left.Y)), c.Left);
    EXPECT_EQ(QColor(shot.pixel(right.X, right.Y)), c.Right);
    if (c.How == TFirstPaint::ReadFirst) {
      EXPECT_EQ(ctl->Read, RGB(255, 255, 255));
      TPoint corner = f->ScreenToClient(ctl->ClientToScreen({1, 1}));
      EXPECT_EQ(QColor(shot.pixel(corner.X, corner.Y)), QColor(Qt::white));
    }
    delete f;
  }
}

namespace {

// A frame of its own width that paints nothing in it: what shows there is the white the
// frame buffer starts with.
class TBareFrameControl : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  int Margin = 5;

protected:
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_NCCALCSIZE) {
      auto* r = reinterpret_cast<TRect*>(M.LParam);
      InflateRect(*r, -Margin, -Margin);
      M.Result = 0;
      return;
    }
    if (M.Msg == WM_NCPAINT) return;
    TCustomControl::WndProc(M);
  }
};

}  // namespace

// A frame buffer is made white only around the client; when the client shrinks inside a
// window of the same size, what it covered before becomes frame and is white too, never a
// picture of an earlier window.
TEST(PaintBuffers, AFrameThatPaintsNothingShowsWhiteAfterTheClientShrinks) {
  for (int i = 0; i < 2; ++i) {
    TPanel* red = nullptr;
    delete FormWith(red, clRed);
  }
  auto* f = new TForm(Application);
  f->SetBounds(30, 30, 300, 200);
  auto* ctl = new TBareFrameControl(f);
  ctl->SetParent(f);
  ctl->SetAlign(alClient);
  ctl->SetColor(clLime);
  f->Show();
  ctl->FrameChanged();
  // A point of the window (from its top-left) in the form's client.
  auto at = [&](int x, int y) { return f->ScreenToClient(ctl->ClientToScreen({x - ctl->Margin, y - ctl->Margin})); };
  struct Probe {
    int X, Y;  // in the window, from its top-left
    QColor Small, Large;  // with a frame of 5, then of 20
  };
  const Probe probes[] = {{2, 2, Qt::white, Qt::white},
                          {12, 12, Qt::green, Qt::white},
                          {12, 100, Qt::green, Qt::white},
                          {150, 100, Qt::green, Qt::green}};
  QImage small = GrabShown(f);
  for (const Probe& p : probes) {
    TPoint q = at(p.X, p.Y);
    EXPECT_EQ(QColor(small.pixel(q.X, q.Y)), p.Small) << p.X << "," << p.Y;
  }
  ctl->Margin = 20;
  ctl->FrameChanged();
  QImage large = GrabShown(f);
  for (const Probe& p : probes) {
    TPoint q = at(p.X, p.Y);
    EXPECT_EQ(QColor(large.pixel(q.X, q.Y)), p.Large) << p.X << "," << p.Y;
  }
  delete f;
}

namespace {

// Texts in several faces, styles, colours, alignments and clips, as windows draw them.
class TTextSampler : public TCustomControl {
public:
  using TCustomControl::TCustomControl;

protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWindow);
    c->FillRect(ClientRect());
    struct Line {
      const char* Face;
      int Height;
      TFontStyles Style;
      TColor Ink, Paper;  // clNone: transparent
      UINT Align;
      int X, Y;
      TRect Box;  // empty: TextOut
      const char* Text;
    };
    const Line lines[] = {
        {"宋体", -12, {}, clBlack, clNone, TA_LEFT | TA_TOP, 4, 4, {}, "合同编号 HT2026-001"},
        {"宋体", -12, {fsBold}, clNavy, clNone, TA_LEFT | TA_TOP, 4, 22, {}, "Name 名称"},
        {"Arial", -15, {fsItalic}, clMaroon, clNone, TA_LEFT | TA_TOP, 4, 40, {}, "Wavy fjord ffi"},
        {"Times New Roman", -16, {fsBold, fsItalic}, clGreen, clYellow, TA_LEFT | TA_TOP, 4, 60, {}, "Total 1,234.50"},
        {"Arial", -13, {}, clBlack, clNone, TA_RIGHT | TA_TOP, 240, 84, {}, "right aligned"},
        {"Arial", -13, {}, clPurple, clNone, TA_CENTER | TA_BASELINE, 130, 116, {}, "centred on the baseline"},
        {"宋体", -12, {}, clBlack, clNone, TA_LEFT | TA_TOP, 10, 124, Rect(20, 122, 90, 134), "cut by its cell 往来单位"},
        {"宋体", -12, {}, clWhite, clHighlight, TA_LEFT | TA_TOP, 10, 140, Rect(8, 138, 200, 156), "selected row 行"},
        {"Courier New", -13, {}, clBlue, clNone, TA_LEFT | TA_TOP, -12, 160, {}, "partly off the left"},
    };
    HDC dc = c->Handle();
    for (const Line& l : lines) {
      c->Font()->SetName(l.Face);
      c->Font()->SetHeight(l.Height);
      c->Font()->SetStyle(l.Style);
      c->Font()->SetColor(l.Ink);
      if (l.Paper == clNone) {
        c->Brush()->SetStyle(bsClear);
      } else {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(l.Paper);
      }
      c->RequiredState({csHandleValid, csFontValid, csBrushValid});
      UINT old = SetTextAlign(dc, l.Align);
      if (IsRectEmpty(l.Box)) c->TextOut(l.X, l.Y, l.Text);
      else c->TextRect(l.Box, l.X, l.Y, l.Text);
      SetTextAlign(dc, old);
    }
    // The same text under a clip region of two parts.
    HRGN rgn = CreateRectRgn(0, 178, 60, 200);
    HRGN other = CreateRectRgn(100, 178, 160, 200);
    CombineRgn(rgn, rgn, other, RGN_OR);
    SelectClipRgn(dc, rgn);
    c->Font()->SetName("Arial");
    c->Font()->SetHeight(-16);
    c->Font()->SetStyle({});
    c->Font()->SetColor(clRed);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(4, 180, "clipped in two places");
    SelectClipRgn(dc, nullptr);
    DeleteObject(rgn);
    DeleteObject(other);
  }
};

}  // namespace

// A window of texts painted again and again, its texts then blended from kept pictures,
// looks exactly as painted with every glyph drawn, whole and after part of it is invalidated.
TEST(PaintBuffers, AWindowOfTextsLooksTheSameWithKeptPictures) {
  auto* f = new TForm(Application);
  f->SetBounds(30, 30, 280, 260);
  auto* sampler = new TTextSampler(f);
  sampler->SetParent(f);
  sampler->SetAlign(alClient);
  f->Show();
  KeepTextCells(false);
  sampler->Repaint();
  QImage plain = GrabShown(f);
  KeepTextCells(true);
  for (int pass = 0; pass < 3; ++pass) {
    sampler->Repaint();
    EXPECT_TRUE(GrabShown(f) == plain) << "pass " << pass;
  }
  TRect half = Rect(0, 50, 140, 190);
  sampler->InvalidateRect(&half);
  sampler->Update();
  EXPECT_TRUE(GrabShown(f) == plain) << "after part was invalidated";
  // The text clipped to two columns shows nothing between them.
  for (int y = 178; y < 200; ++y)
    for (int x = 60; x < 100; ++x) {
      TPoint q = f->ScreenToClient(sampler->ClientToScreen({x, y}));
      ASSERT_EQ(QColor(plain.pixel(q.X, q.Y)), QColor(Qt::white)) << x << "," << y;
    }
  int inked = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) inked += QColor(plain.pixel(x, y)) != QColor(Qt::white);
  EXPECT_GT(inked, 1000);
  delete f;
}

namespace {

// A borderless form at (30, 30) holding a scroll box whose bars are set by hand, not by its
// contents.
TScrollBox* FormWithFixedScrollBox(TForm*& Form, int Width, int Height, TBorderStyle BoxBorder, const TRect& BoxBounds) {
  Form = new TForm(Application);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(30, 30, Width, Height);
  auto* box = new TScrollBox(Form);
  box->SetParent(Form);
  box->SetBorderStyle(BoxBorder);
  box->SetBounds(BoxBounds.Left, BoxBounds.Top, BoxBounds.Width(), BoxBounds.Height());
  box->SetAutoScroll(false);
  return box;
}

}  // namespace

// A window's scroll bars cover their whole places: the frame's own paint leaves those places
// to them and fills only the corner between two bars. Each bar shows what a scroll-bar
// control of its size, range, page and position shows.
TEST(PaintBuffers, WindowScrollBarsCoverTheirPlacesAndTheCornerIsTheFaceColour) {
  TForm* f = nullptr;
  TScrollBox* box = FormWithFixedScrollBox(f, 420, 300, bsNone, TRect{0, 0, 300, 200});
  box->HorzScrollBar()->SetRange(900);
  box->VertScrollBar()->SetRange(1000);
  f->Show();
  Application->ProcessMessages();
  box->HorzScrollBar()->SetPosition(250);
  box->VertScrollBar()->SetPosition(400);
  const int thick = GetSystemMetrics(SM_CXVSCROLL);
  const TRect vert{300 - thick, 0, 300, 200 - thick}, horz{0, 200 - thick, 300 - thick, 200};
  // The reference controls beside the box, given the box's own bar settings.
  auto reference = [&](int Bar, const TRect& Place) {
    auto* sb = new TScrollBar(f);
    sb->SetParent(f);
    sb->SetKind(Bar == SB_VERT ? sbVertical : sbHorizontal);
    sb->SetBounds(Bar == SB_VERT ? 320 : 0, Bar == SB_VERT ? 0 : 230, Place.Width(), Place.Height());
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    EXPECT_TRUE(GetScrollInfo(box->Handle(), Bar, &si));
    sb->SetParams(si.nPos, si.nMin, si.nMax);
    sb->SetPageSize(int(si.nPage));
    sb->SetParams(si.nPos, si.nMin, si.nMax);
    return sb;
  };
  TScrollBar* rv = reference(SB_VERT, vert);
  TScrollBar* rh = reference(SB_HORZ, horz);
  QImage shot = GrabShown(f);
  for (auto [place, ref] : {std::pair{vert, rv}, std::pair{horz, rh}}) {
    SCOPED_TRACE(ref == rv ? "vertical" : "horizontal");
    int wrong = 0;
    for (int y = place.Top; y < place.Bottom; ++y)
      for (int x = place.Left; x < place.Right; ++x)
        if (shot.pixel(x, y) != shot.pixel(ref->Left() + x - place.Left, ref->Top() + y - place.Top) && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(wrong, 0);
  }
  const QRgb face = qRgb(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                         GetBValue(GetSysColor(COLOR_BTNFACE)));
  for (int y = 200 - thick; y < 200; ++y)
    for (int x = 300 - thick; x < 300; ++x) ASSERT_EQ(shot.pixel(x, y), face) << x << "," << y;
  delete f;
}

namespace {

// Records the parts of a widget the toolkit copies to the screen.
class TCopySpy : public QObject {
public:
  explicit TCopySpy(QWidget* W) : FWidget(W) { W->installEventFilter(this); }
  ~TCopySpy() override { FWidget->removeEventFilter(this); }
  std::vector<QRegion> Copies;

protected:
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Paint) Copies.push_back(static_cast<QPaintEvent*>(E)->region());
    return false;
  }

private:
  QWidget* FWidget;
};

}  // namespace

// Changes made before the toolkit paints reach the screen as one paint of the client and one
// copy of what changed: an invalidated window copies its client only (its edge and scroll bars
// are unchanged), and what shows is what painting the whole window again shows.
TEST(PaintBuffers, InvalidationsBeforeThePaintGiveOnePaintAndCopyOnlyTheClient) {
  TForm* f = nullptr;
  TScrollBox* box = FormWithFixedScrollBox(f, 320, 240, bsSingle, TRect{10, 10, 310, 210});
  box->SetColor(clYellow);
  box->VertScrollBar()->SetRange(1000);
  f->Show();
  Application->ProcessMessages();
  QWidget* w = WidgetOf(box);
  const TRect in = gui_glue::TAccess::InsideMarginsOf(box);
  const QRect client(in.Left, in.Top, box->ClientWidth(), box->ClientHeight());
  ASSERT_LT(client.width(), w->width());  // the edge and the bar lie outside the client
  struct Case {
    const char* What;
    std::function<void()> Change;
  } cases[] = {
      {"invalidated", [&] { box->Invalidate(); }},
      {"invalidated, a part again, then whole again", [&] {
         box->Invalidate();
         TRect part{5, 5, 40, 40};
         box->InvalidateRect(&part);
         box->Invalidate();
       }},
      {"colour changed", [&] { box->SetColor(clAqua); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    int paints = 0;
    TWndMethod own = box->WindowProc;
    box->WindowProc = [&](TMessage& M) {
      paints += M.Msg == WM_PAINT;
      own(M);
    };
    TCopySpy spy(w);
    c.Change();
    Application->ProcessMessages();
    box->WindowProc = own;
    EXPECT_EQ(paints, 1);
    ASSERT_EQ(spy.Copies.size(), 1u);
    EXPECT_EQ(spy.Copies[0], QRegion(client));
    QImage shown = WidgetOf(f)->grab().toImage();
    // The whole window painted again, frame and all.
    SetWindowPos(box->Handle(), 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_TRUE(shown == GrabShown(f));
  }
  delete f;
}

namespace {

// Notes the lineage its canvas reports at every paint.
class TLineageControl : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  std::vector<std::uint64_t> Seen;

protected:
  void Paint() override {
    Seen.push_back(Canvas()->SurfaceLineage());
    Canvas()->Brush()->SetColor(clGreen);
    Canvas()->FillRect(ClientRect());
  }
};

}  // namespace

TEST(PaintBuffers, APaintKnowsWhetherItsBufferKeptWhatWasDrawnBefore) {
  TLineageControl* c = nullptr;
  TForm* f = FormWith(c, clNone);
  auto paintAfter = [&](const std::function<void()>& Change) {
    c->Seen.clear();
    Change();
    c->Repaint();
    Application->ProcessMessages();
    EXPECT_FALSE(c->Seen.empty());
    return c->Seen.empty() ? 0 : c->Seen.back();
  };
  const std::uint64_t first = paintAfter([] {});
  EXPECT_NE(first, 0u);
  // Invalidated, whole or in part: the same buffer with its pixels.
  EXPECT_EQ(paintAfter([&] { c->Invalidate(); }), first);
  EXPECT_EQ(paintAfter([&] {
              TRect part{2, 2, 20, 20};
              c->InvalidateRect(&part);
            }),
            first);
  // Pixels moved or a buffer of another size: what was drawn is no longer where it was.
  const std::uint64_t scrolled = paintAfter([&] { ScrollWindow(c->Handle(), 0, 5, nullptr, nullptr); });
  EXPECT_NE(scrolled, 0u);
  EXPECT_NE(scrolled, first);
  const std::uint64_t resized = paintAfter([&] { f->SetWidth(f->Width() + 30); });
  EXPECT_NE(resized, 0u);
  EXPECT_NE(resized, scrolled);
  EXPECT_EQ(paintAfter([&] { c->Invalidate(); }), resized);
  // A picture and a context outside a paint promise nothing.
  TBitmap picture;
  picture.SetSize(10, 10);
  EXPECT_EQ(picture.Canvas()->SurfaceLineage(), 0u);
  HDC dc = GetDC(c->Handle());
  TCanvas outside;
  outside.SetHandle(dc);
  EXPECT_EQ(outside.SurfaceLineage(), 0u);
  outside.SetHandle(nullptr);
  ReleaseDC(c->Handle(), dc);
  delete f;
}
