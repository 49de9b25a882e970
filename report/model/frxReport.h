#pragma once
// The report document, TfrxReport: the root of the object tree (its children are the pages)
// and the owner of every object in it, with what is not an object: the data-set list,
// variables, styles, the script and its text, the options, the engine and the prepared-page
// store. A data module's layout carries a report's pages as .fr3 text (StoredPages): the
// report reads that text into page objects once every class it names is registered, and
// writes its pages back as that text.
#include "report/model/frxComponent.h"
#include "report/model/frxNameIndex.h"
#include "report/model/frxOptions.h"
#include "report/serialize/frxXML.h"
#include "script/fs_irecycle.h"

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class TCustomIniFile;
class TTimer;
class TfrxCustomDesigner;
class TfrxCustomPreview;
class TfrxDataSet;
class TfrxDrawText;
class TfrxProgress;
class TfrxReportDataSets;
class TfrxStyles;
class TfrxVariables;
class TfrxSavedTree;
class TfrxXMLSerializer;

KELM_ENUM(TfrxProgressType, ptRunning, ptExporting, ptPrinting)

class TfrxView;
class TfrxReportPage;
KELM_EVENT(TfrxBeforePrintEvent, void(TfrxReportComponent* Sender));
KELM_EVENT(TfrxUserFunctionEvent, Variant(const String& MethodName, Variant& Params));
KELM_EVENT(TfrxProgressEvent, void(TfrxReport* Sender, TfrxProgressType ProgressType, int Progress));
KELM_EVENT(TfrxManualBuildEvent, void(TfrxPage* Page));
KELM_EVENT(TfrxClickObjectEvent, void(TfrxView* Sender, int Button, int Shift, bool& Modified));
KELM_EVENT(TfrxMouseOverObjectEvent, void(TfrxView* Sender));
KELM_EVENT(TfrxPrintPageEvent, void(TfrxReportPage* Page, int CopyNo));
KELM_EVENT(TfrxBeforeConnectEvent, void(TComponent* Sender, bool& Connected));
// A connection string in, the edited connection string out.
KELM_EVENT(TfrxConnectionStringEditEvent, String(const String& ConnectionString));


class TfsScript;
class TfsCustomVariable;
class TfrxExpressionCache;
class TfrxBoundExpression;
class TfrxCustomEngine;
class TfrxCustomPreviewPages;

// The report document: the root of the object tree (its children are the pages) and owner of
// every object in it, with what is not an object: data sets, variables, styles, script text
// and options.
class TfrxReport : public TfrxComponent {
  KELM_CLASS(TfrxReport, TfrxComponent)
  template <class B> static void Published(B& b) {
    b.Prop("Version", &TfrxReport::Version, &TfrxReport::SetVersion);
    b.Prop("DataSet", &TfrxReport::DataSet, &TfrxReport::SetDataSet);
    b.Prop("DataSetName", &TfrxReport::DataSetName, &TfrxReport::SetDataSetName);
    b.Prop("DotMatrixReport", &TfrxReport::DotMatrixReport, &TfrxReport::SetDotMatrixReport).NoDefault();
    b.Prop("EngineOptions", &TfrxReport::EngineOptions, &TfrxReport::SetEngineOptions);
    b.Prop("IniFile", &TfrxReport::IniFile, &TfrxReport::SetIniFile);
    b.Prop("OldStyleProgress", &TfrxReport::OldStyleProgress, &TfrxReport::SetOldStyleProgress).Default(false);
    b.Prop("PreviewOptions", &TfrxReport::PreviewOptions, &TfrxReport::SetPreviewOptions);
    b.Prop("PrintOptions", &TfrxReport::PrintOptions, &TfrxReport::SetPrintOptions);
    b.Prop("ReportOptions", &TfrxReport::ReportOptions, &TfrxReport::SetReportOptions);
    b.Prop("ScriptLanguage", &TfrxReport::ScriptLanguage, &TfrxReport::SetScriptLanguage);
    b.Prop("ScriptText", &TfrxReport::ScriptText, &TfrxReport::SetScriptText);
    b.Prop("ShowProgress", &TfrxReport::ShowProgress, &TfrxReport::SetShowProgress).Default(true);
    b.Prop("StoreInDFM", &TfrxReport::StoreInDFM, &TfrxReport::SetStoreInDFM).Default(true);
    b.Prop("OnRunDialogs", &TfrxReport::OnRunDialogs, &TfrxReport::SetOnRunDialogs).Type("TfrxRunDialogsEvent");
    b.Prop("OnStartReport", &TfrxReport::OnStartReport, &TfrxReport::SetOnStartReport).Type("TfrxNotifyEvent");
    b.Prop("OnStopReport", &TfrxReport::OnStopReport, &TfrxReport::SetOnStopReport).Type("TfrxNotifyEvent");
  }
public:
  explicit TfrxReport(TComponent* AOwner);
  ~TfrxReport() override;

