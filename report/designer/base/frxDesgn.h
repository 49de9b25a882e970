/*
 * Stores the designer's settings in private fields, each reached through a published property with
 * a reader and a writer. The constructor and destructor keep a process-wide pointer to the
 * component in effect, and other code fetches the settings through Current(). The setters only
 * store, so whoever has copied a value earlier keeps the old one until it asks again.
 */
#pragma once
// The designer settings component: what a program places beside its reports to set up the
// report designer (defaults of a new report, the sample text format, blocked commands and the
// hooks that replace opening and saving). At most one is in effect in a process: the one
// created last.
#include "core/Component.h"
#include "core/Events.h"
#include "gui/Graphics.h"
#include "print/Printers.h"

#include <memory>

// Reports appear here only as pointers in event signatures, so the report model need not be
// included.
class TfrxReport;

KELM_ENUM(TfrxDesignerRestriction, drDontInsertObject, drDontDeletePage, drDontCreatePage, drDontChangePageOptions,
          drDontCreateReport, drDontLoadReport, drDontSaveReport, drDontPreviewReport, drDontEditVariables,
          drDontChangeReportOptions, drDontEditReportData)
KELM_SET(TfrxDesignerRestrictions, TfrxDesignerRestriction)

KELM_EVENT(TfrxLoadReportEvent, bool(TfrxReport* Report));
KELM_EVENT(TfrxSaveReportEvent, bool(TfrxReport* Report, bool SaveAs));

// The pointer behind Current() does not own the component. Destroying the component in effect
// leaves it at nullptr even if an older component still lives; the older one comes back only
// through MakeCurrent.
class TfrxDesigner : public TComponent {
  // Each Default given in Published has to equal the initialiser of its field below. By the usual
  // convention for published properties, a value equal to its default is left out when the
  // component is stored, so reading it back relies on the initialiser.
  KELM_CLASS(TfrxDesigner, TComponent)
  template <class B> static void Published(B& b) {
    b.Prop("CloseQuery", &TfrxDesigner::CloseQuery, &TfrxDesigner::SetCloseQuery).Default(true);
    // Declared without a Default, although the field starts as PascalScript; the font, the folders
    // and the events have none either.
    b.Prop("DefaultScriptLanguage", &TfrxDesigner::DefaultScriptLanguage, &TfrxDesigner::SetDefaultScriptLanguage);
    b.Prop("DefaultFont", &TfrxDesigner::DefaultFont, &TfrxDesigner::SetDefaultFont);
    b.Prop("DefaultLeftMargin", &TfrxDesigner::DefaultLeftMargin, &TfrxDesigner::SetDefaultLeftMargin).Default(10.0L);
    b.Prop("DefaultRightMargin", &TfrxDesigner::DefaultRightMargin, &TfrxDesigner::SetDefaultRightMargin)
        .Default(10.0L);
    b.Prop("DefaultTopMargin", &TfrxDesigner::DefaultTopMargin, &TfrxDesigner::SetDefaultTopMargin).Default(10.0L);
    b.Prop("DefaultBottomMargin", &TfrxDesigner::DefaultBottomMargin, &TfrxDesigner::SetDefaultBottomMargin)
        .Default(10.0L);
    b.Prop("DefaultPaperSize", &TfrxDesigner::DefaultPaperSize, &TfrxDesigner::SetDefaultPaperSize).Default(9);
    b.Prop("DefaultOrientation", &TfrxDesigner::DefaultOrientation, &TfrxDesigner::SetDefaultOrientation)
        .Default(poPortrait);
    b.Prop("OpenDir", &TfrxDesigner::OpenDir, &TfrxDesigner::SetOpenDir);
    b.Prop("SaveDir", &TfrxDesigner::SaveDir, &TfrxDesigner::SetSaveDir);
    b.Prop("Standalone", &TfrxDesigner::Standalone, &TfrxDesigner::SetStandalone).Default(false);
    // The default is the empty set: nothing is blocked until a program sets it.
    b.Prop("Restrictions", &TfrxDesigner::Restrictions, &TfrxDesigner::SetRestrictions)
        .Default(TfrxDesignerRestrictions());
    b.Prop("RTLLanguage", &TfrxDesigner::RTLLanguage, &TfrxDesigner::SetRTLLanguage).Default(false);
    b.Prop("OnLoadReport", &TfrxDesigner::OnLoadReport, &TfrxDesigner::SetOnLoadReport);
    b.Prop("OnSaveReport", &TfrxDesigner::OnSaveReport, &TfrxDesigner::SetOnSaveReport);
    b.Prop("OnShow", &TfrxDesigner::OnShow, &TfrxDesigner::SetOnShow);
    b.Prop("OnInsertObject", &TfrxDesigner::OnInsertObject, &TfrxDesigner::SetOnInsertObject);
    b.Prop("OnShowStartupScreen", &TfrxDesigner::OnShowStartupScreen, &TfrxDesigner::SetOnShowStartupScreen);
  }
public:
  // Creating a component has a global effect: it becomes the one in effect at once, whatever
  // AOwner is. Its font starts as Arial, size 10.
  explicit TfrxDesigner(TComponent* AOwner);
  ~TfrxDesigner() override;

