// The data layer's error and the field-type groups (its texts are in the table of core/UserTexts.inc).
#include "data/DBTypes.h"

#include "core/StrUtils.h"

// Raises the data layer's errors, sorts field types into kinds of value and splits lists of field
// names. The formatted variant only builds its text and hands it to the plain one, so the
// component prefix is added in one place and after formatting, which keeps the component's name
// out of the format string.
void DatabaseError(const String& message, const TComponent* component) {
  if (component && !component->Name().empty()) throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

void DatabaseErrorFmt(std::string_view message, std::initializer_list<TVarRec> args, const TComponent* component) {
  DatabaseError(Format(message, args), component);
}

TFieldTypeGroup FieldTypeGroup(TFieldType Type) {
  using G = TFieldTypeGroup;
  switch (Type) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftFmtMemo: case ftGuid: case ftOraClob:
      return G::Text;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: return G::Integer;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return G::Float;
    case ftBoolean: return G::Boolean;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return G::DateTime;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob:
      return G::Binary;
    // Takes the types not listed above, such as ftUnknown, ftCursor and ftVariant, and a newly
    // added type until it gets a case.
    default: return G::Other;
  }
}

std::vector<String> SplitFieldNames(const String& names) { return SplitTrimmed(names, ';'); }
