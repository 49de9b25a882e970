#pragma once
// Private to the workbook reader and writer: the types of the workbook records they know.
#include "core/System.h"

namespace biff {

enum : Word {
  rFormula = 0x0006, rEof = 0x000A, rFilePass = 0x002F, rDateMode = 0x0022, rFont = 0x0031, rContinue = 0x003C,
  rWindow1 = 0x003D, rCodePage = 0x0042, rBoundSheet = 0x0085, rMulRk = 0x00BD, rXf = 0x00E0, rSst = 0x00FC,
  rLabelSst = 0x00FD, rRString = 0x00D6, rDimensions = 0x0200, rBlank = 0x0201, rNumber = 0x0203, rLabel = 0x0204,
  rBoolErr = 0x0205, rString = 0x0207, rArray = 0x0221, rTable = 0x0236, rWindow2 = 0x023E, rRk = 0x027E,
  rStyle = 0x0293, rFormat = 0x041E, rBof = 0x0809, rSharedFormula = 0x04BC,
};

}  // namespace biff
