#pragma once
// Each case starts with no key or button held, as after a person has let go of the keyboard and
// the mouse. The tests' typed keys carry their modifiers on the key alone (Ctrl+End comes with no
// Ctrl of its own let go), so without this a Ctrl held in one case turned the next case's arrows
// into Ctrl+arrows, and the verdict of a case hung on the cases run before it in the process.
#include "gui/Messages.h"

#include <gtest/gtest.h>

class TKeysLetGo : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}) SetKeyDownState(key, false);
  }
};

// Installs the listener on the tests' runner (which owns it).
inline void LetGoOfKeysBeforeEachCase() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TKeysLetGo);
}
