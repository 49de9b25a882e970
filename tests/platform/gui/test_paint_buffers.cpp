// Windows paint into buffers that may have served a window before: what a control leaves
// unpainted is white, never a picture left from an earlier window, and a window shown again
// looks the same as the first time.
#include "GuiTestUtil.h"
#include "gui/ExtCtrls.h"
#include "gui/WinGDI.h"

#include <gtest/gtest.h>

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
