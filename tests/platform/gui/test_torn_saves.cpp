// The drawing layer's file writers (pictures in their own format and as PNG, a tree view's
// nodes), killed half way and on a full disk: the earlier file stays whole.
#include "StdTestUtil.h"
#include "TornSaves.h"

#include "core/SysUtils.h"
#include "gui/Pictures.h"
#include "gui/TreeView.h"

#include <random>

using namespace stdtest;

namespace {

// A picture of Side x Side pixels of noise, which no format packs much smaller.
void Noise(TBitmap& B, int Side) {
  B.SetPixelFormat(pf32bit);
  B.SetSize(Side, Side);
  std::mt19937 rng(7);
  for (int y = 0; y < Side; ++y) {
    Byte* row = B.ScanLine(y);
    for (int x = 0; x < Side * 4; ++x) row[x] = static_cast<Byte>(rng());
  }
}

struct GuiTornSaves : FormFixture {};

}  // namespace

TEST_F(GuiTornSaves, NoWriterOfTheDrawingLayerTearsItsFile) {
  auto* tree = Add<TTreeView>(Rect(8, 8, 248, 208));
  auto fill = [tree](bool Big) {
    tree->Items()->Clear();
    TTreeNode* root = tree->Items()->Add(nullptr, "根");
    for (int i = 0; i < (Big ? 12000 : 3); ++i) tree->Items()->AddChild(root, "节点" + IntToStr(i));
  };
  const TTornSaveCase cases[] = {
      {"picture.bmp",
       [](const String& p, bool big) {
         TBitmap b;
         Noise(b, big ? 200 : 8);
         b.SaveToFile(p);
       }},
      {"picture.png",
       [](const String& p, bool big) {
         TBitmap b;
         Noise(b, big ? 200 : 8);
         b.SaveToPngFile(p);
       }},
      {"tree.txt",
       [&](const String& p, bool big) {
         fill(big);
         tree->SaveToFile(p);
       }},
  };
  for (const TTornSaveCase& c : cases) ExpectSavesNeverTorn(c);
}
