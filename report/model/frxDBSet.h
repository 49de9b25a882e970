#pragma once
// Report data sets: the records a report reads, under the name reports know them by.
// TfrxDataSet is the record protocol the engine, expressions and scripts use; TfrxDBDataset
// reads a dataset of the program (through TfrxCustomDBDataSet's field aliases);
// TfrxUserDataSet takes its values from the program's event and stands in as the row counter
// of data bands. Also the base of database connection objects, the list of every data set of
// the process, and the list of the data sets one report uses (TfrxReportDataSets).
#include "data/DB.h"
#include "report/model/frxComponent.h"

#include <memory>
#include <unordered_map>
#include <vector>

KELM_ENUM(TfrxRangeBegin, rbFirst, rbCurrent)
KELM_ENUM(TfrxFieldType, fftNumeric, fftString, fftBoolean)
KELM_ENUM(TfrxRangeEnd, reLast, reCurrent, reCount)
KELM_EVENT(TfrxCheckEOFEvent, void(TObject* Sender, bool& Eof));

// Records as a report reads them, under the name reports know the data set by (UserName).
// Every data set is in the process-wide list that reports look names up in.
class TfrxDataSet : public TfrxDialogComponent {
  KELM_CLASS(TfrxDataSet, TfrxDialogComponent)
  template <class B> static void Published(B& b) {
    b.Prop("Enabled", &TfrxDataSet::Enabled, &TfrxDataSet::SetEnabled).Default(true);
    b.Prop("RangeBegin", &TfrxDataSet::RangeBegin, &TfrxDataSet::SetRangeBegin).Default(rbFirst);
    b.Prop("RangeEnd", &TfrxDataSet::RangeEnd, &TfrxDataSet::SetRangeEnd).Default(reLast);
    b.Prop("RangeEndCount", &TfrxDataSet::RangeEndCount, &TfrxDataSet::SetRangeEndCount).Default(0);
    b.Prop("UserName", &TfrxDataSet::UserName, &TfrxDataSet::SetUserName);
    b.Prop("OnCheckEOF", &TfrxDataSet::OnCheckEOF, &TfrxDataSet::SetOnCheckEOF);
    b.Prop("OnFirst", &TfrxDataSet::OnFirst, &TfrxDataSet::SetOnFirst);
    b.Prop("OnNext", &TfrxDataSet::OnNext, &TfrxDataSet::SetOnNext);
    b.Prop("OnPrior", &TfrxDataSet::OnPrior, &TfrxDataSet::SetOnPrior);
  }
public:
  explicit TfrxDataSet(TComponent* AOwner);
  ~TfrxDataSet() override;

  // Published properties.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  TfrxRangeBegin RangeBegin() const { return FRangeBegin; }
  void SetRangeBegin(TfrxRangeBegin Value) { FRangeBegin = Value; }
  TfrxRangeEnd RangeEnd() const { return FRangeEnd; }
  void SetRangeEnd(TfrxRangeEnd Value) { FRangeEnd = Value; }
  int RangeEndCount() const { return FRangeEndCount; }
  void SetRangeEndCount(int Value) { FRangeEndCount = Value; }
  const String& UserName() const { return FUserName; }
  // EPropertyError with the text of prInvProp for a name that is empty after trimming.
  virtual void SetUserName(const String& Value);
  const TfrxCheckEOFEvent& OnCheckEOF() const { return FOnCheckEOF; }
  void SetOnCheckEOF(const TfrxCheckEOFEvent& Value) { FOnCheckEOF = Value; }
  const TNotifyEvent& OnFirst() const { return FOnFirst; }
  void SetOnFirst(const TNotifyEvent& Value) { FOnFirst = Value; }
  const TNotifyEvent& OnNext() const { return FOnNext; }
  void SetOnNext(const TNotifyEvent& Value) { FOnNext = Value; }
  const TNotifyEvent& OnPrior() const { return FOnPrior; }
  void SetOnPrior(const TNotifyEvent& Value) { FOnPrior = Value; }

  // The user name follows the component name while it has not been given one of its own.
  void SetName(const String& Value) override;

