// The dialogs module's registration: sets and enumerations, the dialog classes, the functions.
#include "script/host/fs_idialogsrtti.h"

#include "script/fs_isysrtti.h"

#include "script/fs_iclassvariable.h"
#include "gui/Dialogs.h"
#include "print/PrintDialogs.h"
#include "core/UserTexts.h"

namespace fs_idialogsrtti {

namespace {

// One script type to register. Members is handed over as one comma-separated string, and Set
// decides in the TFunctions constructor whether it becomes a set or a plain enumeration.
struct TTypeNames {
  const char* Name;
  bool Set;
  const char* Members;
};

// CallMessageDlg casts the script's values straight to TMsgDlgType and TMsgDlgButtons without a
// translation table, so the numbers a script gets for the mt and mb names have to agree with the
// C++ enumerations. Keep the order of the names when changing a list.
const TTypeNames kTypes[] = {
    {"TOpenOptions", true,
     "ofReadOnly, ofOverwritePrompt, ofHideReadOnly,ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,"
     "ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,ofShareAware, ofNoReadOnlyReturn, "
     "ofNoTestFileCreate, ofNoNetworkButton,ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, "
     "ofEnableIncludeNotify,ofEnableSizing"},
    {"TFileEditStyle", false, "fsEdit, fsComboBox"},
    {"TColorDialogOptions", true, "cdFullOpen, cdPreventFullOpen, cdShowHelp,cdSolidColor, cdAnyColor"},
    {"TFontDialogOptions", true,
     "fdAnsiOnly, fdTrueTypeOnly, fdEffects,fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,"
     "fdNoSimulations, fdNoSizeSel, fdNoStyleSel,  fdNoVectorFonts,fdShowHelp, fdWysiwyg, fdLimitSize, "
     "fdScalableOnly, fdApplyButton"},
    {"TFontDialogDevice", false, "fdScreen, fdPrinter, fdBoth"},
    {"TPrintRange", false, "prAllPages, prSelection, prPageNums"},
    {"TPrintDialogOptions", true, "poPrintToFile, poPageNums, poSelection,poWarning, poHelp, poDisablePrintToFile"},
    {"TMsgDlgType", false, "mtWarning, mtError, mtInformation, mtConfirmation, mtCustom"},
    {"TMsgDlgButtons", true,
     "mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp"},
};

String Str(TfsMethodHelper* C, int i) { return VarToStr(C->ParamValue(i)); }

// Registered once, on TCommonDialog, and meant for the descendants too. The dynamic_cast gives
// nullptr for a null Instance as well as for an object of another class, and both end in
// EInvalidCast instead of a call through a null pointer.
Variant Execute(TObject* Instance, TClass, const String&, TfsMethodHelper*) {
  auto* dialog = dynamic_cast<TCommonDialog*>(Instance);
  if (!dialog) throw EInvalidCast(SInvalidCast);
  return Variant(dialog->Execute());
}

Variant CallMessageDlg(TObject*, TClass, const String&, TfsMethodHelper* C) {
  // The set arrives as one integer holding a bit mask, read as 64 bits and turned back into a set
  // by FromBits.
  auto buttons = TMsgDlgButtons::FromBits(static_cast<std::uint64_t>(C->ParamValue(2).AsInt64()));
  auto type = static_cast<TMsgDlgType>(C->ParamValue(1).AsInteger());
  // The platform's box: its title and buttons in the user's language, a custom one titled
  // with the application's title.
  return Variant(MessageDlg(Str(C, 0), type, buttons, C->ParamValue(3).AsInteger()));
}

// The default text is only passed in; the answer goes back as the function's result, so no
// parameter is written.
Variant CallInputBox(TObject*, TClass, const String&, TfsMethodHelper* C) {
  return Variant(InputBox(Str(C, 0), Str(C, 1), Str(C, 2)));
}

Variant CallInputQuery(TObject*, TClass, const String&, TfsMethodHelper* C) {
  String value = Str(C, 2);
  bool ok = InputQuery(Str(C, 0), Str(C, 1), value);
  // InputQuery works on a local copy, and parameter 2 is written only after a positive answer. A
  // cancelled box therefore leaves the script's variable as it was.
  if (ok) C->SetParamValue(2, Variant(value));
  return Variant(ok);
}

}  // namespace

TFunctions::TFunctions(TfsScript* AScript) : TfsRTTIModule(AScript) {
  TfsScript* s = AScript;
  // The types go in before the functions, because the declaration of MessageDlg names two of them.
  for (const TTypeNames& t : kTypes) {
    if (t.Set) s->RegisterEnumSet(t.Name, t.Members);
    else s->RegisterEnum(t.Name, t.Members);
  }
  s->RegisterScriptClass(TCommonDialog::StaticClass(), "TComponent")
      ->RegisterMethod("function Execute: Boolean", Execute);
  // These classes add no members by hand. Each names TCommonDialog, registered just above, as its
  // ancestor; a script thus sees TSaveDialog beside TOpenDialog, not below it.
  s->RegisterScriptClass(TOpenDialog::StaticClass(), "TCommonDialog");
  s->RegisterScriptClass(TSaveDialog::StaticClass(), "TCommonDialog");
  s->RegisterScriptClass(TColorDialog::StaticClass(), "TCommonDialog");
  s->RegisterScriptClass(TFontDialog::StaticClass(), "TCommonDialog");
  s->RegisterScriptClass(TPrintDialog::StaticClass(), "TCommonDialog");
  s->RegisterScriptClass(TPrinterSetupDialog::StaticClass(), "TCommonDialog");
  // The callback reads its parameters by position, so reordering this declaration means changing
  // the indexes in CallMessageDlg.
  s->RegisterFunction("function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; "
                      "HelpCtx: Longint): Integer",
                      CallMessageDlg, "ctOther");
  s->RegisterFunction("function InputBox(ACaption, APrompt, ADefault: string): string", CallInputBox, "ctOther");
  s->RegisterFunction("function InputQuery(ACaption, APrompt: string; var Value: string): Boolean", CallInputQuery,
                      "ctOther");
}

namespace {

// Initialising this constant does the registration during static initialisation; its value carries
// no information. The lambda passed on makes one TFunctions for the script it is called with.
const bool kRegistered = [] {
  RegisterScriptModule("fs_idialogsrtti", fmrDialogs, [](TfsScript* s) { return new TFunctions(s); });
  // The system library's ShowMessage in the platform's message box.
  SetScriptMessageBox([](const String& Text) { ShowMessage(Text); });
  return true;
}();

}  // namespace

}  // namespace fs_idialogsrtti
