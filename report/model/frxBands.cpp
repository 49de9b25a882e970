/*
 * Implements the band base class, the data band and the ordered table of band kinds. Position and
 * height setters pass through Snap, which alters values only on a dot-matrix page, before they
 * reach the component base. Child bands and data sets are held as plain pointers, so Notification
 * clears them when their target is removed. KindIndex and BandKindClass read the same table in
 * opposite directions.
 */
#include "report/model/frxBands.h"
#include "report/serialize/frxDrawnProperties.h"
#include "report/common/frxKind.h"

#include "core/ClassBuilder.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxDMPClass.h"
#include "report/model/frxPages.h"
#include "report/common/frxRes.h"

#include <cassert>
#include <cmath>

// ================================================================ TfrxBand

KELM_PUBLISH(TfrxBand) { Published(b); }

TfrxBand::TfrxBand(TComponent* AOwner) : TfrxReportComponent(AOwner) {}
TfrxBand::~TfrxBand() = default;

void TfrxBand::DrawnProperties(TfrxDrawnProperties& List) const {
  TfrxReportComponent::DrawnProperties(List);
  List.Find("t")->Always = true;
}

Extended TfrxBand::Snap(Extended Value, Extended Cell) const {
  if (!KindOf<TfrxDMPPage>(Parent())) return Value;
  // Rounds to the nearest whole cell: a left of 25 with cell 9.6 is 2.6 cells, so 3 cells or 28.8.
  // A height of 8 with cell 17 is under half a cell and becomes 0.
  return std::round(static_cast<double>(Value / Cell)) * Cell;
}

void TfrxBand::SetLeft(Extended Value) { TfrxReportComponent::SetLeft(Snap(Value, 9.6L)); }
void TfrxBand::SetTop(Extended Value) { TfrxReportComponent::SetTop(Snap(Value, 17)); }
void TfrxBand::SetHeight(Extended Value) { TfrxReportComponent::SetHeight(Snap(Value, 17)); }

String TfrxBand::DisplayTypeName() const {
  String t = ReportResources()->TextOf("obBand");
  // Getting the key itself back counts as having no text, and the English name is used instead.
  return t == "obBand" ? String("Band object") : t;
}

void TfrxBand::SetChild(TfrxChild* Value) {
  // The walk starts at the new child itself, so a band is also refused as its own child. With A
  // leading to B and B to C, giving C the child A reaches C again and throws before FChild
  // changes. Null skips the loop.
  for (TfrxBand* b = Value; b; b = b->FChild)
    if (b == this) throw Exception(ReportResources()->TextOf("exCircularChild"));
  AssignReference<TfrxChild>(this, FChild, Value);
}

void TfrxBand::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxReportComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FChild) FChild = nullptr;
}

const std::vector<TClass>& BandKinds() {
  // Built on the first call, so static initialisers in other files can use it. The position in the
  // list is the kind's index; moving an entry changes what KindIndex returns.
  static const std::vector<TClass> kinds = {
      TfrxReportTitle::StaticClass(),  TfrxReportSummary::StaticClass(), TfrxPageHeader::StaticClass(),
      TfrxPageFooter::StaticClass(),   TfrxHeader::StaticClass(),        TfrxFooter::StaticClass(),
      TfrxMasterData::StaticClass(),   TfrxDetailData::StaticClass(),    TfrxSubdetailData::StaticClass(),
      TfrxDataBand4::StaticClass(),    TfrxDataBand5::StaticClass(),     TfrxDataBand6::StaticClass(),
      TfrxGroupHeader::StaticClass(),  TfrxGroupFooter::StaticClass(),   TfrxChild::StaticClass(),
      TfrxColumnHeader::StaticClass(), TfrxColumnFooter::StaticClass(),  TfrxOverlay::StaticClass(),
  };
  // BandKindClass checks its range against the constant, not the list, so the two must agree or it
  // could read past the end.
  assert(kinds.size() == kBandKindCount);
  return kinds;
}

TClass BandKindClass(int Index) {
  return Index >= 0 && Index < kBandKindCount ? BandKinds()[static_cast<std::size_t>(Index)] : nullptr;
}

