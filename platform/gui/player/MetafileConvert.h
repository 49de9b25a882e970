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

// The WMF's records with the text alignment, polygon fill mode and text and background colours
// in force set again after every SAVEDC (the library's SAVEDC forgets them); the header's
// size follows. Bytes that hold no header come back as they are.
std::string WithStateAfterSaveDc(std::string_view Data);
