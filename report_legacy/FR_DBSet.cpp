/*
 * Lets a report band walk a dataset of the program. BeginRun finds the dataset, opens it if asked
 * and marks the current record when the range needs it. The moves then pair the dataset's cursor
 * with the base class's counter and events, and EndRun returns to the mark and may close the
 * dataset.
 */
#include "report_legacy/FR_DBSet.h"
#include "report_legacy/FR_DBRel.h"

#include "core/ClassBuilder.h"
#include "core/UserTexts.h"
#include "core/Format.h"

KELM_PUBLISH(TfrDBDataSet) { Published(b); }

TDataSet* TfrDBDataSet::SourceDataSet() const {
  if (DataSource() && DataSource()->DataSet()) return DataSource()->DataSet();
  if (TDataSet* ds = DataSet()) return ds;
  throw EDSError(Format(SFrDataSetOpen, {Name()}));
}

void TfrDBDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TfrDataset::Notification(AComponent, Operation);
  FLinks.Notification(AComponent, Operation);
}

void TfrDBDataSet::BeginRun() {
  TDataSet* ds = SourceDataSet();
  if (FOpenDataSource) ds->Open();
  OnOpen()(this);
  // The mark is taken after OnOpen, so a handler that moves the cursor decides which record counts
  // as current.
  FHasStartMark = RangeBegin() == TRangeBegin::rbCurrent || RangeEnd() == TRangeEnd::reCurrent;
  FStartMark = FHasStartMark ? DataSetMark(ds) : TDataSet::TBookmark();
  FEofReached = false;
}

void TfrDBDataSet::EndRun() {
  TDataSet* ds = SourceDataSet();
  if (FHasStartMark) {
    if (!FStartMark.empty()) DataSetGotoMark(ds, FStartMark);
    DataSetFreeMark(ds, FStartMark);
  }
  FHasStartMark = false;
  FStartMark.clear();
  OnClose()(this);
  if (FCloseDataSource) ds->Close();
}

void TfrDBDataSet::GoFirst() {
  TDataSet* ds = SourceDataSet();
  if (RangeBegin() == TRangeBegin::rbFirst) ds->First();
  else if (FHasStartMark && !FStartMark.empty()) DataSetGotoMark(ds, FStartMark);
  FEofReached = false;
  TfrDataset::GoFirst();
}

void TfrDBDataSet::GoNext() {
  TDataSet* ds = SourceDataSet();
  FEofReached = false;
  if (RangeEnd() == TRangeEnd::reCurrent) {
    TDataSet::TBookmark here = DataSetMark(ds);
    // The test comes before the move, so the marked record is itself walked; on it neither cursor
    // nor counter advances and the flag ends the walk.
    if (DataSetMarksEqual(ds, here, FStartMark)) {
      FEofReached = true;
    } else {
      ds->Next();
      TfrDataset::GoNext();
    }
    DataSetFreeMark(ds, here);
    return;
  }
  ds->Next();
  TfrDataset::GoNext();
}

void TfrDBDataSet::GoPrior() {
  SourceDataSet()->Prior();
  TfrDataset::GoPrior();
}

bool TfrDBDataSet::AtEnd() {
  TDataSet* ds = SourceDataSet();
  // The base goes first, so OnCheckEOF is asked on each call.
  return TfrDataset::AtEnd() || ds->Eof() || FEofReached;
}
