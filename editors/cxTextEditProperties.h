/*
 * Keeps the settings of text editors together with flags that tell which optional ones were given
 * explicitly. The two parts work as a pair: a getter such as EditFormat looks at its flag first
 * and ignores the stored value while the flag is off. On the way out, FormatValue and
 * PrepareDisplayValue turn an edit value into text and ApplyEchoAndCase adjusts it; on the way in,
 * CheckDisplayValue examines what was typed. Kinds of editor vary the outcome by overriding the
 * virtual operations, many of which have simple defaults here. The default change hooks end in
 * SignalPropertiesChanged.
 */
#pragma once
// Settings of every text-based editor: character case, echo mode, IME settings, the lookup
// items used for completion, the maximum length, display and edit formats, a value range,
// and the rules that turn an edit value into the text shown and check what was typed.
// TcxTextEditPropertiesValues records which optional settings were given explicitly.
// Declares TcxTextEditPropertiesValues, TcxCustomTextEditProperties, TcxTextEditProperties.
#include "core/StringList.h"
#include "editors/cxEditProperties.h"
#include "editors/cxFormats.h"
#include "gui/Control.h"
#include "gui/Edit.h"

#include <memory>

// Only pointers to these two classes are used below, so forward declarations are enough and their
// headers need not be included.
class TcxCustomTextEditLookupData;
class TcxCustomTextEdit;

// The view data treats tesFixedList and tesNoEdit alike: outside in-place use their text gets an
// extra pixel of margin.
KELM_ENUM(TcxEditEchoMode, eemNormal, eemPassword)
KELM_ENUM(TcxTextEditingStyle, tesEdit, tesEditList, tesFixedList, tesNoEdit)

using TcxNewLookupDisplayTextEvent = TEvent<void(TObject* Sender, const String& AText)>;
using TcxTextEditLookupDataClass = TcxCustomTextEditLookupData* (*)(TcxCustomTextEdit* AEdit);

// Named ahead of its definition because the flag class below returns a pointer to its owner.
class TcxCustomTextEditProperties;

// Each flag says whether the owner's own value counts (true) or a default applies (false). The
// values themselves stay in the owner.
class TcxTextEditPropertiesValues : public TcxCustomEditPropertiesValues {
  KELM_CLASS(TcxTextEditPropertiesValues, TcxCustomEditPropertiesValues)
  template <class B> static void Published(B& b) {
    using V = TcxTextEditPropertiesValues;
    b.Prop("DisplayFormat", &V::DisplayFormat, &V::SetDisplayFormat).Stored(&V::DisplayFormatStored);
    b.Prop("EditFormat", &V::EditFormat, &V::SetEditFormat).Stored(&V::EditFormatStored);
    // This flag is not streamed under its own name. TcxTextEditProperties publishes the MaxLength
    // number with MaxLengthStored, which reads this flag to decide whether the number is written.
    b.Prop("MaxLength", &V::MaxLength, &V::SetMaxLength).Stored(false);
    b.Prop("MaxValue", &V::MaxValue, &V::SetMaxValue).Stored(&V::MaxValueStored);
    b.Prop("MinValue", &V::MinValue, &V::SetMinValue).Stored(&V::MinValueStored);
  }

public:
  explicit TcxTextEditPropertiesValues(TcxCustomEditProperties* AOwner);
  void Assign(TPersistent* Source) override;
  void ResetAssigned() override;

  // Answers whether a display format was given, not what it is; the format text is the owner's
  // FDisplayFormat.
  bool DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(bool Value);
  bool EditFormat() const { return FEditFormat; }
  void SetEditFormat(bool Value);
  bool MaxLength() const { return FMaxLength; }
  void SetMaxLength(bool Value);
  bool MaxValue() const { return FMaxValue; }
  void SetMaxValue(bool Value);
  bool MinValue() const { return FMinValue; }
  void SetMinValue(bool Value);
  // Marks a flag without a change signal (the owner's setters signal themselves).
  void Mark(bool& Flag, bool Value) { Flag = Value; }
  // These references expose the private flags so that a setter of the owner can pass one to Mark.
  // Writing through them sends no change signal, so the writer has to send it.
  bool& DisplayFormatFlag() { return FDisplayFormat; }
  bool& EditFormatFlag() { return FEditFormat; }
  bool& MaxLengthFlag() { return FMaxLength; }
  bool& MaxValueFlag() { return FMaxValue; }
  bool& MinValueFlag() { return FMinValue; }

