// A file of the metafile player: the rest of the GUI layer and the player's own headers, its
// private ones among them, pass. (Read by the check only; nothing compiles it.)
#include "gui/Graphics.h"
#include "gui/QtBridge_p.h"
#include "gui/metafile/MetafilePlay_p.h"
