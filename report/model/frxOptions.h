/*
 * Defines four persistent option classes built alike: private fields with initial values,
 * accessors over them, and a Published template that lists the properties by name. Wherever a
 * property declares a default, it equals the field's initial value, and the two have to be changed
 * together. Most setters just store the value; the exceptions are SetSilentMode, which translates
 * it, SetConnectionName, which may also call the report's handler, and the description and picture
 * setters, which assign into objects already owned. TfrxReportOptions is also the only one tied to
 * a report, through a plain pointer that may be null.
 */
#pragma once
// The four option objects of a report, stored with it as dotted .fr3 attributes
// (EngineOptions.DoublePass, PreviewOptions.Zoom, ...): how the engine runs, how the preview
// looks, how printing starts, and what describes the report, its password included.
#include "core/Classes.h"

#include <functional>
#include <memory>

// Forward declarations are enough for the pointers held here. Code that uses the object returned
// by Picture() must include the picture header itself.
class TPicture;
class TfrxReport;

KELM_ENUM(TfrxSilentMode, simMessageBoxes, simSilent, simReThrow)

// How the engine runs a report.
class TfrxEngineOptions : public TPersistent {
  KELM_CLASS(TfrxEngineOptions, TPersistent)
  template <class B> static void Published(B& b) {
    // Published is a template, so the list works with any builder type that offers Prop and the
    // calls chained on it.
    b.Prop("ConvertNulls", &TfrxEngineOptions::ConvertNulls, &TfrxEngineOptions::SetConvertNulls).Default(true);
    b.Prop("DoublePass", &TfrxEngineOptions::DoublePass, &TfrxEngineOptions::SetDoublePass).Default(false);
    b.Prop("MaxMemSize", &TfrxEngineOptions::MaxMemSize, &TfrxEngineOptions::SetMaxMemSize).Default(10);
    b.Prop("PrintIfEmpty", &TfrxEngineOptions::PrintIfEmpty, &TfrxEngineOptions::SetPrintIfEmpty).Default(true);
    // SilentMode and NewSilentMode are two properties over the single field FNewSilentMode, so
    // when both are set, the later one decides.
    b.Prop("SilentMode", &TfrxEngineOptions::SilentMode, &TfrxEngineOptions::SetSilentMode).Default(false);
    b.Prop("NewSilentMode", &TfrxEngineOptions::NewSilentMode, &TfrxEngineOptions::SetNewSilentMode)
        .Default(simMessageBoxes);
    b.Prop("TempDir", &TfrxEngineOptions::TempDir, &TfrxEngineOptions::SetTempDir);
    b.Prop("UseFileCache", &TfrxEngineOptions::UseFileCache, &TfrxEngineOptions::SetUseFileCache).Default(false);
  }
public:
  TfrxEngineOptions() = default;
  void Assign(TPersistent* Source) override;
  // Resets ConvertNulls and DoublePass only.
  void Clear();

  bool ConvertNulls() const { return FConvertNulls; }
  void SetConvertNulls(bool Value) { FConvertNulls = Value; }
  bool DoublePass() const { return FDoublePass; }
  void SetDoublePass(bool Value) { FDoublePass = Value; }
  int MaxMemSize() const { return FMaxMemSize; }
  void SetMaxMemSize(int Value) { FMaxMemSize = Value; }
  bool PrintIfEmpty() const { return FPrintIfEmpty; }
  void SetPrintIfEmpty(bool Value) { FPrintIfEmpty = Value; }
  // Another view of NewSilentMode: reads True for simSilent only.
  bool SilentMode() const { return FNewSilentMode == simSilent; }
  // Can't express simReThrow: with that mode set, SilentMode() reads false, and writing that false
  // back changes the mode to simMessageBoxes. Use SetNewSilentMode where all three modes matter.
  void SetSilentMode(bool Value) { FNewSilentMode = Value ? simSilent : simMessageBoxes; }
  TfrxSilentMode NewSilentMode() const { return FNewSilentMode; }
  void SetNewSilentMode(TfrxSilentMode Value) { FNewSilentMode = Value; }
  const String& TempDir() const { return FTempDir; }
  void SetTempDir(const String& Value) { FTempDir = Value; }
  bool UseFileCache() const { return FUseFileCache; }
  void SetUseFileCache(bool Value) { FUseFileCache = Value; }
  bool ReloadAfterRun() const { return FReloadAfterRun; }
  void SetReloadAfterRun(bool Value) { FReloadAfterRun = Value; }

private:
  bool FConvertNulls = true;
  bool FDoublePass = false;
  // Same number as the declared default of MaxMemSize above.
  int FMaxMemSize = 10;
  bool FPrintIfEmpty = true;
  TfrxSilentMode FNewSilentMode = simMessageBoxes;
  String FTempDir;
  bool FUseFileCache = false;
  // Has accessors but no entry in Published, unlike the other fields of this class.
  bool FReloadAfterRun = true;
};

