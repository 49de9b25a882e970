#pragma once
// The older engine's report as the fuzz targets run it: scripts without a way back (no loop,
// no backward goto) run, the others are compiled only, since a script may loop for ever by
// design; dialog pages are left out (they wait for a user); a run is stopped, as a user would
// stop it in its progress window, after a few pages or many bands.
#include "report_legacy/FR_Class.h"

namespace fuzz {

void PrepareLegacyEngine();
// Runs the report and draws its first prepared page as the preview does.
void RunAndDrawLegacy(TfrReport& Report);
// Draws prepared page Index as the preview does.
void DrawLegacyPage(TfrReport& Report, int Index);

}  // namespace fuzz
