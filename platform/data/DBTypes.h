#pragma once
// The vocabulary the data layer shares: its error, its texts, the enumerations of dataset
// states, data events and field types, and the event types of datasets and fields.
#include "core/Classes.h"
#include "core/Component.h"
#include "core/Currency.h"
#include "core/Events.h"
#include "core/Exceptions.h"
#include "core/SysUtils.h"
#include "core/TypInfo.h"
#include "core/UserTexts.h"
#include "core/Variant.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

class TDataSet;
class TDataSource;
class TDataLink;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;

using NativeInt = std::intptr_t;

// ---------------------------------------------------------------- errors

KELM_EXCEPTION(EDatabaseError, Exception);

// Raises EDatabaseError; a named component prefixes the message with "Name: ".
[[noreturn]] void DatabaseError(const String& Message, const TComponent* Component = nullptr);
[[noreturn]] void DatabaseErrorFmt(std::string_view Message, std::initializer_list<TVarRec> Args,
                                   const TComponent* Component = nullptr);

// ---------------------------------------------------------------- enumerations

KELM_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
          dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening)

KELM_ENUM(TDataEvent, deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
          deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
          deFocusControl, deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange)

// Ordinals are fixed: tables elsewhere are indexed by them.
KELM_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
          ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
          ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT,
          ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid,
          ftTimeStamp, ftFMTBcd)
using TBlobType = TFieldType;

// The kind of value a field type holds, for every caller that treats fields by kind (the rows'
// conversions, the grid's editors, filters and footers, the exports). Whole numbers take the
// auto-increment and the 64-bit integer too: both hold integers. Floats take the exact decimals
// (BCD) and currency: fractional numbers. A caller that must set a type apart says why there.
enum class TFieldTypeGroup { Other, Text, Integer, Float, Boolean, DateTime, Binary };
TFieldTypeGroup FieldTypeGroup(TFieldType Type);
inline bool IsTextFieldType(TFieldType T) { return FieldTypeGroup(T) == TFieldTypeGroup::Text; }
inline bool IsIntegerFieldType(TFieldType T) { return FieldTypeGroup(T) == TFieldTypeGroup::Integer; }
inline bool IsFloatFieldType(TFieldType T) { return FieldTypeGroup(T) == TFieldTypeGroup::Float; }
inline bool IsNumericFieldType(TFieldType T) { return IsIntegerFieldType(T) || IsFloatFieldType(T); }
inline bool IsDateTimeFieldType(TFieldType T) { return FieldTypeGroup(T) == TFieldTypeGroup::DateTime; }

KELM_ENUM(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)
KELM_ENUM(TLocateOption, loCaseInsensitive, loPartialKey)
KELM_SET(TLocateOptions, TLocateOption)
KELM_ENUM(TFilterOption, foCaseInsensitive, foNoPartialCompare)
KELM_SET(TFilterOptions, TFilterOption)
KELM_ENUM(TUpdateStatus, usUnmodified, usModified, usInserted, usDeleted)
KELM_ENUM(TDataAction, daFail, daAbort, daRetry)
KELM_ENUM(TBlobStreamMode, bmRead, bmWrite, bmReadWrite)
KELM_ENUM(TFieldAttribute, faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed)
KELM_SET(TFieldAttributes, TFieldAttribute)

// ---------------------------------------------------------------- events

KELM_EVENT(TDataSetNotifyEvent, void(TDataSet* DataSet));
KELM_EVENT(TDataSetErrorEvent, void(TDataSet* DataSet, EDatabaseError* E, TDataAction& Action));
KELM_EVENT(TFilterRecordEvent, void(TDataSet* DataSet, bool& Accept));
KELM_EVENT(TFieldNotifyEvent, void(TField* Sender));
KELM_EVENT(TFieldGetTextEvent, void(TField* Sender, String& Text, bool DisplayText));
KELM_EVENT(TFieldSetTextEvent, void(TField* Sender, const String& Text));
KELM_EVENT(TDataChangeEvent, void(TObject* Sender, TField* Field));

// Splits "A; B;C" into trimmed names; empty parts are dropped.
std::vector<String> SplitFieldNames(const String& FieldNames);
