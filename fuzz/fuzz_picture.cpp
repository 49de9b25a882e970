// A picture as a report or a form reads one: the bytes told by their first bytes (bitmap,
// JPEG, metafile, icon), and the streamed form (the graphic's class name, then its data);
// whatever loads is drawn, at its size and stretched, on a bitmap as a page is.
#include "FuzzSupport.h"

#include "core/Streams.h"
#include "gui/Graphics.h"
#include "gui/Pictures.h"

namespace {

void DrawPicture(TPicture& Picture) {
  if (!Picture.Graphic() || Picture.Graphic()->Empty()) return;
  auto bmp = fuzz::PageBitmap(200, 200);
  bmp->Canvas()->Draw(3, 4, Picture.Graphic());
  bmp->Canvas()->StretchDraw({-50, 10, 150, 190}, Picture.Graphic());
}

}  // namespace

KELM_FUZZ_TARGET({
  try {
    TPicture picture;
    auto s = fuzz::StreamOf(Data, Size);
    picture.LoadFromStream(s.get());
    DrawPicture(picture);
  } catch (const Exception&) {
  }
  try {
    TPicture picture;
    auto s = fuzz::StreamOf(Data, Size);
    picture.ReadData(s.get());
    DrawPicture(picture);
  } catch (const Exception&) {
  }
  return 0;
})