  bool DisplayFormatStored() const;
  bool EditFormatStored() const;
  bool MaxValueStored() const;
  bool MinValueStored() const;

private:
  TcxCustomTextEditProperties* TextOwner() const;
  void SetFlag(bool& Flag, bool Value);
  // All five start false, so a new object reports no explicit setting. EditFormat, for instance,
  // then returns an empty text whatever FEditFormat holds.
  bool FDisplayFormat = false, FEditFormat = false, FMaxLength = false, FMaxValue = false, FMinValue = false;
};

// Base of the text editors' properties. Values sit in private fields, while behaviour that differs
// between kinds of editor goes through the virtual operations, so a derived kind can change its
// editing style or default length without touching the fields.
class TcxCustomTextEditProperties : public TcxCustomEditProperties, public IcxFormatChangeListener {
  KELM_CLASS(TcxCustomTextEditProperties, TcxCustomEditProperties)

public:
  explicit TcxCustomTextEditProperties(TPersistent* AOwner);
  ~TcxCustomTextEditProperties() override;
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

  // The cast is unchecked. A derived class that overrides GetAssignedValuesClass must therefore
  // name TcxTextEditPropertiesValues or a descendant of it, or this pointer would be used as the
  // wrong type.
  TcxTextEditPropertiesValues* AssignedValues() const {
    return static_cast<TcxTextEditPropertiesValues*>(TcxCustomEditProperties::AssignedValues());
  }

  // ---- settings
  TEditCharCase CharCase() const { return FCharCase; }
  // Goes through the virtual ChangeCharCase so that a derived kind can react to the new case or
  // refuse it.
  void SetCharCase(TEditCharCase Value) { ChangeCharCase(Value); }
  String DisplayFormat() const;
  void SetDisplayFormat(const String& Value);
  bool DisplayFormatStored() const { return AssignedValues()->DisplayFormat(); }
  TcxEditEchoMode EchoMode() const { return FEchoMode; }
  void SetEchoMode(TcxEditEchoMode Value);
  // A value left in FEditFormat stays hidden while the flag is off: with FEditFormat "0.00" and
  // the flag false, the result is an empty text.
  String EditFormat() const { return AssignedValues()->EditFormat() ? FEditFormat : String(); }
  void SetEditFormat(const String& Value);
  bool FixedListCompletion() const { return FFixedListCompletion; }
  void SetFixedListCompletion(bool Value);
  bool LocaleFormatsChanging() const { return FLocaleFormatsChanging; }
  // When true, the default GetEditingStyle returns tesNoEdit, and SupportsEscapeReset then answers
  // false as well.
  bool NoTextEditing() const { return FNoTextEditing; }
  void SetNoTextEditing(bool Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  TImeMode ImeMode() const { return FImeMode; }
  void SetImeMode(TImeMode Value);
  String ImeName() const { return FImeName; }
  void SetImeName(const String& Value);
  bool ImmediateUpdateText() const { return FImmediateUpdateText; }
  // Just stores the value, without a change signal.
  void SetImmediateUpdateText(bool Value) { FImmediateUpdateText = Value; }
  bool IncrementalSearch() const { return FIncrementalSearch; }
  void SetIncrementalSearch(bool Value);
  // The list belongs to this object and lives as long as it does; callers must not delete it.
  TStringList* LookupItems() const { return FLookupItems.get(); }
  // Copies the contents into the owned list, so the pointer LookupItems returned earlier stays
  // valid and the caller keeps its own list.
  void SetLookupItems(TStrings* Value) { FLookupItems->Assign(Value); }
  bool LookupItemsSorted() const { return FLookupItems->Sorted(); }
  void SetLookupItemsSorted(bool Value) { FLookupItems->SetSorted(Value); }
  int MaxLength() const;
  void SetMaxLength(int Value);
  // Depends on the flag, not on the number, so an explicitly given length is stored even if it
  // equals the default one.
  bool MaxLengthStored() const { return AssignedValues()->MaxLength(); }
  double MaxValue() const;
  void SetMaxValue(double Value);
  double MinValue() const;
  void SetMinValue(double Value);
  bool ExactItemSearch() const { return FExactItemSearch; }
  void SetExactItemSearch(bool Value);
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool Value);
  Char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(Char Value);
  bool EditWithDisplayFormat() const { return FEditWithDisplayFormat; }
  void SetEditWithDisplayFormat(bool Value);
  TcxNewLookupDisplayTextEvent OnNewLookupDisplayText;
  void SetOnNewLookupDisplayText(const TcxNewLookupDisplayTextEvent& Value) { OnNewLookupDisplayText = Value; }