int TfrxBand::KindIndex() const {
  int index = 0;
  const auto& kinds = BandKinds();
  // There is no early exit, so the last match wins. TfrxMasterData gives 6; TfrxNullBand matches
  // nothing and gives 0, the same result as TfrxReportTitle.
  for (int i = 0; i < static_cast<int>(kinds.size()); ++i)
    if (InheritsFrom(kinds[static_cast<std::size_t>(i)])) index = i;
  return index;
}

String TfrxBand::KindName() const {
  String name = ClassName();
  // Only the first occurrence of each part is cut, wherever it stands: TfrxDataBand4 becomes
  // "Data4", TfrxMasterData becomes "MasterData".
  if (std::size_t p = name.find("Tfrx"); p != String::npos) name.erase(p, 4);
  if (std::size_t p = name.find("Band"); p != String::npos) name.erase(p, 4);
  return name;
}

// ================================================================ TfrxDataBand

KELM_PUBLISH(TfrxDataBand) { Published(b); }

TfrxDataBand::TfrxDataBand(TComponent* AOwner)
    : TfrxBand(AOwner), FRowCounter(std::make_unique<TfrxUserDataSet>(nullptr)) {
  // The range ends by count, and SetRowCount supplies that count. The counter gets a null owner
  // because the unique_ptr deletes it.
  FRowCounter->SetRangeEnd(reCount);
}

TfrxDataBand::~TfrxDataBand() = default;

String TfrxDataBand::DisplayTypeName() const {
  String t = ReportResources()->TextOf("obDataBand");
  return t == "obDataBand" ? String("Data band") : t;
}

void TfrxDataBand::SetDataSet(TfrxDataSet* Value) { BindDataSet(this, FDataSet, FDataSetName, Value); }

String TfrxDataBand::DataSetName() const { return BoundDataSetName(FDataSet, FDataSetName); }

void TfrxDataBand::SetDataSetName(const String& Value) { BindDataSetName(this, FDataSet, FDataSetName, Value); }

void TfrxDataBand::SetRowCount(int Value) {
  FRowCount = Value;
  FRowCounter->SetRangeEndCount(Value);
}

void TfrxDataBand::SetBandColumn(int Value) {
  // A band without columns (Columns 0 or less) has the one column 1, as one with Columns 1.
  if (Value > FColumns || Value < 1) Value = 1;
  FBandColumn = Value;
  if (Value == 1) ColumnBottom = 0;
  // With 3 columns of width 200 and gap 10, column 2 lies at 210, while column 4 has already
  // become 1 and lies at 0. SetLeft still snaps, so on a dot-matrix page 210 turns into 211.2.
  SetLeft((FBandColumn - 1) * (FColumnWidth + FColumnGap));
}

void TfrxDataBand::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxBand::Notification(AComponent, Operation);
  // Only the pointer is dropped; FDataSetName stays as it was.
  if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

KELM_PUBLISH(TfrxReportTitle) { Published(b); }
KELM_PUBLISH(TfrxReportSummary) { Published(b); }
KELM_PUBLISH(TfrxPageHeader) { Published(b); }
KELM_PUBLISH(TfrxPageFooter) { Published(b); }
KELM_PUBLISH(TfrxHeader) { Published(b); }
KELM_PUBLISH(TfrxFooter) { Published(b); }
KELM_PUBLISH(TfrxMasterData) {}
KELM_PUBLISH(TfrxDetailData) {}
KELM_PUBLISH(TfrxSubdetailData) {}
KELM_PUBLISH(TfrxDataBand4) {}
KELM_PUBLISH(TfrxDataBand5) {}
KELM_PUBLISH(TfrxDataBand6) {}
KELM_PUBLISH(TfrxGroupHeader) { Published(b); }
KELM_PUBLISH(TfrxGroupFooter) { Published(b); }
KELM_PUBLISH(TfrxColumnHeader) { Published(b); }
KELM_PUBLISH(TfrxColumnFooter) {}
KELM_PUBLISH(TfrxChild) { Published(b); }
KELM_PUBLISH(TfrxOverlay) { Published(b); }
KELM_PUBLISH(TfrxNullBand) {}