  // ---- the record protocol the engine, expressions and scripts use
  // The names of the fields this data set offers; the base offers none.
  virtual void GetFieldList(TStrings* List);
  virtual int FieldsCount();
  bool HasField(const String& FieldName);
  virtual WideString DisplayText(const String& Field) { return WideString(); }
  virtual int DisplayWidth(const String& Field) { return 10; }
  virtual TfrxFieldType GetFieldType(const String& Field) { return fftNumeric; }
  virtual Variant GetValue(const String& Field);
  virtual void Open() {}
  virtual void Close() {}
  // RecNo back to 0; OnFirst.
  virtual void First();
  // RecNo up (OnNext), except at the end of a counted range.
  virtual void Next();
  virtual void Prior();
  // At the end of a counted range; OnCheckEOF may change the answer.
  virtual bool Eof();
  virtual bool IsBlobField(const String& Field) { return false; }
  // RangeEndCount for a counted range from the first record, else 0.
  virtual int RecordCount();
  // The blob into a wide string list (as lines) or a stream (rewound).
  virtual void CopyBlobTo(const String& Field, TObject* Target) {}
  int RecNo() const { return FRecNo; }

  // The first data set (in creation order) whose user name matches without regard to case and
  // that no report other than AReport owns; Default when none does, nullptr for an empty name.
  static TfrxDataSet* FindByUserName(TfrxDataSet* Default, const String& AName, TfrxReport* AReport);
  // Every data set of the process, in creation order.
  static std::vector<TfrxDataSet*> GlobalDataSets();

  // The report running over the data set; a report's BeginUseAll sets it.
  TfrxReport* ReportRef() const { return FReportRef; }
  void SetReportRef(TfrxReport* Value) { FReportRef = Value; }
  // A run begins and ends using the data set.
  virtual void BeginUse() {}
  virtual void EndUse() {}

private:
  bool FEnabled = true;
  TfrxRangeBegin FRangeBegin = rbFirst;
  TfrxRangeEnd FRangeEnd = reLast;
  int FRangeEndCount = 0;
  String FUserName;
  TfrxCheckEOFEvent FOnCheckEOF;
  TNotifyEvent FOnFirst, FOnNext, FOnPrior;
  TfrxReport* FReportRef = nullptr;
  int FRecNo = 0;
};

// A data set over the fields of a dataset of the program, with field aliases.
class TfrxCustomDBDataSet : public TfrxDataSet {
  KELM_CLASS(TfrxCustomDBDataSet, TfrxDataSet)
  template <class B> static void Published(B& b) {
    b.Prop("CloseDataSource", &TfrxCustomDBDataSet::CloseDataSource, &TfrxCustomDBDataSet::SetCloseDataSource)
        .NoDefault();
    b.Prop("FieldAliases", &TfrxCustomDBDataSet::FieldAliases, &TfrxCustomDBDataSet::SetFieldAliases);
    b.Prop("OpenDataSource", &TfrxCustomDBDataSet::OpenDataSource, &TfrxCustomDBDataSet::SetOpenDataSource)
        .Default(true);
    b.Prop("OnClose", &TfrxCustomDBDataSet::OnClose, &TfrxCustomDBDataSet::SetOnClose);
    b.Prop("OnOpen", &TfrxCustomDBDataSet::OnOpen, &TfrxCustomDBDataSet::SetOnOpen);
  }
public:
  explicit TfrxCustomDBDataSet(TComponent* AOwner);
  ~TfrxCustomDBDataSet() override;

  // Published properties.
  bool CloseDataSource() const { return FCloseDataSource; }
  void SetCloseDataSource(bool Value) { FCloseDataSource = Value; }
  // Lines "field=alias"; a field whose name begins with "-" is hidden.
  TStrings* FieldAliases() const { return FFieldAliases.get(); }
  void SetFieldAliases(TStrings* Value) { FFieldAliases->Assign(Value); }
  // Stored for layouts; the data set is opened when a report needs it whatever this says.
  bool OpenDataSource() const { return FOpenDataSource; }
  void SetOpenDataSource(bool Value) { FOpenDataSource = Value; }
  const TNotifyEvent& OnClose() const { return FOnClose; }
  void SetOnClose(const TNotifyEvent& Value) { FOnClose = Value; }
  const TNotifyEvent& OnOpen() const { return FOnOpen; }
  void SetOnOpen(const TNotifyEvent& Value) { FOnOpen = Value; }

