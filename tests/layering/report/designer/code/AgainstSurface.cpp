// A unit of the code editor that includes the design surface, which stands beside it on one
// level apart: the check refuses it; its include of the designer's base passes. (Read by the
// check only; nothing compiles it.)
#include "report/designer/base/frxDesgn.h"
#include "report/designer/surface/frxDesgnCtrls.h"