// The order matters: AllButtons walks the values from pbPrint to pbExportQuick. A button inserted
// between them joins the initial set of every new object, while one added after pbExportQuick has
// to be switched on explicitly.
KELM_ENUM(TfrxPreviewButton, pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools,
          pbEdit, pbNavigator, pbExportQuick, pbNoClose)
KELM_SET(TfrxPreviewButtons, TfrxPreviewButton)
KELM_ENUM(TfrxZoomMode, zmDefault, zmWholePage, zmPageWidth, zmManyPages)

// How the preview window looks.
class TfrxPreviewOptions : public TPersistent {
  KELM_CLASS(TfrxPreviewOptions, TPersistent)
  template <class B> static void Published(B& b) {
    b.Prop("AllowEdit", &TfrxPreviewOptions::AllowEdit, &TfrxPreviewOptions::SetAllowEdit).Default(true);
    // No declared default: every definition states its buttons.
    b.Prop("Buttons", &TfrxPreviewOptions::Buttons, &TfrxPreviewOptions::SetButtons).NoDefault();
    b.Prop("DoubleBuffered", &TfrxPreviewOptions::DoubleBuffered, &TfrxPreviewOptions::SetDoubleBuffered)
        .Default(true);
    b.Prop("Maximized", &TfrxPreviewOptions::Maximized, &TfrxPreviewOptions::SetMaximized).Default(true);
    b.Prop("MDIChild", &TfrxPreviewOptions::MDIChild, &TfrxPreviewOptions::SetMDIChild).Default(false);
    b.Prop("Modal", &TfrxPreviewOptions::Modal, &TfrxPreviewOptions::SetModal).Default(true);
    b.Prop("OutlineExpand", &TfrxPreviewOptions::OutlineExpand, &TfrxPreviewOptions::SetOutlineExpand).Default(true);
    b.Prop("OutlineVisible", &TfrxPreviewOptions::OutlineVisible, &TfrxPreviewOptions::SetOutlineVisible)
        .Default(false);
    // The width 120 is written in three places: here, in the initialiser of FOutlineWidth and in
    // TfrxPreviewOptions::Clear. Change them together, or a cleared object will differ from a new
    // one.
    b.Prop("OutlineWidth", &TfrxPreviewOptions::OutlineWidth, &TfrxPreviewOptions::SetOutlineWidth).Default(120);
    b.Prop("ShowCaptions", &TfrxPreviewOptions::ShowCaptions, &TfrxPreviewOptions::SetShowCaptions).Default(false);
    b.Prop("Zoom", &TfrxPreviewOptions::Zoom, &TfrxPreviewOptions::SetZoom);
    b.Prop("ZoomMode", &TfrxPreviewOptions::ZoomMode, &TfrxPreviewOptions::SetZoomMode).Default(zmDefault);
  }
public:
  TfrxPreviewOptions() = default;
  // Copies all twelve fields, so the target ends up with the source's button set and zoom as well
  // as its window flags.
  void Assign(TPersistent* Source) override;
  // Resets the three outline settings only.
  void Clear();
  // Every button but pbNoClose.
  static TfrxPreviewButtons AllButtons();

