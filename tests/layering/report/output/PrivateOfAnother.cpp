// A file of the report's output, which may use the engine, including the engine's private run
// state: private to the engine's folder, so the check refuses it.
// (Read by the check only; nothing compiles it.)
#include "report/engine/frxEngine.h"
#include "report/engine/frxEngine_p.h"
