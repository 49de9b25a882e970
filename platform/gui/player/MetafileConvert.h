#pragma once
// The metafile player's own work, done in its process (kelm-metafile-player) and never in the
// program's: a WMF is converted to SVG by libwmf, an EMF by libemf2svg.
#include "gui/player/MetafileAnswer.h"

#include <string>
#include <string_view>

TMetafileSvg ConvertWmf(std::string_view Data);
TMetafileSvg ConvertEmf(std::string_view Data);

// The bytes of a WMF text record as SVG character data: decoded by the character set of the
// font that draws them (the program's code page, GBK, for the ANSI and default sets), with
// the characters XML reserves escaped and those it forbids dropped.
std::string WmfTextToSvg(std::string_view Bytes, int Charset);
