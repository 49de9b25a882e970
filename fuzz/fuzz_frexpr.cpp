// The older engine's expressions and scripts: the first line is an expression, turned into
// its postfix form and evaluated (every name and function answers its own text); the rest is
// a script, compiled and, when it has no way back, run.
#include "FuzzSupport.h"

#include "report_legacy/FR_Intrp.h"
#include "report_legacy/FR_Pars.h"

#include "core/StringList.h"

namespace {

class TEchoInterpretator : public TfrInterpretator {
public:
  void GetValue(const String& Name, Variant& Value) override { Value = Variant(Name); }
  void DoFunction(const String& Name, Variant p1, Variant, Variant, Variant& Val) override { Val = p1; }
};

bool HasWayBack(TStrings* Compiled) {
  for (int i = 0; i < Compiled->Count(); ++i) {
    const String& line = Compiled->Strings(i);
    if (line.size() >= 3 && (line[0] == frline::IfFalseJump || line[0] == frline::Jump) &&
        (static_cast<unsigned char>(line[1]) | static_cast<unsigned char>(line[2]) << 8) <= i)
      return true;
  }
  return false;
}

}  // namespace

KELM_FUZZ_TARGET({
  const String text = fuzz::TextOf(Data, Size);
  const std::size_t eol = text.find('\n');
  TEchoInterpretator in;
  try {
    in.Parser()->Evaluate(text.substr(0, eol));
  } catch (const Exception&) {
  }
  if (eol == String::npos) return 0;
  TStringList source, compiled, errors;
  source.SetText(text.substr(eol + 1));
  try {
    in.CompileScript(&source, &compiled, &errors);
    if (errors.Count() == 0 && !HasWayBack(&compiled)) in.RunScript(&compiled);
  } catch (const Exception&) {
  }
  return 0;
})