  bool AllowEdit() const { return FAllowEdit; }
  void SetAllowEdit(bool Value) { FAllowEdit = Value; }
  // Returns the set by value. To switch one button, take the set, change it and pass it back to
  // SetButtons; changing the returned copy alone has no effect on the options.
  TfrxPreviewButtons Buttons() const { return FButtons; }
  void SetButtons(TfrxPreviewButtons Value) { FButtons = Value; }
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
  bool Maximized() const { return FMaximized; }
  void SetMaximized(bool Value) { FMaximized = Value; }
  bool MDIChild() const { return FMDIChild; }
  void SetMDIChild(bool Value) { FMDIChild = Value; }
  bool Modal() const { return FModal; }
  void SetModal(bool Value) { FModal = Value; }
  bool OutlineExpand() const { return FOutlineExpand; }
  void SetOutlineExpand(bool Value) { FOutlineExpand = Value; }
  bool OutlineVisible() const { return FOutlineVisible; }
  void SetOutlineVisible(bool Value) { FOutlineVisible = Value; }
  int OutlineWidth() const { return FOutlineWidth; }
  void SetOutlineWidth(int Value) { FOutlineWidth = Value; }
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool Value) { FShowCaptions = Value; }
  Extended Zoom() const { return FZoom; }
  void SetZoom(Extended Value) { FZoom = Value; }
  TfrxZoomMode ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TfrxZoomMode Value) { FZoomMode = Value; }

private:
  bool FAllowEdit = true;
  // AllButtons is static, so it can be called while the object is still being built. A new object
  // therefore starts with twelve buttons and without pbNoClose.
  TfrxPreviewButtons FButtons = AllButtons();
  bool FDoubleBuffered = true;
  bool FMaximized = true;
  bool FMDIChild = false;
  bool FModal = true;
  bool FOutlineExpand = true;
  bool FOutlineVisible = false;
  int FOutlineWidth = 120;
  bool FShowCaptions = false;
  // Zoom and ZoomMode are independent fields: setting either leaves the other as it was, so a
  // reader of the options has to look at both.
  Extended FZoom = 1;
  TfrxZoomMode FZoomMode = zmDefault;
};

KELM_ENUM(TfrxPrintPages, ppAll, ppOdd, ppEven)

// How printing starts.
class TfrxPrintOptions : public TPersistent {
  KELM_CLASS(TfrxPrintOptions, TPersistent)
  template <class B> static void Published(B& b) {
    b.Prop("Copies", &TfrxPrintOptions::Copies, &TfrxPrintOptions::SetCopies).Default(1);
    b.Prop("Collate", &TfrxPrintOptions::Collate, &TfrxPrintOptions::SetCollate).Default(true);
    b.Prop("PageNumbers", &TfrxPrintOptions::PageNumbers, &TfrxPrintOptions::SetPageNumbers);
    // No default is declared for Printer, although a new object starts with DefaultPrinterName,
    // not an empty text.
    b.Prop("Printer", &TfrxPrintOptions::Printer, &TfrxPrintOptions::SetPrinter);
    b.Prop("PrintPages", &TfrxPrintOptions::PrintPages, &TfrxPrintOptions::SetPrintPages).Default(ppAll);
    b.Prop("Reverse", &TfrxPrintOptions::Reverse, &TfrxPrintOptions::SetReverse).Default(false);
    b.Prop("ShowDialog", &TfrxPrintOptions::ShowDialog, &TfrxPrintOptions::SetShowDialog).Default(true);
  }
public:
  TfrxPrintOptions() = default;
  // Copies all seven fields. Clear depends on this, as it resets the object by assigning a new one
  // to it.
  void Assign(TPersistent* Source) override;
  // Back to the values of a new object.
  void Clear();
  // The name under which the printer list shows the system's default printer.
  static const char* const DefaultPrinterName;  // "预设"

