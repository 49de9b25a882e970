#pragma once
// The kinds of band a report page holds, in the order the engine and the designer number them
// (the band-kind index), as the bands' own documentation lists them: what the band-kind table
// must hold, kept apart from it so that a kind dropped from the table shows.
namespace band_kinds {

inline constexpr const char* kNames[] = {
    "TfrxReportTitle",  "TfrxReportSummary", "TfrxPageHeader",    "TfrxPageFooter", "TfrxHeader",
    "TfrxFooter",       "TfrxMasterData",    "TfrxDetailData",    "TfrxSubdetailData", "TfrxDataBand4",
    "TfrxDataBand5",    "TfrxDataBand6",     "TfrxGroupHeader",   "TfrxGroupFooter", "TfrxChild",
    "TfrxColumnHeader", "TfrxColumnFooter",  "TfrxOverlay",
};
inline constexpr int kCount = int(sizeof kNames / sizeof kNames[0]);

}  // namespace band_kinds
