// The speed button: glyph strips and the shared glyph cache, its states painted off-screen,
// radio groups, where a release clicks, and the flat look under the mouse.
#include "ControlsTestUtil.h"

#include "controls/RXCtrls.h"
#include "controls/VCLUtils.h"

#include "MenuTestUtil.h"

using namespace ctltest;
using namespace guitest;

namespace {

// Drives speed buttons with simulated mouse input, messages and setters, then checks their state,
// click count and painted pixels. Strip fills each image with one colour, so the colour at a
// button's centre tells which image was drawn. Button puts a button on the form and lets its
// clicks add to the fixture's Clicks, which all buttons of a test share. Centre pumps messages
// before it reads, so that pending repaints are done. The drawing test needs no form and paints on
// bare surfaces.
constexpr TColor kFuchsia = TColor(0xFF00FF);

// N images of Size x Size side by side, image i filled with Colors[i]; the lower-left pixel is
// fuchsia, the transparent colour.
std::unique_ptr<TBitmap> Strip(int N, int Size, std::initializer_list<TColor> Colors) {
  auto b = std::make_unique<TBitmap>();
  // The button works out its image count from these proportions: 80 x 16 is expected to give 5
  // images, while 96 x 16 counts as a single picture.
  b->SetSize(N * Size, Size);
  auto it = Colors.begin();
  for (int i = 0; i < N; ++i) {
    // When the list is shorter than N, the remaining images are black and the iterator stays at
    // the end.
    b->Canvas()->Brush()->SetColor(it != Colors.end() ? *it++ : clBlack);
    b->Canvas()->FillRect(Rect(i * Size, 0, (i + 1) * Size, Size));
  }
  // Set after the fills, since filling image 0 would otherwise paint over it.
  b->Canvas()->SetPixels(0, Size - 1, kFuchsia);
  return b;
}

struct SpeedButtonFixture : stdtest::FormFixture {
  int Clicks = 0;
  TRxSpeedButton* Button(TRect Bounds, TBitmap* Glyph = nullptr) {
    auto* b = Add<TRxSpeedButton>(Bounds);
    if (Glyph) b->SetGlyph(Glyph);
    b->OnClick = TNotifyEvent::Lambda([this](TObject*) { ++Clicks; });
    return b;
  }
  // On a 40 x 40 button this reads (20, 20), well inside a centred 16 x 16 glyph and away from its
  // fuchsia corner pixel.
  unsigned Centre(TControl* c) {
    Application->ProcessMessages();
    return HexOf(Pixel(c, c->Width() / 2, c->Height() / 2));
  }
};

}  // namespace