  int Copies() const { return FCopies; }
  // Stored as given; no range is applied here, so zero or a negative count would reach whoever
  // reads Copies().
  void SetCopies(int Value) { FCopies = Value; }
  bool Collate() const { return FCollate; }
  void SetCollate(bool Value) { FCollate = Value; }
  const String& PageNumbers() const { return FPageNumbers; }
  // Kept as plain text. Nothing in this class parses it or checks it against the pages of a
  // report.
  void SetPageNumbers(const String& Value) { FPageNumbers = Value; }
  // May hold DefaultPrinterName instead of the name of an actual printer, so compare with that
  // constant before looking a printer up.
  const String& Printer() const { return FPrinter; }
  void SetPrinter(const String& Value) { FPrinter = Value; }
  TfrxPrintPages PrintPages() const { return FPrintPages; }
  void SetPrintPages(TfrxPrintPages Value) { FPrintPages = Value; }
  bool Reverse() const { return FReverse; }
  void SetReverse(bool Value) { FReverse = Value; }
  bool ShowDialog() const { return FShowDialog; }
  void SetShowDialog(bool Value) { FShowDialog = Value; }

private:
  int FCopies = 1;
  bool FCollate = true;
  String FPageNumbers;
  String FPrinter = DefaultPrinterName;
  TfrxPrintPages FPrintPages = ppAll;
  bool FReverse = false;
  bool FShowDialog = true;
};

// What describes a report: author, dates, version, password.
class TfrxReportOptions : public TPersistent {
  KELM_CLASS(TfrxReportOptions, TPersistent)
  template <class B> static void Published(B& b) {
    b.Prop("Author", &TfrxReportOptions::Author, &TfrxReportOptions::SetAuthor);
    b.Prop("Compressed", &TfrxReportOptions::Compressed, &TfrxReportOptions::SetCompressed).Default(false);
    // Writing this property runs SetConnectionName with its registry lookup and handler call, so
    // it does more than fill a field.
    b.Prop("ConnectionName", &TfrxReportOptions::ConnectionName, &TfrxReportOptions::SetConnectionName);
    b.Prop("CreateDate", &TfrxReportOptions::CreateDate, &TfrxReportOptions::SetCreateDate).Type("TDateTime");
    b.Prop("Description", &TfrxReportOptions::Description, &TfrxReportOptions::SetDescription);
    b.Prop("InitString", &TfrxReportOptions::InitString, &TfrxReportOptions::SetInitString);
    b.Prop("Name", &TfrxReportOptions::Name, &TfrxReportOptions::SetName);
    b.Prop("LastChange", &TfrxReportOptions::LastChange, &TfrxReportOptions::SetLastChange).Type("TDateTime");
    b.Prop("Password", &TfrxReportOptions::Password, &TfrxReportOptions::SetPassword);
    b.Prop("Picture", &TfrxReportOptions::Picture, &TfrxReportOptions::SetPicture);
    b.Prop("VersionBuild", &TfrxReportOptions::VersionBuild, &TfrxReportOptions::SetVersionBuild);
    b.Prop("VersionMajor", &TfrxReportOptions::VersionMajor, &TfrxReportOptions::SetVersionMajor);
    b.Prop("VersionMinor", &TfrxReportOptions::VersionMinor, &TfrxReportOptions::SetVersionMinor);
    b.Prop("VersionRelease", &TfrxReportOptions::VersionRelease, &TfrxReportOptions::SetVersionRelease);
  }
public:
  // AReport is kept but not owned. With nullptr the options work on their own, and setting a
  // connection name then only stores it.
  explicit TfrxReportOptions(TfrxReport* AReport = nullptr);
  ~TfrxReportOptions() override;
  // Leaves the report pointer and the remembered password of the target alone. After a copy,
  // CheckPassword compares the copied password with the one this object accepted earlier, so it
  // may ask again.
  void Assign(TPersistent* Source) override;
  // Back to the values of a new object (both dates now); forgets the accepted password.
  void Clear();

