/*
 * Answers lookups by number that a program would otherwise put to the system: LoadStr scans a
 * fixed table, SystemParametersInfo fills the caller's record with copies of one font, and
 * LoadSystemBitmap resizes the caller's bitmap and draws into it. The three functions share no
 * state, and an unknown number gives an empty string, 0 or false.
 */
#include "gui/SysResources.h"
#include "gui/GdiDraw.h"
#include "core/UserTexts.h"

#include <utility>

String LoadStr(int Ident) {
  static const std::pair<int, const char*> kTable[] = {{61258, SPrevMonthHint},
                                                      {61259, SPrevYearHint},
                                                      {61260, SNextMonthHint},
                                                      {61261, SNextYearHint},
                                                      {61262, SSelectDateTitle}};
  for (const auto& [id, text] : kTable)
    if (id == Ident) return text;
  return String();
}

BOOL SystemParametersInfo(UINT Action, UINT Param, void* PvParam, UINT) {
  if (Action != SPI_GETNONCLIENTMETRICS || !PvParam) return 0;
  auto* m = static_cast<NONCLIENTMETRICS*>(PvParam);
  // Param and the record's own cbSize must both be 340; one right value does not make up for the
  // other.
  if (Param != 340 || m->cbSize != 340) return 0;
  LOGFONT font;
  font.lfHeight = -12;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = 134;  // GB2312
  font.lfFaceName = "宋体";
  // Each field gets its own copy, so the bold weight set next reaches the caption font alone.
  m->lfCaptionFont = m->lfSmCaptionFont = m->lfMenuFont = m->lfStatusFont = m->lfMessageFont = font;
  m->lfCaptionFont.lfWeight = FW_BOLD;
  return 1;
}

bool LoadSystemBitmap(int Id, TBitmap* Bitmap) {
  if (!Bitmap) return false;
  if (Id == OBM_CHECKBOXES) {
    Bitmap->SetSize(52, 39);
    static const UINT kKinds[3] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE};
    static const UINT kStates[4] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 4; ++col) {
        // Column 2 of row 1 gives {26, 13, 39, 26}: the pushed radio button.
        TRect r{col * 13, row * 13, col * 13 + 13, row * 13 + 13};
        DrawFrameControl(Bitmap->Canvas()->Handle(), r, DFC_BUTTON, kKinds[row] | kStates[col]);
      }
    return true;
  }
  if (Id != OBM_COMBO) return false;
  Bitmap->SetSize(13, 7);
  TCanvas* c = Bitmap->Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(0, 0, 13, 7));
  c->Pen()->SetColor(clBlack);
  // Each row starts one pixel further in and ends one earlier: x 3 to 10 at y 2, down to 6 to 7 at
  // y 5.
  for (int row = 0; row < 4; ++row) {
    c->MoveTo(3 + row, 2 + row);
    c->LineTo(10 - row, 2 + row);
  }
  return true;
}