TEST_F(SpeedButtonFixture, GlyphStripsGiveTheImageCountAndTheDisabledLook) {
  auto five = Strip(5, 16, {clRed, clLime, clBlue, clYellow, clAqua});
  auto* b5 = Button(Bounds(10, 10, 40, 40), five.get());
  EXPECT_EQ(b5->NumGlyphs(), 5);
  auto wide = Strip(6, 16, {clRed, clRed, clRed, clRed, clRed, clRed});
  auto* b1 = Button(Bounds(60, 10, 40, 40), wide.get());
  EXPECT_EQ(b1->NumGlyphs(), 1) << "more than five images is one picture";
  EXPECT_EQ(Centre(b5), 0xFF0000u);
  // The images by state: up, disabled, down, stay-down, inactive.
  Move(b5, {5, 5});
  Press(b5, {5, 5});
  EXPECT_EQ(Centre(b5), 0x0000FFu) << "held down: the third image";
  Release(b5, {5, 5});
  b5->SetGroupIndex(7);
  // The group index comes first, because a button outside any group cannot stay down.
  b5->SetDown(true);
  EXPECT_EQ(Centre(b5), 0xFFFF00u) << "staying down: the fourth image";
  // Needed before SetDown(false): the last button down in a group comes up only when all-up is
  // allowed.
  b5->SetAllowAllUp(true);
  b5->SetDown(false);
  b5->SetFlat(true);
  // This point is outside every button, so the flat button shows its inactive image.
  Move(Form, {300, 200});
  EXPECT_EQ(Centre(b5), 0x00FFFFu) << "flat without the mouse: the fifth image, not grayed";
  b5->SetFlat(false);
  b5->SetEnabled(false);
  EXPECT_EQ(Centre(b5), 0x00FF00u) << "the second image is the disabled one";

  // One image: the disabled look is made, its black outline embossed in shadow over highlight.
  auto outlined = std::make_unique<TBitmap>();
  outlined->SetSize(16, 16);
  outlined->Canvas()->Brush()->SetColor(kFuchsia);
  outlined->Canvas()->FillRect(Rect(0, 0, 16, 16));
  outlined->Canvas()->Brush()->SetColor(clBlack);
  outlined->Canvas()->FillRect(Rect(4, 4, 12, 12));
  auto* b = Button(Bounds(110, 10, 40, 40), outlined.get());
  b->SetEnabled(false);
  Application->ProcessMessages();
  // For this 40 x 40 button both come to 20 - 8 = 12.
  const int gx = b->Width() / 2 - 8, gy = b->Height() / 2 - 8;  // the glyph's corner, as laid out
  // The black square covers 4 to 11 in the glyph, so (6, 6) is in it. The highlight copy, shifted
  // by one, covers 5 to 12, which leaves (12, 12) to the highlight alone; (2, 2) is in the
  // transparent margin.
  EXPECT_EQ(HexOf(Pixel(b, gx + 6, gy + 6)), HexOf(clBtnShadow));
  EXPECT_EQ(HexOf(Pixel(b, gx + 12, gy + 12)), HexOf(clBtnHighlight)) << "the highlight one pixel down and right";
  EXPECT_EQ(HexOf(Pixel(b, gx + 2, gy + 2)), HexOf(clBtnFace));
}

TEST_F(SpeedButtonFixture, EqualGlyphSizesShareOneListFreedWithTheLastButton) {
  auto red = Strip(1, 16, {clRed});
  auto blue = Strip(1, 16, {clBlue});
  auto big = Strip(1, 24, {clLime});
  auto* a = Button(Bounds(10, 10, 30, 30), red.get());
  auto* b = Button(Bounds(50, 10, 30, 30), blue.get());
  auto* c = Button(Bounds(90, 10, 30, 30), big.get());
  Application->ProcessMessages();
  // All three buttons are painted before the lists are inspected, so that their images have been
  // put in the cache.
  Form->Repaint();
  ASSERT_NE(GlyphCache(), nullptr);
  ASSERT_NE(a->ButtonGlyph()->GlyphList(), nullptr);
  EXPECT_EQ(a->ButtonGlyph()->GlyphList(), b->ButtonGlyph()->GlyphList());
  EXPECT_NE(a->ButtonGlyph()->GlyphList(), c->ButtonGlyph()->GlyphList());
  // One list serves the two 16-pixel glyphs and one the 24-pixel glyph. The exact count relies on
  // no other speed button being alive, as the cache is not tied to this form.
  EXPECT_EQ(GlyphCache()->ListCount(), 2);
  EXPECT_EQ(a->ButtonGlyph()->GlyphList()->Count(), 2);
  EXPECT_EQ(Centre(a), 0xFF0000u);
  EXPECT_EQ(Centre(b), 0x0000FFu) << "each button draws its own image from the shared list";
  delete c;
  EXPECT_EQ(GlyphCache()->ListCount(), 1) << "a list no glyph uses goes";
  delete a;
  ASSERT_NE(GlyphCache(), nullptr);
  delete b;
  EXPECT_EQ(GlyphCache(), nullptr) << "the last glyph frees the cache";
}

TEST_F(SpeedButtonFixture, GroupsStayDownUnlessAllUpIsAllowed) {
  for (bool allowAllUp : {false, true}) {
    auto* x = Button(Bounds(10, 10, 30, 30));
    auto* y = Button(Bounds(50, 10, 30, 30));
    x->SetGroupIndex(1);
    y->SetGroupIndex(1);
    // Set on x only; the check on y further down shows that it spreads through the group.
    x->SetAllowAllUp(allowAllUp);
    Click(x, {5, 5});
    EXPECT_TRUE(x->Down());
    EXPECT_EQ(x->State(), rsExclusive);
    Click(y, {5, 5});
    EXPECT_TRUE(y->Down());
    EXPECT_FALSE(x->Down()) << "one button of a group is down";
    EXPECT_EQ(y->AllowAllUp(), allowAllUp) << "the group shares AllowAllUp";
    Click(y, {5, 5});
    EXPECT_EQ(y->Down(), !allowAllUp) << "allow all up: " << allowAllUp;
    // Both go before the next round, or they would still belong to group 1 beside the new pair.
    delete x;
    delete y;
  }
}

