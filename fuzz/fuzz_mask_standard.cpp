// A standard edit mask and a text: the first line is the mask, the rest the text laid into
// it both ways, as the masked editor and the platform's mask formatting do.
#include "FuzzSupport.h"

#include "editors/cxStandardMask.h"

#include "core/Exceptions.h"
#include "core/Mask.h"

KELM_FUZZ_TARGET({
  const String input = fuzz::TextOf(Data, Size);
  const std::size_t eol = input.find('\n');
  const String mask = input.substr(0, eol);
  const String text = eol == String::npos ? String() : input.substr(eol + 1);
  try {
    TcxStandardMask m;
    m.Compile(mask);
    m.EmptyDisplayText();
    m.EmptyValueText();
    for (bool literals : {false, true}) {
      String t = text;
      m.FitText(t, true, literals);
      String v = t;
      m.ValueText(v);
      m.IsComplete(t);
    }
    FormatMaskText(mask, text);
  } catch (const Exception&) {
  }
  return 0;
})
