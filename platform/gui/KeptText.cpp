// Forgetting what text drawing and measuring keep; the kept state itself lives with the text
// functions (GdiText.cpp).
#include "gui/KeptText.h"
#include "gui/QtBridge_p.h"

void ForgetKeptText() { ForgetAllKeptText(); }