  // The component in effect; nullptr when there is none.
  static TfrxDesigner* Current();
  // Puts a component back in effect (the designer of a preview page sets its own aside).
  static void MakeCurrent(TfrxDesigner* Value);

  // ---- published properties
  // False: closing the designer never asks to save.
  bool CloseQuery() const { return FCloseQuery; }
  void SetCloseQuery(bool Value) { FCloseQuery = Value; }
  const String& DefaultScriptLanguage() const { return FDefaultScriptLanguage; }
  // Stores any text unchecked. The script templates in frxCodeUtils.cpp are registered under
  // PascalScript, C++Script, BasicScript and JScript.
  void SetDefaultScriptLanguage(const String& Value) { FDefaultScriptLanguage = Value; }
  // The font of the sample text format; setting copies.
  TFont* DefaultFont() const { return FDefaultFont.get(); }
  // The caller keeps its own font, and a pointer obtained earlier from DefaultFont() stays valid
  // because the object itself is not replaced. A TSampleFormat copies the font when it resets, so
  // it sees a change only at its next Reset.
  void SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }
  // Margins of a new report's page, in millimetres.
  Extended DefaultLeftMargin() const { return FDefaultLeftMargin; }
  // No range check here or in the other margin setters: a negative value is stored as given.
  void SetDefaultLeftMargin(Extended Value) { FDefaultLeftMargin = Value; }
  Extended DefaultRightMargin() const { return FDefaultRightMargin; }
  void SetDefaultRightMargin(Extended Value) { FDefaultRightMargin = Value; }
  Extended DefaultTopMargin() const { return FDefaultTopMargin; }
  void SetDefaultTopMargin(Extended Value) { FDefaultTopMargin = Value; }
  Extended DefaultBottomMargin() const { return FDefaultBottomMargin; }
  void SetDefaultBottomMargin(Extended Value) { FDefaultBottomMargin = Value; }
  int DefaultPaperSize() const { return FDefaultPaperSize; }
  void SetDefaultPaperSize(int Value) { FDefaultPaperSize = Value; }
  TPrinterOrientation DefaultOrientation() const { return FDefaultOrientation; }
  void SetDefaultOrientation(TPrinterOrientation Value) { FDefaultOrientation = Value; }
  // Initial folders of the open and save dialogs.
  const String& OpenDir() const { return FOpenDir; }
  void SetOpenDir(const String& Value) { FOpenDir = Value; }
  const String& SaveDir() const { return FSaveDir; }
  void SetSaveDir(const String& Value) { FSaveDir = Value; }
  bool Standalone() const { return FStandalone; }
  void SetStandalone(bool Value) { FStandalone = Value; }
  TfrxDesignerRestrictions Restrictions() const { return FRestrictions; }
  // Replaces the whole set. To add one restriction, combine it with the value Restrictions()
  // returns; that value is a copy, so changing it alone has no effect here.
  void SetRestrictions(TfrxDesignerRestrictions Value) { FRestrictions = Value; }
  bool RTLLanguage() const { return FRTLLanguage; }
  // Like the default font, this reaches a sample format only when that is reset.
  void SetRTLLanguage(bool Value) { FRTLLanguage = Value; }
  const TfrxLoadReportEvent& OnLoadReport() const { return FOnLoadReport; }
  // One handler per event: setting another replaces the former.
  void SetOnLoadReport(const TfrxLoadReportEvent& Value) { FOnLoadReport = Value; }
  const TfrxSaveReportEvent& OnSaveReport() const { return FOnSaveReport; }
  void SetOnSaveReport(const TfrxSaveReportEvent& Value) { FOnSaveReport = Value; }
  const TNotifyEvent& OnShow() const { return FOnShow; }
  void SetOnShow(const TNotifyEvent& Value) { FOnShow = Value; }
  const TNotifyEvent& OnInsertObject() const { return FOnInsertObject; }
  void SetOnInsertObject(const TNotifyEvent& Value) { FOnInsertObject = Value; }
  const TNotifyEvent& OnShowStartupScreen() const { return FOnShowStartupScreen; }
  void SetOnShowStartupScreen(const TNotifyEvent& Value) { FOnShowStartupScreen = Value; }

private:
  bool FCloseQuery = true;
  String FDefaultScriptLanguage = "PascalScript";
  // Created in the constructor's initialiser list and not replaced afterwards, so DefaultFont()
  // gives an object for as long as the component lives.
  std::unique_ptr<TFont> FDefaultFont;
  // Change these together with the defaults in Published.
  Extended FDefaultLeftMargin = 10, FDefaultRightMargin = 10, FDefaultTopMargin = 10, FDefaultBottomMargin = 10;
  int FDefaultPaperSize = 9;
  TPrinterOrientation FDefaultOrientation = poPortrait;
  String FOpenDir, FSaveDir;
  bool FStandalone = false;
  TfrxDesignerRestrictions FRestrictions;
  bool FRTLLanguage = false;
  TfrxLoadReportEvent FOnLoadReport;
  TfrxSaveReportEvent FOnSaveReport;
  TNotifyEvent FOnShow, FOnInsertObject, FOnShowStartupScreen;
};
