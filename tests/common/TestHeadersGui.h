#pragma once
// TestHeaders.h and the platform's window headers most tests of windows read, precompiled once
// per test program of windows (kelm_test GUI, when KELM_PCH is on).
#include "TestHeaders.h"

#include "gui/Application.h"
#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/Controls.h"
#include "gui/Dialogs.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/Pictures.h"
#include "gui/StdCtrls.h"