  // The version the definitions written by this library carry.
  static const char* const LibraryVersion;  // "3.23.7"
  // Where report settings are kept unless IniFile says otherwise.
  static const char* const DefaultIniFile;  // "\Software\Zude Vizerav"

  // ---- published properties
  // Always LibraryVersion: the setter ignores what a definition says.
  String Version() const { return FVersion; }
  void SetVersion(const String&) { FVersion = LibraryVersion; }
  TfrxDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TfrxDataSet* Value);
  String DataSetName() const;
  void SetDataSetName(const String& Value);
  bool DotMatrixReport() const { return FDotMatrixReport; }
  void SetDotMatrixReport(bool Value) { FDotMatrixReport = Value; }
  TfrxEngineOptions* EngineOptions() const { return FEngineOptions.get(); }
  void SetEngineOptions(TfrxEngineOptions* Value) { FEngineOptions->Assign(Value); }
  const String& IniFile() const { return FIniFile; }
  void SetIniFile(const String& Value) { FIniFile = Value; }
  bool OldStyleProgress() const { return FOldStyleProgress; }
  void SetOldStyleProgress(bool Value) { FOldStyleProgress = Value; }
  TfrxPreviewOptions* PreviewOptions() const { return FPreviewOptions.get(); }
  void SetPreviewOptions(TfrxPreviewOptions* Value) { FPreviewOptions->Assign(Value); }
  TfrxPrintOptions* PrintOptions() const { return FPrintOptions.get(); }
  void SetPrintOptions(TfrxPrintOptions* Value) { FPrintOptions->Assign(Value); }
  TfrxReportOptions* ReportOptions() const { return FReportOptions.get(); }
  void SetReportOptions(TfrxReportOptions* Value) { FReportOptions->Assign(Value); }
  const String& ScriptLanguage() const { return FScriptLanguage; }
  void SetScriptLanguage(const String& Value) { FScriptLanguage = Value; }
  TStrings* ScriptText() const { return FScriptText.get(); }
  void SetScriptText(TStrings* Value) { FScriptText->Assign(Value); }
  bool ShowProgress() const { return FShowProgress; }
  void SetShowProgress(bool Value) { FShowProgress = Value; }
  bool StoreInDFM() const { return FStoreInDFM; }
  void SetStoreInDFM(bool Value) { FStoreInDFM = Value; }
  // Names of script procedures run at these moments.
  const String& OnRunDialogs() const { return FOnRunDialogs; }
  void SetOnRunDialogs(const String& Value) { FOnRunDialogs = Value; }
  const String& OnStartReport() const { return FOnStartReport; }
  void SetOnStartReport(const String& Value) { FOnStartReport = Value; }
  const String& OnStopReport() const { return FOnStopReport; }
  void SetOnStopReport(const String& Value) { FOnStopReport = Value; }

  // ---- the program's hooks; never stored
  TfrxCustomPreview* Preview() const { return FPreview; }
  void SetPreview(TfrxCustomPreview* Value);
  TfrxBeforePrintEvent OnAfterPrint, OnBeforePrint;
  TfrxBeforeConnectEvent OnBeforeConnect;
  TfrxConnectionStringEditEvent OnConnectionStringEdit;
  TNotifyEvent OnBeginDoc, OnEndDoc, OnPreview, OnPrintReport, OnAfterPrintReport;
  TfrxClickObjectEvent OnClickObject;
  TfrxGetValueEvent OnGetValue;
  TfrxManualBuildEvent OnManualBuild;
  TfrxMouseOverObjectEvent OnMouseOverObject;
  TfrxPrintPageEvent OnPrintPage;
  TfrxProgressEvent OnProgressStart, OnProgress, OnProgressStop;
  TfrxUserFunctionEvent OnUserFunction;

  // ---- further state
  // The data sets the report uses, stored as "Datasets".
  TfrxReportDataSets* DataSets() const { return FDataSets.get(); }
  // The data sets the designer offers for this report; every data set when empty. Not stored.
  TfrxReportDataSets* OfferedDataSets() const { return FOfferedDataSets.get(); }
  // Stored as "Variables" and "Style".
  TfrxVariables* Variables() const { return FVariables.get(); }
  TfrxStyles* Styles() const { return FStyles.get(); }
  // The text layout engine of the report's text objects, made on first use.
  TfrxDrawText& DrawTextEngine();
  // "Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#".
  TStrings* SystemVariables() const { return FSystemVariables.get(); }
  // A layout's pages as .fr3 text, kept whole while a class it names is not registered.
  TStrings* StoredPages() const { return FStoredPages.get(); }
  // The errors of the last load or run (sorted, each once).
  TStrings* Errors() const { return FErrors.get(); }
  // A picture that cannot be played, or was drawn only in part: its line ("Name: why") joins
  // Errors, and a run whose only errors are such lines is still done (its pages show each such
  // picture crossed, or as far as it was drawn).
  void AddPlayError(const String& Name, const String& Why);
  // Errors when they name pictures only (no failure, so no exception either): shown in a box in
  // the message-box mode, else left in Errors.
  void ShowPlayErrors();
  // The file of the last successful LoadFromFile; '' before and after a failed one.
  const String& FileName() const { return FFileName; }
  // The designer names the file it is about to write.
  void SetFileName(const String& Value) { FFileName = Value; }
  // The object the engine works on; it prefixes expression errors.
  const String& CurrentObjectName() const { return FCurrentObjectName; }
  void SetCurrentObjectName(const String& Value) { FCurrentObjectName = Value; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool Terminated() const { return FTerminated; }
  // True also stops the script that is running.
  void SetTerminated(bool Value);
  // The user's cancel of a run (the progress window's cancel button, the preview's cancel and
  // Esc): terminates it, and a script of the run that is running stops however it loops. The
  // run keeps the pages it prepared, and Prepare answers False with Errors saying the run was
  // cancelled (shown as information, not as an error).
  void CancelRun();
  // Whether the user cancelled the last run.
  bool Cancelled() const { return FCancelled; }
  // The engine's turn between bands: the windows take their input at the screen's pace, and a
  // run that goes on is offered the progress window's cancel when nothing else offers one.
  void RunTurn();
  bool Reloading() const { return FReloading; }
  void SetReloading(bool Value) { FReloading = Value; }
  // The encoding of the definition read last (LoadFromStream, LoadFromFile), which
  // SaveToStream writes, so that a file read and saved keeps its encoding and its bytes; UTF-8
  // for a report never read (and after Clear).
  const TfrxXMLEncoding& FileEncoding() const { return FFileEncoding; }
  void SetFileEncoding(const TfrxXMLEncoding& Value) { FFileEncoding = Value; }
  // The serializer of the load in progress; nullptr otherwise.
  TfrxXMLSerializer* CurrentSerializer() const { return FCurrentSerializer; }
  void SetCurrentSerializer(TfrxXMLSerializer* Value) { FCurrentSerializer = Value; }
  // The designer window open on the report; nullptr otherwise.
  TfrxCustomDesigner* Designer() const { return FDesigner; }
  void SetDesigner(TfrxCustomDesigner* Value) { FDesigner = Value; }

  // ---- content
  // Pages, data sets, variables and styles go; options reset as each option object's Clear
  // says; script back to the empty PascalScript program.
  void Clear() override;
  // Reads a definition from the stream's position. Only the content, ConvertNulls,
  // DoublePass and the outline options come from the file. Load errors are reported once,
  // by EngineOptions.NewSilentMode; a refused password leaves the report empty. A malformed
  // definition raises EfrxFormatError naming the file, and leaves the report cleared.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream, bool SaveChildren = true, bool SaveDefaultValues = false) override;
  // The same with an element tree: a run keeps the definition so for the time it runs, its
  // pictures shared rather than written out as text.
  void LoadFromItem(TfrxXMLItem* Item) override;
  void SaveToItem(TfrxXMLItem* Item, bool SaveChildren = true, bool SaveDefaultValues = false) override;
  // The definition as SaveToItem (with children, without default values) writes it, kept flat
  // for a run: put back afterwards, or read anew from Saved.ToItem.
  void SaveForRun(TfrxSavedTree& Saved);
  // Puts the definition back as SaveForRun saved it, where a run changed only its objects'
  // attributes: those objects read theirs again in place. False when that does not bring it
  // back: it must then be read anew.
  bool PutBack(const TfrxSavedTree& Saved);
  // Clears the report, then reads the file when it exists (or when ExceptionIfNotFound, which
  // makes a missing file raise EFOpenError). Returns whether the file existed.
  bool LoadFromFile(const String& AFileName, bool ExceptionIfNotFound = false);
  // With children, without default values.
  void SaveToFile(const String& AFileName);
  TfrxPage* PageAt(int Index) const;
  int CountPages() const { return ObjectCount(); }
  // nullptr empties Styles; otherwise Styles becomes a copy and applies to the objects.
  void AssignStyles(TfrxStyles* AStyles);

  // ---- running: in output/ (frxReportRun.cpp), as are CancelRun, RunTurn and the run's watch
  // Turns the definition and its data into prepared pages; false, with every error reported
  // once by the engine options' silent mode, when it did not succeed.
  bool Prepare(bool ClearLastReport = true);
  // Opens the preview window at once and prepares inside its message loop, 50 ms later (or,
  // with OldStyleProgress, prepares first with a progress window and shows nothing when that
  // fails). Nothing while the report is preparing or printing.
  void ShowReport(bool ClearLastReport = true);
  // Shows the prepared pages: in Preview when one is linked, else in a preview window,
  // modal and freed after it or freeing itself when closed.
  void ShowPrepared();
  // The one-shot timer's handler: the run ShowReport started.
  void TimerPrepare(TObject* Sender);
  // Opens the designer on the report and returns when it closes; nothing without a
  // registered designer or while one is open.
  void RunDesigner();
  // The designer opened from a preview; whether it changed the report.
  bool RunDesignerModified();
  // A status text: the progress window (old-style runs) and the preview window's status bar.
  void ShowProgressMessage(const String& Value);
  // The preview window ShowPrepared opened; nullptr otherwise.
  TForm* PreviewForm() const { return FPreviewForm; }
  // The one-shot timer of ShowReport; nullptr before the first ShowReport.
  TTimer* Timer() const { return FTimer.get(); }
  // The progress window of old-style runs, and of prints and exports once they have gone on a
  // while, while it is open.
  TfrxProgress* ProgressWindow() const { return FProgress; }
  // Preparing or printing: a second run or print from inside that loop is refused.
  bool Busy() const { return FBusy; }
  bool& BusyFlag() { return FBusy; }
  // Progress of a run, a print or an export: the program's events and the linked preview.
  virtual void ProgressBegin(TfrxProgressType ProgressType);
  virtual void ProgressStep(TfrxProgressType ProgressType, int Progress);
  virtual void ProgressEnd(TfrxProgressType ProgressType);

  // ---- the script: in binding/ (frxReportScript.cpp), as are SetTerminated and bound expressions
  // The report's script: the registration modules installed, HighByteIdentChars set.
  TfsScript* Script() const { return FScript.get(); }
  TfrxExpressionCache* ExpressionCache() const { return FExpressionCache.get(); }
  // The engine and the prepared-page store the report drives; each is told of the other.
  // nullptr until one is given.
  TfrxCustomEngine* Engine() const { return FEngine.get(); }
  void SetEngine(std::unique_ptr<TfrxCustomEngine> Value);
  TfrxCustomPreviewPages* PreviewPages() const { return FPreviewPages.get(); }
  void SetPreviewPages(std::unique_ptr<TfrxCustomPreviewPages> Value);
  // The script variable "Value" of the last compile; nullptr before.
  TfsCustomVariable* ValueVariable() const { return FValueVariable; }
  // Registers the objects and the report's own names into Script and compiles ScriptText;
  // a failure leaves its "clScrError" line in Errors and answers false.
  bool CompileReportScript();
  // The value of an expression: a name the report knows, else the compiled expression, with
  // AScript (the report's script when nullptr) as its scope. A failure is added to Errors,
  // prefixed with CurrentObjectName, and raised.
  Variant Calc(const String& Expression, TfsScript* AScript = nullptr);
  // Fields, system variables, OnGetValue, report variables and script variables by name.
  bool LookupValue(const String& Name, Variant& Value);
  // ---- expressions bound once (frxExpressionCache.h)
  // The binding of an expression text: made at its first use after each compile of the
  // script, then only evaluated.
  // CompileNow compiles a text that is no name of the report's ahead of its first use.
  TfrxBoundExpression& BindExpression(const String& Expression, bool CompileNow = false);
  // Calc and LookupValue of a binding: the values of its text, without reading the text.
  Variant Calc(TfrxBoundExpression& Expression, TfsScript* AScript = nullptr);
  bool LookupValue(TfrxBoundExpression& Expression, Variant& Value);
  // Runs the script procedure ProcName with the object as its argument; nothing for an empty
  // name or, unless forced, while the engine is not running.
  void RunScriptEvent(TObject* Object, const String& ProcName, bool Force = false);
  // The same with an argument array whose changed var arguments come back in Params.
  void RunScriptEventWithParams(const String& ProcName, Variant& Params, bool Force = false);
  // The program's OnBeforePrint (OnAfterPrint), then the object's script event of the name.
  void FireBeforePrint(TfrxReportComponent* Object);
  void FireAfterPrint(TfrxReportComponent* Object);
  // The view's OnPreviewClick (always), then OnClickObject; both may set Modified.
  void FirePreviewClick(TfrxView* View, int Button, int Shift, bool& Modified);
  // The script variable "Value".
  void SetCurrentValue(const Variant& Value);

  // ---- data sets
  // The data set of the first list entry whose user name matches (ASCII case ignored).
  TfrxDataSet* GetDataset(const String& Alias) const;
  // The user name for a data set of the list, "clDSNotIncl" otherwise, '' for none.
  String AliasOfDataSet(TfrxDataSet* ADataSet) const;
  // `Alias."Field"` into the data set and the field; nullptr and '' without `."`.
  void SplitDataSetField(const String& Text, TfrxDataSet*& ADataSet, String& Field) const;
  // (user name, data set) for each list entry with a data set.
  void ListDataSets(TStrings* List, bool SkipUserDataSets = false) const;
  // A new settings store for IniFile: the registry for "\Software\...", else an INI file.
  std::unique_ptr<TCustomIniFile> OpenSettingsStore() const;
  // Selects PrintOptions.Printer in the printer list when the list knows it.
  void ApplyPrinterOption();

  // ---- objects by name
  TfrxComponent* FindObject(const String& AName) const override;

  void DefineProperties(TFiler* Filer) override;
  void Loaded() override;
  String DisplayTypeName() const override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) override;