  // The editing style as the editor sees it.
  TcxTextEditingStyle EditingStyle() { return GetEditingStyle(); }
  // The value shown for Value: PrepareDisplayValue when acceptable, else its plain text.
  void FormatValue(const Variant& Value, bool Editing, Variant& DisplayValue);
  // The properties' own text (no kind) stays beside the one of a kind.
  using TcxCustomEditProperties::GetInvalidInputText;
  String GetInvalidInputText(int Kind);

  // ---- overrides
  void AlignmentChanged(TObject* Sender) override;
  void SetAlignmentValue(TcxEditAlignment* Value) override;
  bool CanValidate() override { return true; }
  Byte GetFormatTraits() override { return 1; }
  TcxCustomEditPropertiesValuesClass GetAssignedValuesClass() override;
  TcxCustomEditViewDataClass GetViewDataClass() override;
  TcxCustomEditViewInfoClass GetViewInfoClass() override;
  TClass GetEditorClass() override;
  bool CanCompareEditValues() override { return true; }
  bool SeparatesChangeEvents() override { return true; }
  // Adds bits to those of the base class and removes none. 0x15E is 0x100 + 0x40 + 0x10 + 0x8 +
  // 0x4 + 0x2; the view data tests the 0x2 bit before it allows text to wrap over several rows.
  Word GetFeatureFlags() override { return TcxCustomEditProperties::GetFeatureFlags() | 0x15E; }
  bool EditValuesEqual(const Variant& V1, const Variant& V2) override;
  void FormatDisplayValue(const Variant& EditValue, WideString& DisplayText, bool Focused) override;
  bool IsValueAcceptable(const Variant& Value, bool Focused) override;
  // Follows the virtual style, so an override of GetEditingStyle that returns tesNoEdit turns this
  // off too.
  bool SupportsEscapeReset() override { return GetEditingStyle() != tesNoEdit; }
  void PrepareDisplayValue(const Variant& Value, Variant& DisplayValue, bool Focused) override;
  void CheckDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TcxCustomEdit* AEdit) override;
  Byte GetValueSourceKind(bool Focused) override { return 1; }

  // ---- IcxFormatChangeListener
  void FormatChanged() override;

  // ---- new virtual operations, in their order
  virtual void ValidateValueRange(Variant& DisplayValue, String& ErrorText, TcxCustomEdit* AEdit, bool& Error);
  // The default empty display value is an empty string, not a null Variant.
  virtual void GetEmptyDisplayValue(Variant& Value) { Value = String(); }
  virtual bool IsLookupItem(const String& Text);
  // Clears Format, so a kind that does not override this has no default format, and text left in
  // the caller's variable does not leak through.
  virtual void GetDefaultDisplayFormat(String& Format) { Format.clear(); }
  virtual int GetDefaultMaxLength();
  virtual int GetDropDownPageRowCount() { return 8; }
  // Only tesEdit and tesNoEdit can come from here; the two list styles need an override.
  virtual TcxTextEditingStyle GetEditingStyle() { return FNoTextEditing ? tesNoEdit : tesEdit; }
  virtual TcxTextEditLookupDataClass GetLookupDataClass();
  virtual bool ThousandSeparatorEnabled(bool ShowingEditValue) { return false; }
  virtual void GetEditFormatInfo(bool& UsesCurrency, bool& UsesOnGetText, String& Format, TcxCustomEdit* AEdit);
  virtual bool HasNumericValue() { return false; }
  virtual bool PopupShowsLookupList() { return false; }
  // When true, the view data keeps the text on one row whatever the feature flags and paint
  // options say.
  virtual bool ForcesSingleRow() { return false; }
  virtual bool ForwardsToPopupList(Word Key, TShiftState Shift) { return false; }
  virtual bool IsRangeBoundActive(bool Max);
  virtual bool IsRangeCheckActive();
  virtual void NotifyPropertiesChanged() { SignalPropertiesChanged(); }
  // Separate from NotifyPropertiesChanged so that a kind can treat a new length differently from
  // other changes; by default both send the same signal.
  virtual void MaxLengthChanged() { SignalPropertiesChanged(); }
  virtual void ChangeCharCase(TEditCharCase Value);
  // Compares the factory function with null without calling it, so an override of
  // GetLookupDataClass that returns null also switches lookup data off.
  virtual bool HasLookupData() { return GetLookupDataClass() != nullptr; }
  // Changes Text in place. The view data calls it as the last step before showing a text, also for
  // one formatted by a provider, so both paths get the same treatment.
  virtual void ApplyEchoAndCase(String& Text);
  virtual bool AcceptText(Variant& Value);