  // The field an alias stands for: the field part of the first line whose alias matches
  // without regard to case, else the alias itself.
  String RealFieldName(const String& Alias) const;
  // The visible aliases when there are any, else the fields of the program's dataset.
  void GetFieldList(TStrings* List) override;
  int FieldsCount() override;
  void Open() override;
  void Close() override;
  // Field names (or aliases) with the program's field of each; sorted, case ignored.
  TStringList* FieldCache() const { return FFieldCache.get(); }

protected:
  // The dataset whose fields are offered; nullptr when there is none.
  virtual TDataSet* SourceDataSet() const { return nullptr; }

private:
  bool FCloseDataSource = false;
  std::unique_ptr<TStringList> FFieldAliases;
  bool FOpenDataSource = true;
  TNotifyEvent FOnClose, FOnOpen;
  std::unique_ptr<TStringList> FFieldCache;
};

// A report data set bound to one dataset of the program, directly or through a data source;
// setting one of the two clears the other.
class TfrxDBDataset : public TfrxCustomDBDataSet {
  KELM_CLASS(TfrxDBDataset, TfrxCustomDBDataSet)
  template <class B> static void Published(B& b) {
    b.Prop("DataSet", &TfrxDBDataset::DataSet, &TfrxDBDataset::SetDataSet).Stored(&TfrxDBDataset::LinksStored);
    b.Prop("DataSource", &TfrxDBDataset::DataSource, &TfrxDBDataset::SetDataSource)
        .Stored(&TfrxDBDataset::LinksStored);
  }
public:
  explicit TfrxDBDataset(TComponent* AOwner) : TfrxCustomDBDataSet(AOwner) {}
  ~TfrxDBDataset() override;

  // Published properties.
  TDataSet* DataSet() const { return FLinks.DataSet(); }
  void SetDataSet(TDataSet* Value) { FLinks.SetDataSet(Value); }
  TDataSource* DataSource() const { return FLinks.DataSource(); }
  void SetDataSource(TDataSource* Value) { FLinks.SetDataSource(Value); }

  // DataSet, else the data source's dataset, else nullptr.
  TDataSet* EffectiveDataSet() const;
  bool IsActive() const;

  // ---- the record protocol over the program's dataset
  // "dbNotConn" without a dataset. The dataset's own after-open and before-close handlers
  // are kept and chained until EndUse puts them back.
  void BeginUse() override;
  // Back on the record of a current-record range (skipped when it is gone); closes the
  // dataset when CloseDataSource says so.
  void EndUse() override;
  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() override;
  // An unknown field gives Null and a "dbFldNotFound" line in the report's errors.
  Variant GetValue(const String& Field) override;
  // Before the dataset opens: Alias."Field", so a report shows where the data would come from.
  WideString DisplayText(const String& Field) override;
  int DisplayWidth(const String& Field) override;
  TfrxFieldType GetFieldType(const String& Field) override;
  bool IsBlobField(const String& Field) override;
  void CopyBlobTo(const String& Field, TObject* Target) override;
  int RecordCount() override;

protected:
  TDataSet* SourceDataSet() const override { return EffectiveDataSet(); }
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  bool LinksStored() const;
  void EnsureOpen();
  void RefreshFieldCache();
  void ReleaseOnClose();
  void DataSetAfterOpen(TDataSet* DataSet);
  void DataSetBeforeClose(TDataSet* DataSet);
  // Whether the cache has the field; Field receives its program field (nullptr when none).
  bool CachedField(const String& Name, TField*& Field) const;
  void FieldNotFound(const String& Field, const String& Prefix);

  TDataSetOrSource FLinks{this};
  bool FInitialized = false;
  bool FRangeEof = false;
  String FRangeBookmark;
  bool FHasRangeBookmark = false;
  TDataSet* FUsed = nullptr;  // the dataset whose handlers are ours while in use
  // FieldCache by name, ASCII case ignored: every value of every record is looked up by name,
  // so the names sit in an open-addressed table over a power of two, probed with the name as
  // it is asked (no lower-case copy, no division for the bucket).
  struct TFieldSlot {
    String Name;
    TField* Field = nullptr;
    bool Used = false;
  };
  std::vector<TFieldSlot> FFieldSlots;  // empty, or a power of two at least twice the names
  void IndexFields(const TStringList& Names, const std::vector<TField*>& Fields);
  TDataSetNotifyEvent FSavedAfterOpen, FSavedBeforeClose;
};

// ================================================================ the report's data-set list

