#include "report/output/frxPreviewPageImages.h"

#include "gui/Graphics.h"
#include "gui/Window.h"
#include "gui/metafile/ForeignMetafile.h"
#include "print/Metafile.h"
#include "report/common/frxKind.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/store/frxPreviewPages.h"

#include <memory>

namespace {

// Whether drawing the page plays a metafile from outside, whose drawing may take long.
bool PlaysMetafiles(TfrxReportPage* Page) {
  auto plays = [](const TfrxPictureView* View) {
    auto* metafile = View ? dynamic_cast<const TForeignMetafile*>(View->Picture()->Graphic()) : nullptr;
    return metafile && !metafile->Empty();
  };
  if (plays(Page->BackPictureView())) return true;
  for (TfrxComponent* c : Page->AllObjects())
    if (plays(KindOf<TfrxPictureView>(c))) return true;
  return false;
}

}  // namespace

TfrxPageImages::TfrxPageImages(std::function<void(int Index)> Ready)
    : FImages({TPageImages::TFirstLook::WithoutDrawings, true}, std::move(Ready)) {}

TfrxPageImages::~TfrxPageImages() = default;

bool TfrxPageImages::Find(TfrxPreviewPages* Pages, int Index, Extended Zoom, TPoint Sheet, const TRect& Visible,
                          TRasterImage& Image, TRect& Area) {
  if (!Pages || Index < 0 || Index >= Pages->Count()) return false;
  const TPageState state{Pages, Pages->PageRevision(Index), Zoom, Pages->ShowsPageCount(Index) ? Pages->Count() : 0};
  // The page recorded whole at its zoom; the recording keeps each played metafile as one
  // record: it takes no longer than the page's other objects do.
  auto record = [&]() -> TPageRecording {
    auto recording = std::make_shared<TMetafile>();
    recording->SetWidth(Sheet.X);
    recording->SetHeight(Sheet.Y);
    {
      HDC screen = GetDC(0);
      TMetafileCanvas canvas(recording.get(), screen);
      Pages->DrawPage(Index, &canvas, Zoom, Zoom, 0, 0);
      ReleaseDC(0, screen);
    }
    return {std::move(recording), TRect{0, 0, Sheet.X, Sheet.Y}};
  };
  auto mayPlay = [&] {
    TfrxReportPage* page = Pages->GetPage(Index);
    return page && PlaysMetafiles(page);
  };
  // The sheet inside its frame line: what the page draws on.
  const TRect inside{1, 1, Sheet.X - 1, Sheet.Y - 1};
  return FImages.Find(Index, state, inside, Visible, record, mayPlay, Image, Area);
}
