// A dialog of the designer that includes the designer window: against the order of the
// designer's folders, which the check refuses; its includes of the surface, the base and the
// report library's folders pass. (Read by the check only; nothing compiles it.)
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/base/frxDialogFrame.h"
#include "report/model/frxReport.h"
