// The report library's settings files as the designer opens them: the bytes read both as a
// variables file (.fd3) and as a styles file (.fs3), and what was read applied to a report's
// text object, as choosing a style does.
#include "FuzzSupport.h"

#include "core/Streams.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxVariables.h"

KELM_FUZZ_TARGET({
  try {
    TfrxVariables variables;
    auto s = fuzz::StreamOf(Data, Size);
    variables.ReadFromStream(s.get());
    for (int i = 0; i < variables.Count(); ++i) variables.ItemAt(i)->Value().AsString();
  } catch (const Exception&) {
  }
  try {
    TfrxReport r(nullptr);
    auto s = fuzz::StreamOf(Data, Size);
    r.Styles()->ReadFromStream(s.get());
    auto* text = new TfrxMemoView(&r);  // the report owns it
    for (int i = 0; i < r.Styles()->Count(); ++i) text->SetStyle(r.Styles()->ItemAt(i)->Name());
  } catch (const Exception&) {
  }
  return 0;
})