TEST_F(SpeedButtonFixture, OnlyAReleaseInsideClicks) {
  // At 30 x 20 the last inside pixel is (29, 19); x 30, y 20 and -1 each lie one step outside.
  auto* b = Button(Bounds(10, 10, 30, 20));
  struct {
    TPoint Release;
    int Clicks;
  } cases[] = {{{5, 5}, 1}, {{29, 19}, 1}, {{30, 5}, 0}, {{5, 20}, 0}, {{-1, 5}, 0}, {{5, -1}, 0}};
  for (auto& c : cases) {
    Clicks = 0;
    Press(b, {5, 5}, Qt::LeftButton, 1000);
    EXPECT_EQ(b->State(), rsDown);
    Release(b, c.Release);
    EXPECT_EQ(Clicks, c.Clicks) << c.Release.X << "," << c.Release.Y;
    EXPECT_EQ(b->State(), rsUp);
  }
}

TEST_F(SpeedButtonFixture, FlatButtonsAreGrayUntilTheMouseEnters) {
  auto red = Strip(1, 16, {clRed});
  auto* b = Button(Bounds(10, 10, 40, 40), red.get());
  b->SetFlat(true);
  Move(Form, {200, 200});
  EXPECT_FALSE(b->MouseInControl());
  // 77 * 255 / 256 is 76.7, cut to 76, which is 0x4C in each channel.
  EXPECT_EQ(Centre(b), 0x4C4C4Cu) << "red through the gray mapping: 77 * 255 / 256";
  Move(b, {20, 20});
  EXPECT_TRUE(b->MouseInControl());
  EXPECT_EQ(Centre(b), 0xFF0000u);
  Move(Form, {200, 200});
  EXPECT_EQ(Centre(b), 0x4C4C4Cu);
  b->SetGrayedInactive(false);
  EXPECT_EQ(Centre(b), 0xFF0000u) << "without GrayedInactive the glyph keeps its colours";
}