private:
  friend class TfrxComponent;
  // The report keeps its objects by name, so that name checks and references read from a
  // definition cost the same for the last of 20,000 objects as for the first.
  void IndexAdd(TfrxComponent* Object);
  void IndexRemove(TfrxComponent* Object);
  void IndexSubtree(TfrxComponent* Object, bool Add);
  void DropTree();
  // LoadFromStream's and LoadFromItem's work: the definition from the stream or the element.
  void LoadDefinition(TStream* Stream, TfrxXMLItem* Item);
  // SaveToStream's and SaveToItem's work around Write, which writes the tree.
  template <class F> void SaveDefinition(F&& Write);
  void ReadStoredPages();
  void WriteStoredPages(TStrings* Lines);
  bool StoredPagesReadable() const;
  bool IsSerializing() const;

  String FVersion = LibraryVersion;
  TfrxDataSet* FDataSet = nullptr;
  String FDataSetName;
  bool FDotMatrixReport = false;
  std::unique_ptr<TfrxEngineOptions> FEngineOptions;
  String FIniFile = DefaultIniFile;
  bool FOldStyleProgress = false;
  std::unique_ptr<TfrxPreviewOptions> FPreviewOptions;
  std::unique_ptr<TfrxPrintOptions> FPrintOptions;
  std::unique_ptr<TfrxReportOptions> FReportOptions;
  String FScriptLanguage;
  std::unique_ptr<TStringList> FScriptText;
  bool FShowProgress = true;
  bool FStoreInDFM = true;
  String FOnRunDialogs, FOnStartReport, FOnStopReport;
  TfrxCustomPreview* FPreview = nullptr;
  std::unique_ptr<TfrxReportDataSets> FDataSets;
  std::unique_ptr<TfrxReportDataSets> FOfferedDataSets;
  std::unique_ptr<TfrxVariables> FVariables;
  std::unique_ptr<TfrxStyles> FStyles;
  std::unique_ptr<TfrxDrawText> FDrawText;
  std::unique_ptr<TStringList> FSystemVariables;
  std::unique_ptr<TStringList> FStoredPages;
  std::unique_ptr<TStringList> FErrors;
  std::set<String> FPlayErrors;  // the lines of Errors that AddPlayError added
  String FFileName;
  String FCurrentObjectName;
  bool FModified = false;
  bool FTerminated = false;
  bool FReloading = false;
  TfrxXMLSerializer* FCurrentSerializer = nullptr;
  TfrxXMLEncoding FFileEncoding;
  TfrxCustomDesigner* FDesigner = nullptr;
  TForm* FPreviewForm = nullptr;
  std::unique_ptr<TTimer> FTimer;
  std::uintptr_t FPrepareWindow = 0;  // the window (HWND) that takes the message starting a pending run
  TfrxProgress* FProgress = nullptr;
  bool FBusy = false;
  // The run's watch (output/): while a script of a run runs, once it has gone on a while, lets the
  // windows take their input so that a cancel reaches the report, offering one first when the
  // run has none yet; whether the user cancelled.
  bool WatchRun(long long RunMs);
  // A cancel within the user's reach: the preview showing the run in its preparing state, or
  // else the progress window with its cancel button (whether or not ShowProgress asks for
  // progress: a run nobody can cancel could go on for ever).
  void OfferCancel();
  // The user pressed cancel in the progress window offered to this run (its own, or the one
  // of the run it runs inside).
  bool CancelAsked() const;
  // The progress window, opened afresh (maximum 0, no message, no bar, a cancel button), and
  // closed.
  void OpenProgressWindow();
  void CloseProgressWindow();
  bool FCancelled = false;
  std::int64_t FRunStart = 0;  // when the run in progress began (steady clock, ms)
  bool FWatchOpenedProgress = false;  // a progress window the watch opened
  // When the print or export in progress began: its progress window waits until it has gone
  // on a while; -1 when none is in progress.
  std::int64_t FProgressFrom = -1;
  bool FWatchStartedPreview = false;  // the preview the watch put into its preparing state
  TfrxNameIndex FNameIndex;
  bool FDroppingTree = false;  // every object of the tree is going: the index was emptied at once
  // Given back for the next report of the thread as the report goes (fs_irecycle.h).
  TfsReusableScript FScript;
  std::unique_ptr<TfrxExpressionCache> FExpressionCache;
  std::unique_ptr<TfrxCustomEngine> FEngine;
  std::unique_ptr<TfrxCustomPreviewPages> FPreviewPages;
  TfsCustomVariable* FValueVariable = nullptr;
};

