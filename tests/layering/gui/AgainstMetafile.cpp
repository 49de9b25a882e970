// A file of the GUI layer beside the metafile player's folder: the layer's own headers pass,
// the player's public header does not, for the player stands on the rest of the layer.
// (Read by the check only; nothing compiles it.)
#include "gui/Graphics.h"
#include "gui/metafile/ForeignMetafile.h"
