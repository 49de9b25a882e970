// A file of the report's engine that includes the engine's private run state and the folders
// below the engine (the store it writes into, the model, the text layout): the check passes it.
// (Read by the check only; nothing compiles it.)
#include "report/engine/frxEngine_p.h"
#include "report/model/frxReport.h"
#include "report/store/frxPreviewPages.h"
#include "report/text/frxGraphicUtils.h"
