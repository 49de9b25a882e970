#pragma once
// The older records' dialogs as their tests reach them: opened through their openers and
// their controls found by name, as the main window reaches them (no dialog header needed).
#include "LegacyFixture.h"

#include "controls/ToolEditDate.h"
#include "gui/Forms.h"

class LegacyDialogTest : public LegacyTest {
protected:
  // The named control of F; a failed expectation when F has none.
  static TWinControl* C(TCustomForm* F, const char* Name) {
    auto* c = dynamic_cast<TWinControl*>(F->FindComponent(Name));
    EXPECT_NE(c, nullptr) << F->ClassName() << "." << Name;
    return c;
  }
  static TCustomDateEdit* D(TCustomForm* F, const char* Name) { return dynamic_cast<TCustomDateEdit*>(C(F, Name)); }
};