protected:
  // Texts of numbers: the edit text of a numeric value (Editing) or its display text.
  String FormatNumber(const Variant& Value, bool Editing);

private:
  void LookupItemsChanged(TObject* Sender);
  void ReadIsDisplayFormatAssigned(TReader* Reader);

  TEditCharCase FCharCase = ecNormal;
  String FDisplayFormat;
  TcxEditEchoMode FEchoMode = eemNormal;
  String FEditFormat;
  bool FFixedListCompletion = true;
  bool FLocaleFormatsChanging = false;
  bool FNoTextEditing = false;
  bool FHideSelection = true;
  TImeMode FImeMode = imDontCare;
  String FImeName;
  bool FImmediateUpdateText = false;
  bool FIncrementalSearch = true;
  // Created and destroyed with this object; the accessors above use it without a null check, so it
  // must exist from construction on.
  std::unique_ptr<TStringList> FLookupItems;
  int FMaxLength = 0;
  double FMaxValue = 0;
  double FMinValue = 0;
  bool FExactItemSearch = false;
  bool FOEMConvert = false;
  Char FPasswordChar = 0;
  bool FEditWithDisplayFormat = false;
};

// Adds no state or behaviour of its own: it inherits the constructors and publishes a choice of
// the settings above.
class TcxTextEditProperties : public TcxCustomTextEditProperties {
  KELM_CLASS(TcxTextEditProperties, TcxCustomTextEditProperties)
  template <class B> static void Published(B& b) {
    using P = TcxTextEditProperties;
    PublishedSettings(b);
    // Each Default must match the initial value of its field, because a property equal to its
    // default is not written. Were HideSelection given the default false here while its field
    // starts true, a stored false would be skipped and come back as true.
    b.Prop("CharCase", &P::CharCase, &P::SetCharCase).Default(ecNormal);
    b.Prop("EchoMode", &P::EchoMode, &P::SetEchoMode).Default(eemNormal);
    b.Prop("HideSelection", &P::HideSelection, &P::SetHideSelection).Default(true);
    b.Prop("ImeMode", &P::ImeMode, &P::SetImeMode).Default(imDontCare);
    b.Prop("ImeName", &P::ImeName, &P::SetImeName);
    b.Prop("IncrementalSearch", &P::IncrementalSearch, &P::SetIncrementalSearch).Default(true);
    b.Prop("LookupItems", &P::LookupItems, &P::SetLookupItems);
    b.Prop("LookupItemsSorted", &P::LookupItemsSorted, &P::SetLookupItemsSorted).Default(false);
    // Uses the assigned flag instead of a fixed default, since the default length comes from the
    // virtual GetDefaultMaxLength and can differ between kinds.
    b.Prop("MaxLength", &P::MaxLength, &P::SetMaxLength).Stored(&P::MaxLengthStored);
    b.Prop("OEMConvert", &P::OEMConvert, &P::SetOEMConvert).Default(false);
    // The small functions convert between Char, which the accessors use, and char16_t, the type
    // this property is published with.
    b.Prop(
         "PasswordChar", [](const P* p) { return static_cast<char16_t>(p->PasswordChar()); },
         [](P* p, char16_t c) { p->SetPasswordChar(c); })
        .Default(0);
    b.Prop("OnNewLookupDisplayText", &P::OnNewLookupDisplayText, &P::SetOnNewLookupDisplayText);
  }

public:
  using TcxCustomTextEditProperties::TcxCustomTextEditProperties;
};

// Registers the text editor's properties with the editor registry (once however often).
void RegisterTextEditProperties();