  const String& Author() const { return FAuthor; }
  void SetAuthor(const String& Value) { FAuthor = Value; }
  bool Compressed() const { return FCompressed; }
  void SetCompressed(bool Value) { FCompressed = Value; }
  const String& ConnectionName() const { return FConnectionName; }
  // Setting a name hands the connection string stored under it to the report's
  // OnConnectionStringEdit, when the report has that handler.
  void SetConnectionName(const String& Value);
  TDateTime CreateDate() const { return FCreateDate; }
  void SetCreateDate(TDateTime Value) { FCreateDate = Value; }
  // The list belongs to this object: callers may edit it in place but must not delete it, and the
  // pointer is good only as long as the options live.
  TStrings* Description() const { return FDescription.get(); }
  // Assigns into the list already owned and does not keep Value, so the caller remains responsible
  // for it.
  void SetDescription(TStrings* Value) { FDescription->Assign(Value); }
  const String& InitString() const { return FInitString; }
  void SetInitString(const String& Value) { FInitString = Value; }
  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  TDateTime LastChange() const { return FLastChange; }
  void SetLastChange(TDateTime Value) { FLastChange = Value; }
  const String& Password() const { return FPassword; }
  // Doesn't touch the remembered password. If "abc" was accepted and the password becomes "xyz",
  // the next CheckPassword asks; set back to "abc", it passes without asking.
  void SetPassword(const String& Value) { FPassword = Value; }
  // The four version parts are texts, not numbers. Convert them before comparing, since as text
  // "10" sorts before "9".
  const String& VersionBuild() const { return FVersionBuild; }
  void SetVersionBuild(const String& Value) { FVersionBuild = Value; }
  const String& VersionMajor() const { return FVersionMajor; }
  void SetVersionMajor(const String& Value) { FVersionMajor = Value; }
  const String& VersionMinor() const { return FVersionMinor; }
  void SetVersionMinor(const String& Value) { FVersionMinor = Value; }
  const String& VersionRelease() const { return FVersionRelease; }
  void SetVersionRelease(const String& Value) { FVersionRelease = Value; }
  // A picture that describes the report; setting copies.
  TPicture* Picture() const { return FPicture.get(); }
  // Not inline because TPicture is incomplete here and its Assign can't be called.
  void SetPicture(TPicture* Value);
  // True when there is no password or it was accepted before; otherwise the password prompt
  // asks for it (exact comparison) and an accepted one is remembered.
  bool CheckPassword();
  // The password last accepted; not stored.
  const String& PrevPassword() const { return FPrevPassword; }
  // Once this equals Password(), CheckPassword returns true without showing the prompt.
  void SetPrevPassword(const String& Value) { FPrevPassword = Value; }
  TfrxReport* Report() const { return FReport; }

private:
  // Not owned and possibly null. It must still point to a live report whenever SetConnectionName
  // gets a name that isn't empty, since that call reads the report's handler.
  TfrxReport* FReport;
  String FAuthor;
  bool FCompressed = false;
  String FConnectionName;
  // This zero and the one in FLastChange don't outlast construction: the constructor calls Clear,
  // which puts the current time in both.
  TDateTime FCreateDate = 0;
  // Created in the constructor and never replaced; Assign, Clear and the setter change only its
  // contents. Pointers from Description() therefore stay valid through all of them. FPicture
  // follows the same rule.
  std::unique_ptr<TStringList> FDescription;
  String FInitString;
  String FName;
  TDateTime FLastChange = 0;
  String FPassword;
  std::unique_ptr<TPicture> FPicture;
  String FVersionBuild, FVersionMajor, FVersionMinor, FVersionRelease;
  // Compared with FPassword on each check, so it vouches for one particular text and not for the
  // report in general. It isn't published, and Clear empties it.
  String FPrevPassword;
};

// The named connections: one string value per name under this key of the machine-wide root
// (HKEY_LOCAL_MACHINE), written by the designer's connections dialog.
extern const char* const frxConnectionsKey;

// The prompt that asks for a report's password; false when cancelled. The password dialog
// asks unless another prompt is set; nullptr cancels every prompt.
using TfrxPasswordPrompt = std::function<bool(String& Password)>;
// Replaces the prompt for every report in the process. The function puts the typed text in
// Password and returns true; it needn't judge the text, because CheckPassword does the comparison.
// Whatever the function captures must live as long as it is set.
void SetPasswordPrompt(TfrxPasswordPrompt Prompt);