TEST(SpeedButtonDrawing, GrayMappingAndButtonFrames) {
  EXPECT_EQ(GrayOfColor(RGB(255, 0, 0), RGB(255, 0, 255)), RGB(76, 76, 76));
  EXPECT_EQ(GrayOfColor(RGB(0, 0, 255), RGB(255, 0, 255)), RGB(28, 28, 28));
  EXPECT_EQ(GrayOfColor(RGB(255, 0, 255), RGB(255, 0, 255)), RGB(255, 0, 255)) << "the transparent colour stays";
  // The channels D4, D0 and C8 differ, yet the face colour is kept as it is, so a grayed glyph
  // still blends into the button.
  EXPECT_EQ(GrayOfColor(ColorToRGB(clBtnFace), 0), ColorToRGB(clBtnFace));
  TSurface s(20, 20);
  TRect inner = PaintButtonFrame(s.Canvas(), Rect(0, 0, 20, 20), false, false, bsNew);
  // The raised frame takes 3 pixels from each side, leaving 14 of 20; the flat down frame below
  // takes 2 and leaves 16.
  EXPECT_EQ(inner, Rect(3, 3, 17, 17));
  EXPECT_EQ(s.At(0, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(s.At(19, 19), ColorToRGB(clWindowFrame));
  EXPECT_EQ(s.At(18, 18), ColorToRGB(clBtnShadow));
  TSurface d(20, 20);
  inner = PaintButtonFrame(d.Canvas(), Rect(0, 0, 20, 20), true, true, bsNew);
  EXPECT_EQ(inner, Rect(2, 2, 18, 18)) << "a flat down frame has one ring";
  EXPECT_EQ(d.At(0, 0), ColorToRGB(clWindowFrame));
}

TEST_F(SpeedButtonFixture, HeldButtonsRepeatTheirClick) {
  auto* b = Button(Bounds(10, 10, 30, 30));
  b->SetAllowTimer(true);
  b->SetInitPause(40);
  b->SetRepeatInterval(10);
  Press(b, {5, 5});
  ASSERT_NE(b->RepeatTimer(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return Clicks >= 3; })) << "clicks while held";
  // The interval starts at the 40 of InitPause, so reading 10 proves that a tick has switched it.
  EXPECT_EQ(b->RepeatTimer()->Interval(), 10u) << "the first pause, then the repeat interval";
  Release(b, {5, 5});
  // Read after the release, so the click of the release is already included and pumping must add
  // none.
  const int held = Clicks;
  EXPECT_FALSE(b->RepeatTimer()->Enabled());
  Application->ProcessMessages();
  EXPECT_EQ(Clicks, held) << "the release's own click only";
  b->SetAllowTimer(false);
  EXPECT_EQ(b->RepeatTimer(), nullptr);
}

TEST_F(SpeedButtonFixture, AcceleratorsModalResultAndTransparency) {
  auto* b = Button(Bounds(10, 10, 60, 24));
  b->SetCaption("&Save");
  b->SetModalResult(mrOk);
  // The lower-case key matches the capital S after the ampersand; 1 means the key was taken, 0
  // that it was not.
  EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 's', 0), 1);
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Form->ModalResult(), mrOk) << "a click gives the form the button's modal result";
  Form->SetModalResult(mrNone);
  EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 'x', 0), 0);
  b->SetEnabled(false);
  EXPECT_EQ(b->Perform(CM_DIALOGCHAR, 's', 0), 0) << "a disabled button takes no accelerator";

  // A form colour unlike the button face is needed to tell a transparent button from a painted
  // one.
  Form->SetColor(clAqua);
  auto* t = Button(Bounds(100, 10, 40, 40));
  t->SetTransparent(true);
  t->SetFlat(true);
  Move(Form, {300, 200});
  EXPECT_EQ(Centre(t), 0x00FFFFu) << "a transparent flat button shows its parent";
  t->SetTransparent(false);
  EXPECT_EQ(Centre(t), HexOf(clBtnFace));
}

TEST_F(SpeedButtonFixture, TheDropDownMenuOpensBelowAndItsClosingPressIsDropped) {
  auto* menu = new TPopupMenu(Form);
  auto* item = new TMenuItem(menu);
  item->SetCaption("一");
  menu->Items()->Add(item);
  auto* b = Button(Bounds(20, 20, 40, 24));
  b->SetDropDownMenu(menu);
  int shown = 0;
  QPoint at;
  // The user's press that closes the menu lands on the button again: it is queued for the
  // form while the menu is open.
  QTimer watch;
  // The timer fires inside the menu's own message loop, which is how the test can act while the
  // menu is open.
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m) return;
    // Only the first sighting queues a press. A menu opened again would still be counted and
    // closed, so the test would fail instead of hanging.
    if (++shown == 1) {
      at = m->pos();
      const TPoint p = b->ClientToParent({5, 5}, Form);
      // Posted rather than sent, so it waits in the queue. The form's handle is used with form
      // coordinates, here (20 + 5, 20 + 5) = (25, 25).
      PostMessage(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(Word(p.X), Word(p.Y)));
    }
    m->close();
  });
  watch.start();
  Press(b, {5, 5});
  Release(b, {5, 5});
  // Delivers any press still queued; without this the count could be 1 merely because the press
  // had not arrived yet.
  Application->ProcessMessages();
  EXPECT_EQ(shown, 1) << "the queued press does not open the menu again";
  const TPoint expect = b->ClientToScreen({-1, b->Height()});
  EXPECT_EQ(at, QPoint(expect.X, expect.Y)) << "below the button, left-aligned";
  EXPECT_EQ(Clicks, 0) << "a press that showed the menu is no click";
  EXPECT_EQ(b->State(), rsUp);
  EXPECT_FALSE(b->MenuTracking());
  // Freed while the button still refers to it, so the button has to drop its pointer by itself.
  delete menu;
  EXPECT_EQ(b->DropDownMenu(), nullptr) << "a freed menu is let go";
}
