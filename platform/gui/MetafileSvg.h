#pragma once
// Private to platform/gui: the program's side of the metafile player's answer. The player's
// drawing is never handed to the toolkit as it came: the libraries that write it copy a
// metafile's text and face names into it, and the toolkit's SVG renderer reads any file an
// <image> names, blocking on a device or a pipe. So the drawing is read strictly and written
// again from the elements and attributes the two converters write (the SVG the player's WMF
// and EMF libraries produce); whatever else it holds is left out. A drawing that refers to
// anything outside its own bytes — an image or a fragment by file name or address, a style's
// url() that is not a fragment, an entity — is refused with the reason, and nothing it names is
// read. Only data: images (PNG, JPEG) and "#" fragments stay.
#include "core/System.h"
#include "gui/player/MetafileAnswer.h"

#include <string_view>

// Reads a player's answer (ParseMetafileAnswer) and rebuilds its drawing; false when the answer
// is not one. An answer whose drawing cannot be rebuilt is taken as the player's refusal:
// Played.Error says why ("its drawing refers to ...").
bool AcceptMetafileAnswer(std::string_view Answer, TMetafileSvg& Played);

// The drawing written again from what the players write; '' with Why set when it is refused.
String RebuildMetafileSvg(std::string_view Svg, String& Why);