// One data set a report uses. Writing DataSet takes its user name; writing DataSetName looks
// the name up among the data sets of the process and keeps the current one when none has it.
class TfrxDataSetItem : public TCollectionItem {
  KELM_CLASS(TfrxDataSetItem, TCollectionItem)
  template <class B> static void Published(B& b) {
    b.Prop("DataSet", &TfrxDataSetItem::DataSet, &TfrxDataSetItem::SetDataSet);
    b.Prop("DataSetName", &TfrxDataSetItem::DataSetName, &TfrxDataSetItem::SetDataSetName);
  }
public:
  explicit TfrxDataSetItem(TCollection* ACollection);

  TfrxDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TfrxDataSet* Value);
  String DataSetName() const;
  void SetDataSetName(const String& Value);
  TfrxReport* Report() const;

private:
  friend class TfrxReportDataSets;
  TfrxDataSet* FDataSet = nullptr;
  String FDataSetName;
};

class TfrxReportDataSets : public TCollection {
  KELM_CLASS(TfrxReportDataSets, TCollection)
public:
  explicit TfrxReportDataSets(TfrxReport* AReport);
  TfrxReport* Report() const { return FReport; }
  TPersistent* GetOwner() const override;

  TfrxDataSetItem* Items(int Index) const { return static_cast<TfrxDataSetItem*>(TCollection::Items(Index)); }
  TfrxDataSetItem* ItemAt(int Index) const { return Items(Index); }
  TfrxDataSetItem* AddDataSet(TfrxDataSet* DataSet);
  // The first item holding that data set; nullptr when none does.
  TfrxDataSetItem* FindItemOf(TfrxDataSet* DataSet) const;
  // The first item whose data set's user name matches (ASCII case ignored); nullptr when none.
  TfrxDataSetItem* FindItemByName(const String& AName) const;
  // Before a run: each data set learns its report, then begins its use; after it: ends it.
  void BeginUseAll();
  void EndUseAll();

private:
  TfrxReport* FReport;
};

// ================================================================ data sets without a program dataset

class TfrxUserDataSet : public TfrxDataSet {
  KELM_CLASS(TfrxUserDataSet, TfrxDataSet)
  template <class B> static void Published(B& b) {
    b.Prop("Fields", &TfrxUserDataSet::Fields, &TfrxUserDataSet::SetFields);
  }
public:
  explicit TfrxUserDataSet(TComponent* AOwner);
  ~TfrxUserDataSet() override;

  // The field names; setting copies.
  TStrings* Fields() const { return FFields.get(); }
  void SetFields(TStrings* Value);
  // Asked for every value; a value it leaves is Null.
  TfrxGetValueEvent OnGetValue;

  void GetFieldList(TStrings* List) override;
  int FieldsCount() override;
  Variant GetValue(const String& Field) override;
  WideString DisplayText(const String& Field) override;

private:
  std::unique_ptr<TStringList> FFields;
};

// The base of database connections of dialog pages; nothing in this program derives from it.
class TfrxCustomDatabase : public TfrxDialogComponent {
  KELM_CLASS(TfrxCustomDatabase, TfrxDialogComponent)
public:
  explicit TfrxCustomDatabase(TComponent* AOwner) : TfrxDialogComponent(AOwner) {}
  virtual void SetConnected(bool) {}
  virtual void SetDatabaseName(const String&) {}
  virtual void SetLoginPrompt(bool) {}
  virtual void SetParams(TStrings*) {}
  virtual bool Connected() const { return false; }
  virtual String DatabaseName() const { return String(); }
  virtual bool LoginPrompt() const { return false; }
  virtual TStrings* Params() const { return nullptr; }
  virtual void SetLogin(const String&, const String&) {}
};

// (user name, data set) of every enabled data set of the process with a user name.
void ListGlobalDataSets(TStrings* List);

// The data set a data band or a report page reads, held by Holder in Field with its name in
// Name: set by the data set (its name kept beside it), or by the name, found among the data
// sets of Holder's report (the name alone is kept while none is found). The name read is the
// data set's while there is one.
void BindDataSet(TfrxComponent* Holder, TfrxDataSet*& Field, String& Name, TfrxDataSet* Value);
void BindDataSetName(TfrxComponent* Holder, TfrxDataSet*& Field, String& Name, const String& Value);
String BoundDataSetName(const TfrxDataSet* Field, const String& Name);
