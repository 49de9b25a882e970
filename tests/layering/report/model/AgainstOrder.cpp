// A file of the report's model that includes the engine: against the order of the report's
// folders, which the check refuses; its includes of the folders below the model pass.
// (Read by the check only; nothing compiles it.)
#include "report/common/frxUtils.h"
#include "report/engine/frxEngine.h"
#include "report/text/frxGraphicUtils.h"
