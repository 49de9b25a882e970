#include "app/ChartPreview.h"

#include "grid/PrViewEh.h"
#include "grid/PrViewFormEh.h"
#include "gui/Chart.h"

#include <algorithm>

namespace {
// The chart keeps this far from the paper's edges, as a list's printed page does.
constexpr double kMarginMM = 10;
}  // namespace

void PreviewChart(TCustomChart* Chart, const String& Title) {
  TPrinterPreview* preview = GetSharedPrinterPreview();
  int w = std::max(1, Chart->ClientWidth()), h = std::max(1, Chart->ClientHeight());
  preview->SetTitle(Title);
  preview->StartDocument();
  try {
    // The margins within the printable area: what the printer cannot print counts towards them.
    const int marginX = static_cast<int>(kMarginMM * preview->GetPixelsPerInchX() / 25.4);
    const int marginY = static_cast<int>(kMarginMM * preview->GetPixelsPerInchY() / 25.4);
    const int offsetX = preview->GetPhysicalOffsetX(), offsetY = preview->GetPhysicalOffsetY();
    const int left0 = std::max(0, marginX - offsetX), top0 = std::max(0, marginY - offsetY);
    const int right0 = std::max(0, marginX - (preview->GetFullPageWidth() - preview->GetPageWidth() - offsetX));
    const int bottom0 = std::max(0, marginY - (preview->GetFullPageHeight() - preview->GetPageHeight() - offsetY));
    int pageW = std::max(1, preview->GetPageWidth() - left0 - right0);
    int pageH = std::max(1, preview->GetPageHeight() - top0 - bottom0);
    double scale = std::min(double(pageW) / w, double(pageH) / h);
    int fitW = static_cast<int>(w * scale), fitH = static_cast<int>(h * scale);
    int left = left0 + (pageW - fitW) / 2;
    Chart->Draw(preview->GetCanvas(), Rect(left, top0, left + fitW, top0 + fitH));
  } catch (...) {
    // A failed drawing is abandoned before the document ends: more than a restore.
    preview->AbortDocument();
    preview->FinishDocument();
    throw;
  }
  preview->FinishDocument();
  // The chart on the screen lays itself out again for its own size.
  Chart->Invalidate();
}
