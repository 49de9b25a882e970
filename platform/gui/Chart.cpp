// Charts: the parts of a chart, series with their points and data links, bar drawing, the
// chart's layout (title, legend, axes, wall, series, marks) and its bitmap. Lengths of the
// layout are screen pixels, grown with the canvas's resolution: a printed chart has its
// legend, margins, ticks and marks as large on paper as on the screen.
#include "gui/Chart.h"

#include "core/ClassBuilder.h"
#include "data/DB.h"
#include "core/Lists.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Scope.h"
#include "gui/Canvas.h"
#include "gui/GdiDC.h"

#include <algorithm>
#include <cmath>

// ================================================================ parts

KELM_PUBLISH(TChartPen) { Published(b); }

// A plain TPen carries no visibility, so FVisible then keeps its value and only the pen's own
// settings are taken over.
void TChartPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TChartPen*>(Source)) FVisible = p->FVisible;
  TPen::Assign(Source);
}

void TChartPen::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

KELM_PUBLISH(TChartPart) {}

TPersistent* TChartPart::GetOwner() const { return FChart; }

void TChartPart::Changed() {
  if (FChart) FChart->ChartChanged();
}

// The handler holds a bare this. It is given to fonts, pens, brushes and lists that the part
// itself owns, so none of them should be handed out to live longer than the part.
TNotifyEvent TChartPart::ChangeEvent() {
  return TNotifyEvent::Lambda([this](TObject*) { Changed(); });
}

// ---------------------------------------------------------------- titles

KELM_PUBLISH(TChartTitle) { Published(b); }

TChartTitle::TChartTitle(TCustomChart* Chart)
    : TChartPart(Chart), FText(std::make_unique<TStringList>()), FFont(std::make_unique<TFont>()) {
  // Colour comes before the handlers: the chart is still running its own constructor when it makes
  // its titles, and a notification now would reach a half-built chart.
  FFont->SetColor(clBlue);
  static_cast<TStringList*>(FText.get())->SetOnChange(ChangeEvent());
  FFont->SetOnChange(ChangeEvent());
}

TChartTitle::~TChartTitle() = default;

// No closing Changed is needed here, because the text and font report through their handlers and
// SetVisible reports a difference itself.
void TChartTitle::Assign(TPersistent* Source) {
  auto* t = dynamic_cast<TChartTitle*>(Source);
  if (!t) return TChartPart::Assign(Source);
  FText->Assign(t->FText.get());
  FFont->Assign(t->FFont.get());
  SetVisible(t->FVisible);
}

// The lines are copied into the title's own list, which keeps the change handler attached; the
// caller still owns Value.
void TChartTitle::SetText(TStrings* Value) { FText->Assign(Value); }

void TChartTitle::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

KELM_PUBLISH(TChartAxisTitle) { Published(b); }

TChartAxisTitle::TChartAxisTitle(TCustomChart* Chart) : TChartPart(Chart), FFont(std::make_unique<TFont>()) {
  FFont->SetOnChange(ChangeEvent());
}

TChartAxisTitle::~TChartAxisTitle() = default;

void TChartAxisTitle::Assign(TPersistent* Source) {
  auto* t = dynamic_cast<TChartAxisTitle*>(Source);
  if (!t) return TChartPart::Assign(Source);
  FFont->Assign(t->FFont.get());
  SetCaption(t->FCaption);
}

void TChartAxisTitle::SetCaption(const String& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Changed();
}

// ---------------------------------------------------------------- axes

KELM_PUBLISH(TChartAxis) { Published(b); }

TChartAxis::TChartAxis(TCustomChart* Chart, bool Vertical)
    : TChartPart(Chart), FVertical(Vertical), FLabelsFont(std::make_unique<TFont>()),
      FGrid(std::make_unique<TChartPen>()), FTitle(std::make_unique<TChartAxisTitle>(Chart)) {
  // As with the titles, the grid gets its look before its handler, so that building an axis does
  // not notify the unfinished chart.
  FGrid->SetColor(clGray);
  FGrid->SetStyle(psDot);
  FLabelsFont->SetOnChange(ChangeEvent());
  FGrid->SetOnChange(ChangeEvent());
}

TChartAxis::~TChartAxis() = default;

// The plain fields are written without their setters, so one Changed at the end stands for them
// all. The computed range and pixel ends are not copied, since the next Draw works them out again,
// and FVertical stays as the axis was built.
void TChartAxis::Assign(TPersistent* Source) {
  auto* a = dynamic_cast<TChartAxis*>(Source);
  if (!a) return TChartPart::Assign(Source);
  FAutomatic = a->FAutomatic;
  FVisible = a->FVisible;
  FLabels = a->FLabels;
  FMinimum = a->FMinimum;
  FMaximum = a->FMaximum;
  FIncrement = a->FIncrement;
  FLabelsFont->Assign(a->FLabelsFont.get());
  FGrid->Assign(a->FGrid.get());
  FTitle->Assign(a->FTitle.get());
  Changed();
}

void TChartAxis::SetAutomatic(bool Value) {
  if (Value == FAutomatic) return;
  FAutomatic = Value;
  Changed();
}
void TChartAxis::SetMinimum(double Value) {
  if (Value == FMinimum) return;
  FMinimum = Value;
  Changed();
}
void TChartAxis::SetMaximum(double Value) {
  if (Value == FMaximum) return;
  FMaximum = Value;
  Changed();
}
void TChartAxis::SetIncrement(double Value) {
  if (Value == FIncrement) return;
  // Zero stands for no fixed step and makes Adjust choose one, so a negative value is stored as
  // zero.
  FIncrement = std::max(0.0, Value);
  Changed();
}
void TChartAxis::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}
void TChartAxis::SetLabels(bool Value) {
  if (Value == FLabels) return;
  FLabels = Value;
  Changed();
}

namespace {

// A length of the layout, in screen pixels, on the canvas: as many of its pixels as cover the
// same length at its resolution.
int Px(TCanvas* C, int ScreenPixels) {
  const int dpi = GetDeviceCaps(C->Handle(), LOGPIXELSX);
  // On a 300 dpi printer a 4 pixel gap becomes lround(4 * 300 / 96) = lround(12.5) = 13 pixels. At
  // 96 dpi or less the length is used unchanged, so nothing shrinks.
  return dpi > 96 ? static_cast<int>(std::lround(ScreenPixels * dpi / 96.0)) : ScreenPixels;
}

// The thin black pen the chart outlines bars, marks, the legend and the axes with.
void OutlinePen(TCanvas* C) {
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(Px(C, 1));
  C->Pen()->SetColor(clBlack);
}

// 1, 2 or 5 times a power of ten, at least Raw.
double NiceStep(double Raw) {
  // Written as a negated test so that NaN is turned away too, along with zero and negative values
  // that have no usable logarithm.
  if (!(Raw > 0)) return 1;
  // p is the power of ten at or below Raw, which leaves m from 1 up to 10. For Raw 37, p is 10 and
  // m is 3.7, so the step is 5 * 10 = 50.
  double p = std::pow(10.0, std::floor(std::log10(Raw)));
  double m = Raw / p;
  double step = m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10;
  return step * p;
}

}  // namespace

// Sets the range and step that the ticks, labels and CalcPosValue work from. Fixed limits count
// only when Automatic is off and the maximum lies above the minimum. Otherwise the range is
// widened to include zero, the line bars start from, and rounded outwards to whole steps. Data
// from 12 to 87 gives lo 0 and hi 87, a raw step of 17.4, a step of 20 and an axis from 0 to 100.
void TChartAxis::Adjust(double DataMin, double DataMax) {
  if (!FAutomatic && FMaximum > FMinimum) {
    FAxisMin = FMinimum;
    FAxisMax = FMaximum;
  } else {
    double lo = std::min(0.0, DataMin), hi = std::max(0.0, DataMax);
    // With no data, or with zeros alone, both ends are 0. The range then becomes 0 to 1, which
    // keeps the step and the later divisions away from zero.
    if (hi <= lo) hi = lo + 1;
    double inc = FIncrement > 0 ? FIncrement : NiceStep((hi - lo) / 5);
    FAxisMin = std::floor(lo / inc) * inc;
    FAxisMax = std::ceil(hi / inc) * inc;
    if (FAxisMax <= FAxisMin) FAxisMax = FAxisMin + inc;
  }
  // The step is chosen again from the final range, because fixed limits have not been through
  // NiceStep at all. A fixed increment is kept as it is.
  FAxisIncrement = FIncrement > 0 ? FIncrement : NiceStep((FAxisMax - FAxisMin) / 5);
}

// Maps a value linearly onto the pixels between FStart and FEnd. Draw gives the left axis its
// bottom as the start and its top as the end, so larger values move up: with a range of 0 to 100
// on pixels 199 to 0, the value 50 lands on 199 - 100 = 99. Values outside the range are not
// clamped and fall beyond the ends.
int TChartAxis::CalcPosValue(double Value) const {
  double span = FAxisMax - FAxisMin;
  // An empty range would divide by zero, so every value is put at the start instead.
  if (span <= 0) return FStart;
  return FStart + static_cast<int>(std::lround((Value - FAxisMin) * (FEnd - FStart) / span));
}

// ---------------------------------------------------------------- wall and legend

KELM_PUBLISH(TChartWall) { Published(b); }

TChartWall::TChartWall(TCustomChart* Chart)
    : TChartPart(Chart), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TChartPen>()) {
  FBrush->SetColor(clWhite);
  FBrush->SetOnChange(ChangeEvent());
  FPen->SetOnChange(ChangeEvent());
}

TChartWall::~TChartWall() = default;

// The brush and the pen report the change through their own handlers, and the wall copies nothing
// else.
void TChartWall::Assign(TPersistent* Source) {
  auto* w = dynamic_cast<TChartWall*>(Source);
  if (!w) return TChartPart::Assign(Source);
  FBrush->Assign(w->FBrush.get());
  FPen->Assign(w->FPen.get());
}

KELM_PUBLISH(TChartLegend) { Published(b); }

TChartLegend::TChartLegend(TCustomChart* Chart) : TChartPart(Chart), FFont(std::make_unique<TFont>()) {
  FFont->SetOnChange(ChangeEvent());
}

TChartLegend::~TChartLegend() = default;

void TChartLegend::Assign(TPersistent* Source) {
  auto* l = dynamic_cast<TChartLegend*>(Source);
  if (!l) return TChartPart::Assign(Source);
  FFont->Assign(l->FFont.get());
  // Alignment is stored directly, past its setter, so the Changed at the end is what makes a new
  // alignment show.
  FAlignment = l->FAlignment;
  SetVisible(l->FVisible);
  Changed();
}

void TChartLegend::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TChartLegend::SetAlignment(TLegendAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Changed();
}

// ---------------------------------------------------------------- marks and value lists

KELM_PUBLISH(TSeriesMarks) { Published(b); }

TSeriesMarks::TSeriesMarks(TChartSeries* Series)
    : FSeries(Series), FArrow(std::make_unique<TChartPen>()), FFont(std::make_unique<TFont>()) {
  FArrow->SetColor(clWhite);
  // Marks belong to a series and not to a chart, so they make their own handler. It goes through
  // the series to whichever chart holds it at that moment.
  auto changed = TNotifyEvent::Lambda([this](TObject*) { Changed(); });
  FArrow->SetOnChange(changed);
  FFont->SetOnChange(changed);
}

TSeriesMarks::~TSeriesMarks() = default;

TPersistent* TSeriesMarks::GetOwner() const { return FSeries; }

// Copies the settings directly and announces them once at the end. FSeries is left alone, so the
// marks stay with their own series.
void TSeriesMarks::Assign(TPersistent* Source) {
  auto* m = dynamic_cast<TSeriesMarks*>(Source);
  if (!m) return TPersistent::Assign(Source);
  FVisible = m->FVisible;
  FStyle = m->FStyle;
  FArrowLength = m->FArrowLength;
  FBackColor = m->FBackColor;
  FTransparent = m->FTransparent;
  FArrow->Assign(m->FArrow.get());
  FFont->Assign(m->FFont.get());
  Changed();
}

void TSeriesMarks::Changed() {
  if (FSeries) FSeries->Repaint();
}

void TSeriesMarks::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}
void TSeriesMarks::SetStyle(TSeriesMarksStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}
void TSeriesMarks::SetArrowLength(int Value) {
  if (Value == FArrowLength) return;
  FArrowLength = Value;
  Changed();
}
void TSeriesMarks::SetBackColor(TColor Value) {
  if (Value == FBackColor) return;
  FBackColor = Value;
  Changed();
}
void TSeriesMarks::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed();
}

KELM_PUBLISH(TChartValueList) { Published(b); }

TChartValueList::TChartValueList(TChartSeries* Series, const String& Name) : FSeries(Series), FName(Name) {}

TPersistent* TChartValueList::GetOwner() const { return FSeries; }

// Takes the name and the field to read from, not the points. A different field makes
// SetValueSource read this series' own dataset again.
void TChartValueList::Assign(TPersistent* Source) {
  auto* v = dynamic_cast<TChartValueList*>(Source);
  if (!v) return TPersistent::Assign(Source);
  FName = v->FName;
  SetValueSource(v->FValueSource);
}

void TChartValueList::SetValueSource(const String& Value) {
  if (Value == FValueSource) return;
  FValueSource = Value;
  // During loading the other properties may not have arrived yet, so the read is left to
  // TChartSeries::Loaded.
  if (FSeries && !FSeries->ComponentState().Contains(csLoading)) FSeries->CheckDataSource();
}

double TChartValueList::Value(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FValues[static_cast<std::size_t>(Index)];
}

// An empty list answers 0, since min_element would return the end iterator, which must not be
// dereferenced.
double TChartValueList::MinValue() const { return FValues.empty() ? 0 : *std::min_element(FValues.begin(), FValues.end()); }
double TChartValueList::MaxValue() const { return FValues.empty() ? 0 : *std::max_element(FValues.begin(), FValues.end()); }
double TChartValueList::Total() const {
  double t = 0;
  for (double v : FValues) t += v;
  return t;
}

// ================================================================ series

namespace {

// Follows a series' dataset: opening, closing and every change of its rows read the points
// again; moving between rows does not.
class TSeriesLink : public TDataLink {
public:
  explicit TSeriesLink(TChartSeries* Series) : FSeries(Series) { SetVisualControl(true); }

protected:
  void ActiveChanged() override { FSeries->CheckDataSource(); }
  void DataSetChanged() override { FSeries->CheckDataSource(); }
  void LayoutChanged() override { FSeries->CheckDataSource(); }
  // The points cover all rows, so the current row does not matter to them and moving it costs no
  // new walk.
  void DataSetScrolled(int) override {}
  void RecordChanged(TField* Field) override {
    // A null field stands for a change to the row as a whole. A change to one field is passed
    // over; CheckDataSource would turn back anyway while the dataset is being edited.
    if (!Field) FSeries->CheckDataSource();
  }

private:
  TChartSeries* FSeries;
};

}  // namespace

// The link follows a TDataSource, so a dataset set directly needs a source of its own around it.
// Link is declared after OwnSource and is therefore destroyed before it.
struct TChartSeries::TData {
  std::unique_ptr<TDataSource> OwnSource;  // for a dataset given directly
  std::unique_ptr<TSeriesLink> Link;
  // Set while CheckDataSource walks the rows, so that events raised by the walk do not start
  // another one inside it.
  bool Reading = false;
};

KELM_PUBLISH(TChartSeries) { Published(b); }

TChartSeries::TChartSeries(TComponent* AOwner)
    : TComponent(AOwner), FXValues(std::make_unique<TChartValueList>(this, "X")),
      FYValues(std::make_unique<TChartValueList>(this, "Bar")), FData(std::make_unique<TData>()),
      FMarks(std::make_unique<TSeriesMarks>(this)) {
  FData->Link = std::make_unique<TSeriesLink>(this);
}

TChartSeries::~TChartSeries() {
  // The link is cut first, while the value lists its callbacks write to still exist. Leaving the
  // chart comes last and takes the series' bare pointer out of the chart's list.
  FData->Link->SetDataSource(nullptr);
  FData->Link.reset();
  SetParentChart(nullptr);
}

// FChart is not written here. AddSeries and RemoveSeries set it together with the chart's list, so
// the two sides cannot disagree.
void TChartSeries::SetParentChart(TCustomChart* Value) {
  if (Value == FChart) return;
  if (FChart) FChart->RemoveSeries(this);
  if (Value) Value->AddSeries(this);
}

TComponent* TChartSeries::GetParentComponent() const { return FChart; }

void TChartSeries::SetParentComponent(TComponent* Value) {
  // A parent that is not a chart, or a null one, is ignored and the series stays where it was.
  if (auto* c = dynamic_cast<TCustomChart*>(Value)) SetParentChart(c);
}

void TChartSeries::Repaint() {
  if (FChart) FChart->ChartChanged();
}

// Values, X values, labels and colours are four parallel lists with one entry per point. Code that
// adds or removes a point must change all four, or an index means different points in each.
int TChartSeries::Add(double Value, const String& Label, TColor Color) {
  FYValues->FValues.push_back(Value);
  // X is the number of points already there, so the fourth point gets 3.
  FXValues->FValues.push_back(static_cast<double>(FXValues->FValues.size()));
  FLabels.push_back(Label);
  // clTeeColor marks a point without a colour of its own; ValueColor looks for one when the point
  // is drawn.
  FColors.push_back(Color);
  Repaint();
  return Count() - 1;
}

void TChartSeries::Delete(int Index) {
  // The check comes before the first erase, so a bad index leaves all four lists untouched.
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  auto at = static_cast<std::ptrdiff_t>(Index);
  FYValues->FValues.erase(FYValues->FValues.begin() + at);
  FXValues->FValues.erase(FXValues->FValues.begin() + at);
  FLabels.erase(FLabels.begin() + at);
  FColors.erase(FColors.begin() + at);
  Repaint();
}

void TChartSeries::Clear() {
  FYValues->FValues.clear();
  FXValues->FValues.clear();
  FLabels.clear();
  FColors.clear();
  Repaint();
}

String TChartSeries::XLabel(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FLabels[static_cast<std::size_t>(Index)];
}

// Without a colour of its own the series takes the palette entry for its place in the chart.
// Inactive series are counted too, so hiding one does not recolour the others. A series outside a
// chart uses entry 0.
TColor TChartSeries::DrawColor() const {
  if (FSeriesColor != clTeeColor) return FSeriesColor;
  int at = 0;
  if (FChart)
    for (int i = 0; i < FChart->SeriesCount(); ++i)
      if (FChart->Series(i) == this) at = i;
  return TCustomChart::PaletteColor(at);
}

// The point's own colour wins, then a palette colour per point if FColorEachPoint is set, then the
// colour of the whole series.
TColor TChartSeries::ValueColor(int Index) const {
  if (Index >= 0 && Index < Count() && FColors[static_cast<std::size_t>(Index)] != clTeeColor)
    return FColors[static_cast<std::size_t>(Index)];
  return FColorEachPoint ? TCustomChart::PaletteColor(Index) : DrawColor();
}

String TChartSeries::MarkText(int Index) const {
  double v = YValue(Index);
  String label = XLabel(Index);
  // Only the percent styles need the series total, a walk over every point: marks are
  // drawn point by point, so it is not summed for the others.
  auto value = [&] { return FormatFloat(FValueFormat, v); };
  auto total = [&] { return FYValues->Total(); };
  // A value of 25 in a total of 200 gives 25 * 100 / 200 = 12.5. A total of zero, as when positive
  // and negative values cancel out, shows 0 instead of dividing by it.
  auto percent = [&](double Total) { return FormatFloat("##0.## %", Total != 0 ? v * 100 / Total : 0); };
  switch (FMarks->Style()) {
    case smsValue: return value();
    case smsPercent: return percent(total());
    case smsLabel: return label.empty() ? value() : label;
    case smsLabelPercent: return label.empty() ? percent(total()) : label + " " + percent(total());
    case smsLabelValue: return label.empty() ? value() : label + " " + value();
    case smsLegend: return label.empty() ? value() : label;
    case smsPercentTotal: {
      // The total is kept in t because it appears twice in the text and each call to total() walks
      // all the points.
      double t = total();
      return percent(t) + " of " + FormatFloat(FValueFormat, t);
    }
    case smsLabelPercentTotal: {
      double t = total();
      return (label.empty() ? String() : label + " ") + percent(t) + " of " + FormatFloat(FValueFormat, t);
    }
    case smsXValue: return FormatFloat(FValueFormat, FXValues->Value(Index));
  }
  // Reached when the style is none of the values listed above.
  return value();
}

void TChartSeries::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  Repaint();
}
void TChartSeries::SetSeriesColor(TColor Value) {
  if (Value == FSeriesColor) return;
  FSeriesColor = Value;
  Repaint();
}
void TChartSeries::SetColorEachPoint(bool Value) {
  if (Value == FColorEachPoint) return;
  FColorEachPoint = Value;
  Repaint();
}
void TChartSeries::SetTitle(const String& Value) {
  if (Value == FTitle) return;
  FTitle = Value;
  Repaint();
}
void TChartSeries::SetValueFormat(const String& Value) {
  if (Value == FValueFormat) return;
  FValueFormat = Value;
  Repaint();
}
void TChartSeries::SetShowInLegend(bool Value) {
  if (Value == FShowInLegend) return;
  FShowInLegend = Value;
  Repaint();
}

// ---------------------------------------------------------------- data

void TChartSeries::SetDataSource(TComponent* Value) {
  // Accepts either a TDataSource or a TDataSet. A dataset is wrapped in the series' private source
  // so that the link has one kind of object to follow. Any other component is remembered in
  // FDataSource, but src stays null and the link follows nothing.
  if (Value == FDataSource) return;
  // Each FreeNotification is paired with a removal, so a component that was replaced no longer
  // reports its end to this series.
  if (FDataSource) FDataSource->RemoveFreeNotification(this);
  FDataSource = Value;
  if (Value) Value->FreeNotification(this);
  TDataSource* src = dynamic_cast<TDataSource*>(Value);
  if (auto* ds = dynamic_cast<TDataSet*>(Value)) {
    if (!FData->OwnSource) FData->OwnSource = std::make_unique<TDataSource>(nullptr);
    FData->OwnSource->SetDataSet(ds);
    src = FData->OwnSource.get();
  } else if (FData->OwnSource) {
    // The private source is kept for later use but lets go of its dataset, so the old one is no
    // longer followed through it.
    FData->OwnSource->SetDataSet(nullptr);
  }
  FData->Link->SetDataSource(src);
  if (!ComponentState().Contains(csLoading)) CheckDataSource();
}

void TChartSeries::SetXLabelsSource(const String& Value) {
  if (Value == FXLabelsSource) return;
  FXLabelsSource = Value;
  if (!ComponentState().Contains(csLoading)) CheckDataSource();
}

// Replaces all points with the rows of the linked dataset. It is called by the link, the setters,
// Loaded and TDBChart::RefreshData, so it must bear being called at any time and often without
// need.
void TChartSeries::CheckDataSource() {
  if (FData->Reading || !FData->Link) return;
  TDataSet* ds = FData->Link->DataSet();
  // Without a dataset the present points stay, which is what keeps points entered with Add.
  if (!ds) return;
  // An edit in progress is left alone: walking the rows would end it.
  if (ds->Active() && ds->State() != dsBrowse) return;
  TRestore reading(FData->Reading, true);
  // The rows are gathered in local lists first. If a field is not found or the walk throws, the
  // series still has its old points, complete and with matching lengths.
  std::vector<double> values;
  std::vector<String> labels;
  // A closed dataset, or a value list without a field name, skips the walk. The lists are then
  // empty and the series loses its points.
  if (ds->Active() && !FYValues->ValueSource().empty()) {
    TField* value = ds->FieldByName(FYValues->ValueSource());
    TField* label = FXLabelsSource.empty() ? nullptr : ds->FieldByName(FXLabelsSource);
    // The walk moves the dataset's current row, which other controls may share, so the place is
    // noted beforehand and returned to afterwards.
    TDataSet::TBookmark mark = ds->GetBookmark();
    // The hold lasts to the end of this block, so it covers the return to the bookmark as well as
    // the walk.
    TControlsHold hold(ds);
    for (ds->First(); !ds->Eof(); ds->Next()) {
      // A null value becomes 0 and is not skipped, so there is one point for each row and the
      // labels stay lined up with the values.
      values.push_back(value->IsNull() ? 0.0 : value->AsFloat());
      labels.push_back(label ? label->DisplayText() : String());
    }
    if (!mark.empty() && ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
  }
  FYValues->FValues = std::move(values);
  // X values are numbered afresh from 0, one for each row read.
  FXValues->FValues.clear();
  for (std::size_t i = 0; i < FYValues->FValues.size(); ++i) FXValues->FValues.push_back(static_cast<double>(i));
  FLabels = std::move(labels);
  // Points from a dataset have no colours of their own; any given to earlier points are dropped
  // here.
  FColors.assign(FLabels.size(), clTeeColor);
  Repaint();
}

// The setters held back while the properties were streamed in, so the rows are read here, when the
// dataset and both field names are known.
void TChartSeries::Loaded() {
  TComponent::Loaded();
  CheckDataSource();
}

void TChartSeries::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The component is going away, so the link and the private source must both drop it; otherwise
  // they would keep pointing at a dead object.
  if (Operation == opRemove && AComponent == FDataSource) {
    FDataSource = nullptr;
    FData->Link->SetDataSource(nullptr);
    if (FData->OwnSource) FData->OwnSource->SetDataSet(nullptr);
  }
  // Only the pointer is cleared. Calling RemoveSeries would reach back into a chart that is itself
  // on its way out.
  if (Operation == opRemove && AComponent == FChart) FChart = nullptr;
}

// ---------------------------------------------------------------- positions and marks

int TChartSeries::CalcXPos(int Index) const {
  // Each point has an equal slot of the plot's width and sits in its middle: with 4 points on 400
  // pixels a slot is 100, and point 1 lies 150 from the left. The rectangle is the one stored by
  // the last Draw, so the answer belongs to that layout.
  if (!FChart || Count() == 0) return 0;
  TRect r = FChart->ChartRect();
  double slot = static_cast<double>(r.Width()) / Count();
  return r.Left + static_cast<int>(std::lround(slot * (Index + 0.5)));
}

// Depends on the scale and pixel ends the left axis got in the last Draw.
int TChartSeries::CalcYPos(int Index) const { return FChart ? FChart->LeftAxis()->CalcPosValue(YValue(Index)) : 0; }

TPoint TChartSeries::MarkAnchor(int Index) const { return {CalcXPos(Index), CalcYPos(Index)}; }

void TChartSeries::DrawMarks(TCanvas* C) {
  if (!FMarks->Visible()) return;
  C->Font()->Assign(FMarks->Font());
  for (int i = 0; i < Count(); ++i) {
    String text = MarkText(i);
    if (text.empty()) continue;
    TPoint at = MarkAnchor(i);
    // Marks of negative values hang below the point, pointing away from the bar, which grows
    // downwards there.
    bool below = YValue(i) < 0;
    int len = Px(C, FMarks->ArrowLength());
    int tip = below ? at.Y + len : at.Y - len;
    if (FMarks->Arrow()->Visible() && len > 0) {
      C->Pen()->Assign(FMarks->Arrow());
      // The arrow pen supplies its other settings, but the line is drawn black whatever colour
      // that pen has.
      C->Pen()->SetColor(clBlack);
      C->MoveTo(at.X, at.Y);
      C->LineTo(at.X, tip);
    }
    TSize sz = C->TextExtent(text);
    // The box leaves 3 pixels beside the text and 2 above and below, and touches the tip of the
    // arrow. On screen, text 30 wide at x 100 gives a left edge of 100 - 15 - 3 = 82 and a width
    // of 36, centred on the point again.
    TRect box = Bounds(at.X - sz.cx / 2 - Px(C, 3), below ? tip : tip - sz.cy - Px(C, 4), sz.cx + Px(C, 6),
                       sz.cy + Px(C, 4));
    OutlinePen(C);
    if (!FMarks->Transparent()) {
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(FMarks->BackColor());
      C->Rectangle(box);
    }
    // With a clear brush the text does not paint a background of its own over the box, or over the
    // chart when the marks are transparent.
    C->Brush()->SetStyle(bsClear);
    C->TextOut(box.Left + Px(C, 3), box.Top + Px(C, 2), text);
  }
}

// ---------------------------------------------------------------- bars

KELM_PUBLISH(TBarSeries) { Published(b); }

TBarSeries::TBarSeries(TComponent* AOwner) : TChartSeries(AOwner) {}

void TBarSeries::SetBarWidthPercent(int Value) {
  // Clamped before the comparison, so asking for 150 when the width is already 100 counts as no
  // change.
  Value = std::clamp(Value, 1, 100);
  if (Value == FBarWidthPercent) return;
  FBarWidthPercent = Value;
  Repaint();
}

// Gives a bar's rectangle in the last layout. The bars of one point share the set percentage of
// its slot, and the rest is split as a gap on both sides. With a slot of 100, 70 percent and two
// active series, the second series' bar at point 0 starts at 15 + 70 * 1 / 2 = 50 and is 35 wide.
TRect TBarSeries::BarBounds(int Index) const {
  if (!ParentChart() || Count() == 0) return {};
  // Bar series of one chart share each point's room side by side.
  int place = 0, bars = 0;
  for (int i = 0; i < ParentChart()->SeriesCount(); ++i) {
    auto* s = dynamic_cast<TBarSeries*>(ParentChart()->Series(i));
    // Inactive series and series of other kinds take no room, so the remaining bars widen to fill
    // it.
    if (!s || !s->Active()) continue;
    if (s == this) place = bars;
    ++bars;
  }
  // An inactive series is not counted above, so asking for its bounds could leave bars at 0 and
  // divide by it.
  bars = std::max(bars, 1);
  TRect r = ParentChart()->ChartRect();
  double slot = static_cast<double>(r.Width()) / Count();
  double width = slot * FBarWidthPercent / 100.0;
  double left = r.Left + slot * Index + (slot - width) / 2 + width * place / bars;
  int l = static_cast<int>(std::lround(left));
  // With very many points a bar could round to no width at all; one pixel keeps it visible.
  int w = std::max(1, static_cast<int>(std::lround(width / bars)));
  int y0 = ParentChart()->LeftAxis()->CalcPosValue(0);
  int y1 = CalcYPos(Index);
  // The value may lie on either side of zero, so top and bottom are sorted. The bottom edge is
  // exclusive, hence the + 1, which also leaves a bar of value 0 one pixel high.
  return Rect(l, std::min(y0, y1), l + w, std::max(y0, y1) + 1);
}

// With several series side by side a bar is not in the middle of its slot, so the mark is centred
// on the bar itself. It starts at the bar's far end: the bottom for negative values, the top for
// others.
TPoint TBarSeries::MarkAnchor(int Index) const {
  TRect b = BarBounds(Index);
  int x = (b.Left + b.Right) / 2;
  return {x, YValue(Index) < 0 ? b.Bottom : b.Top};
}

void TBarSeries::DrawValues(TCanvas* C) {
  OutlinePen(C);
  C->Brush()->SetStyle(bsSolid);
  for (int i = 0; i < Count(); ++i) {
    C->Brush()->SetColor(ValueColor(i));
    C->Rectangle(BarBounds(i));
  }
}

// ================================================================ the chart

KELM_PUBLISH(TCustomChart) { Published(b); }

TCustomChart::TCustomChart(TComponent* AOwner)
    : TCustomControl(AOwner), FTitle(std::make_unique<TChartTitle>(this)), FFoot(std::make_unique<TChartTitle>(this)),
      FLeftAxis(std::make_unique<TChartAxis>(this, true)), FBottomAxis(std::make_unique<TChartAxis>(this, false)),
      FBackWall(std::make_unique<TChartWall>(this)), FLegend(std::make_unique<TChartLegend>(this)) {
  FFoot->Font()->SetColor(clRed);
  // csOpaque fits because Draw fills the whole rectangle before anything else, so the background
  // need not be painted beforehand.
  SetControlStyle(ControlStyle() + csAcceptsControls + csOpaque);
  SetParentColor(false);
  SetColor(clBtnFace);
  SetBounds(Left(), Top(), 400, 250);
}

TCustomChart::~TCustomChart() {
  // Set first, so that changes reported while the chart is being taken down no longer ask for a
  // repaint.
  FDestroying = true;
  for (TChartSeries* s : FSeries) {
    // The chart does not delete its series here. It clears their pointers to it, so a series that
    // lives longer does not call RemoveSeries on a dead chart from its own destructor.
    s->FChart = nullptr;
    s->RemoveFreeNotification(this);
  }
  FSeries.clear();
}

TChartSeries* TCustomChart::Series(int Index) const {
  if (Index < 0 || Index >= SeriesCount()) ListIndexError(Index);
  return FSeries[static_cast<std::size_t>(Index)];
}

// A null series, or one already in the list, is ignored, so no series is drawn or counted twice.
void TCustomChart::AddSeries(TChartSeries* Series) {
  if (!Series || std::find(FSeries.begin(), FSeries.end(), Series) != FSeries.end()) return;
  // Leaving the old chart first keeps a series in at most one chart's list.
  if (Series->FChart) Series->FChart->RemoveSeries(Series);
  FSeries.push_back(Series);
  Series->FChart = this;
  Series->FreeNotification(this);
  ChartChanged();
}

void TCustomChart::RemoveSeries(TChartSeries* Series) {
  auto it = std::find(FSeries.begin(), FSeries.end(), Series);
  if (it == FSeries.end()) return;
  FSeries.erase(it);
  Series->FChart = nullptr;
  Series->RemoveFreeNotification(this);
  ChartChanged();
}

// Deleting a series runs its destructor, which removes it from FSeries through RemoveSeries. That
// is why the loop takes the last entry until the list is empty instead of iterating over a list
// that shrinks under it.
void TCustomChart::FreeAllSeries() {
  while (!FSeries.empty()) delete FSeries.back();
}

void TCustomChart::SetView3D(bool Value) {
  if (Value == FView3D) return;
  FView3D = Value;
  ChartChanged();
}

TColor TCustomChart::PaletteColor(int Index) {
  static constexpr TColor palette[] = {clRed,    clGreen, clYellow, clBlue, clWhite, clGray, clFuchsia, clTeal,
                                       clNavy,   clMaroon, clLime,  clOlive, clPurple, clSilver, clAqua, clBlack};
  // The 16 colours repeat, so index 16 is clRed again. A negative index is taken as 0.
  return palette[static_cast<std::size_t>(std::max(0, Index)) % std::size(palette)];
}

// Asks for a repaint and recalculates nothing. Positions such as ChartRect and BarBounds therefore
// keep their old values until the next Draw.
void TCustomChart::ChartChanged() {
  if (!FDestroying && !ComponentState().Contains(csDestroying)) Invalidate();
}

void TCustomChart::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  TCustomControl::GetChildren(Proc, Root);
  // Walks a copy, so that Proc may add or remove series without upsetting the loop. Series owned
  // by something other than Root are not passed on.
  for (TChartSeries* s : std::vector<TChartSeries*>(FSeries))
    if (s->Owner() == Root) Proc(s);
}

void TCustomChart::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (auto* s = dynamic_cast<TChartSeries*>(AComponent)) {
    auto it = std::find(FSeries.begin(), FSeries.end(), s);
    // A series that has already left through RemoveSeries is not found, and the chart is then not
    // invalidated a second time.
    if (it != FSeries.end()) {
      FSeries.erase(it);
      ChartChanged();
    }
  }
}

void TCustomChart::Paint() { Draw(Canvas(), ClientRect()); }

// ---------------------------------------------------------------- drawing

void TCustomChart::DrawTitle(TCanvas* C, TChartTitle* T, TRect& R, bool Top) {
  // A title that is hidden or has no lines leaves R as it was, so it costs the plot no room.
  if (!T->Visible() || T->Text()->Count() == 0) return;
  C->Font()->Assign(T->Font());
  C->Brush()->SetStyle(bsClear);
  int h = C->TextHeight("Wg");
  int n = T->Text()->Count();
  // Lines run downwards in both cases; the foot starts n line heights above the bottom so that its
  // last line ends there.
  int y = Top ? R.Top : R.Bottom - n * h;
  for (int i = 0; i < n; ++i) {
    String line = T->Text()->Strings(i);
    C->TextOut((R.Left + R.Right - C->TextWidth(line)) / 2, y + i * h, line);
  }
  // R is passed on to the next part of the layout. Cutting off the title and a small gap is what
  // keeps the legend and plot from overlapping it.
  if (Top) R.Top += n * h + Px(C, 4);
  else R.Bottom -= n * h + Px(C, 4);
}

void TCustomChart::DrawLegend(TCanvas* C, TRect& R) {
  if (!FLegend->Visible()) return;
  struct TEntry {
    String Text;
    TColor Color;
  };
  std::vector<TEntry> entries;
  std::vector<TChartSeries*> shown;
  for (TChartSeries* s : FSeries)
    if (s->Active() && s->ShowInLegend()) shown.push_back(s);
  // With a single series the legend explains its points, by label or, failing that, by value. With
  // several it has one line per series, and a series without a title goes by its component name.
  if (shown.size() == 1) {
    TChartSeries* s = shown.front();
    for (int i = 0; i < s->Count(); ++i)
      entries.push_back({s->XLabel(i).empty() ? FormatFloat(s->ValueFormat(), s->YValue(i)) : s->XLabel(i), s->ValueColor(i)});
  } else {
    for (TChartSeries* s : shown) entries.push_back({s->Title().empty() ? s->Name() : s->Title(), s->DrawColor()});
  }
  // An empty legend draws no box and takes nothing from R.
  if (entries.empty()) return;
  C->Font()->Assign(FLegend->Font());
  int h = C->TextHeight("Wg") + Px(C, 2);
  int textW = 0;
  for (auto& e : entries) textW = std::max(textW, C->TextWidth(e.Text));
  // The 26 pixels are 21 up to the text (a 5 pixel margin, a 12 pixel colour box and a 4 pixel
  // gap) and 5 after it. The 6 added to the height are 3 above and 3 below the lines.
  int w = textW + Px(C, 26), height = static_cast<int>(entries.size()) * h + Px(C, 6);
  TRect box;
  if (FLegend->Alignment() == laLeft) {
    box = Bounds(R.Left, R.Top, w, height);
    R.Left += w + Px(C, 8);
  } else if (FLegend->Alignment() == laTop) {
    box = Bounds((R.Left + R.Right - w) / 2, R.Top, w, height);
    R.Top += height + Px(C, 6);
  } else if (FLegend->Alignment() == laBottom) {
    box = Bounds((R.Left + R.Right - w) / 2, R.Bottom - height, w, height);
    R.Bottom -= height + Px(C, 6);
  } else {
    box = Bounds(R.Right - w, R.Top, w, height);
    // The legend takes its strip from R on the side where it stands, plus a gap, and the plot is
    // laid out in what is left.
    R.Right -= w + Px(C, 8);
  }
  OutlinePen(C);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clWhite);
  C->Rectangle(box);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    int y = box.Top + Px(C, 3) + static_cast<int>(i) * h;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(entries[i].Color);
    // The colour box is centred in its line: with h 18 and a box 10 high it starts 4 pixels down.
    C->Rectangle(Bounds(box.Left + Px(C, 5), y + (h - Px(C, 10)) / 2, Px(C, 12), Px(C, 10)));
    C->Brush()->SetStyle(bsClear);
    C->TextOut(box.Left + Px(C, 21), y, entries[i].Text);
  }
}

// Relies on Draw having stored FChartRect and given the axes their range and pixel ends. Ticks and
// labels go outside the rectangle, into the margins Draw has set aside.
void TCustomChart::DrawAxes(TCanvas* C) {
  TRect r = FChartRect;
  OutlinePen(C);
  C->Brush()->SetStyle(bsClear);
  if (FLeftAxis->Visible()) {
    C->Font()->Assign(FLeftAxis->LabelsFont());
    int h = C->TextHeight("0");
    double inc = FLeftAxis->AxisIncrement();
    // Ticks are counted as whole steps and each value is worked out from k, so rounding errors do
    // not add up along the axis. A range of 0 to 100 by 20 gives 5 steps and 6 ticks.
    int steps = static_cast<int>(std::lround((FLeftAxis->AxisMax() - FLeftAxis->AxisMin()) / inc));
    for (int k = 0; k <= steps; ++k) {
      double v = FLeftAxis->AxisMin() + k * inc;
      int y = FLeftAxis->CalcPosValue(v);
      // The first and last grid lines are left out because they would lie on the edges of the
      // plot.
      if (FLeftAxis->Grid()->Visible() && k > 0 && k < steps) {
        C->Pen()->Assign(FLeftAxis->Grid());
        C->MoveTo(r.Left + 1, y);
        C->LineTo(r.Right - 1, y);
        // The grid pen has replaced the outline pen on the canvas, so it is put back before the
        // tick is drawn.
        OutlinePen(C);
      }
      C->MoveTo(r.Left - Px(C, 4), y);
      C->LineTo(r.Left, y);
      if (FLeftAxis->Labels()) {
        String text = FormatFloat("#,##0.###", v);
        C->TextOut(r.Left - Px(C, 6) - C->TextWidth(text), y - h / 2, text);
      }
    }
    C->MoveTo(r.Left, r.Top);
    C->LineTo(r.Left, r.Bottom);
  }
  if (FBottomAxis->Visible()) {
    C->MoveTo(r.Left, r.Bottom - 1);
    C->LineTo(r.Right, r.Bottom - 1);
    // All series share one row of labels under the axis, and the first active series supplies both
    // the texts and their positions.
    TChartSeries* first = nullptr;
    for (TChartSeries* s : FSeries)
      if (s->Active()) {
        first = s;
        break;
      }
    if (first && FBottomAxis->Labels()) {
      C->Font()->Assign(FBottomAxis->LabelsFont());
      for (int i = 0; i < first->Count(); ++i) {
        String text = first->XLabel(i);
        C->TextOut(first->CalcXPos(i) - C->TextWidth(text) / 2, r.Bottom + Px(C, 3), text);
      }
    }
  }
}

// Lays out and paints the whole chart, for the screen and for bitmaps alike. The order matters:
// titles and legend cut their strips from r, the value range fixes the axis, the axis labels fix
// the margins, and what remains is the plot that bars and marks take their positions from.
void TCustomChart::Draw(TCanvas* C, const TRect& Rect) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Color());
  C->FillRect(Rect);
  TRect r = Rect;
  InflateRect(r, -Px(C, 8), -Px(C, 6));
  DrawTitle(C, FTitle.get(), r, true);
  DrawTitle(C, FFoot.get(), r, false);
  DrawLegend(C, r);

  // The range of the values shown.
  double lo = 0, hi = 0;
  bool any = false, marks = false;
  for (TChartSeries* s : FSeries) {
    if (!s->Active() || s->Count() == 0) continue;
    // The first series with points sets the range outright; later ones widen it.
    lo = any ? std::min(lo, s->YValues()->MinValue()) : s->YValues()->MinValue();
    hi = any ? std::max(hi, s->YValues()->MaxValue()) : s->YValues()->MaxValue();
    any = true;
    marks = marks || s->Marks()->Visible();
  }
  // Has to come before the labels are measured, since their texts, and so the left margin, depend
  // on the range and step.
  FLeftAxis->Adjust(lo, hi);

  // Room for the axis labels and titles, and above the plot for the marks of the tallest bars.
  C->Font()->Assign(FLeftAxis->LabelsFont());
  int labelW = 0;
  // The extra half step lets the top label take part even if repeated adding has drifted slightly
  // past the maximum.
  for (double v = FLeftAxis->AxisMin(); v <= FLeftAxis->AxisMax() + FLeftAxis->AxisIncrement() / 2;
       v += FLeftAxis->AxisIncrement())
    labelW = std::max(labelW, C->TextWidth(FormatFloat("#,##0.###", v)));
  int lineH = C->TextHeight("Wg");
  TRect plot = r;
  if (FLeftAxis->Visible()) plot.Left += labelW + Px(C, 8);
  if (!FLeftAxis->Title()->Caption().empty()) plot.Left += lineH + Px(C, 4);
  if (FBottomAxis->Visible()) plot.Bottom -= lineH + Px(C, 6);
  if (!FBottomAxis->Title()->Caption().empty()) plot.Bottom -= lineH + Px(C, 4);
  if (marks) {
    int arrow = 0;
    for (TChartSeries* s : FSeries)
      if (s->Active() && s->Marks()->Visible()) arrow = std::max(arrow, s->Marks()->ArrowLength());
    arrow = Px(C, arrow);
    // The longest arrow among the active series is used, so that the marks of the tallest bars fit
    // above the plot. Room below is needed only with negative values, whose marks hang down.
    plot.Top += arrow + lineH + Px(C, 6);
    if (lo < 0) plot.Bottom -= arrow + lineH + Px(C, 6);
  }
  plot.Top += lineH / 2;  // half a label above the top tick
  // In a very small window the margins can use up everything. A plot of at least 10 screen pixels
  // each way keeps its sides in the right order and the slots wider than zero.
  if (plot.Right - plot.Left < Px(C, 10)) plot.Right = plot.Left + Px(C, 10);
  if (plot.Bottom - plot.Top < Px(C, 10)) plot.Bottom = plot.Top + Px(C, 10);
  // Stored before anything is drawn in it, because CalcXPos, BarBounds and DrawAxes read this
  // rectangle.
  FChartRect = plot;
  // The start is the bottom pixel row and the end is the top, which makes larger values go up. The
  // bottom edge is exclusive, hence the - 1.
  FLeftAxis->SetPixels(plot.Bottom - 1, plot.Top);
  FBottomAxis->SetPixels(plot.Left, plot.Right);

  if (FBackWall->Brush()->Style() != bsClear) {
    C->Brush()->Assign(FBackWall->Brush());
    C->FillRect(plot);
  }
  if (FBackWall->Pen()->Visible()) {
    C->Pen()->Assign(FBackWall->Pen());
    // The frame must not fill its inside, or it would cover the wall just painted.
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(plot);
  }
  DrawAxes(C);
  // Axis titles: the left one reads upwards.
  if (!FLeftAxis->Title()->Caption().empty()) {
    C->Font()->Assign(FLeftAxis->Title()->Font());
    // Orientation counts tenths of a degree, so 900 turns the text by 90 degrees.
    C->Font()->SetOrientation(900);
    const String& t = FLeftAxis->Title()->Caption();
    C->Brush()->SetStyle(bsClear);
    // Upward text starts at its lower end, so half its length is added to the plot's middle: for a
    // plot from 20 to 220 and text 80 long it starts at 160 and ends at 80, centred on 120.
    C->TextOut(r.Left, (plot.Top + plot.Bottom + C->TextWidth(t)) / 2, t);
    // Turns the canvas font level again for the text drawn after this.
    C->Font()->SetOrientation(0);
  }
  if (!FBottomAxis->Title()->Caption().empty()) {
    C->Font()->Assign(FBottomAxis->Title()->Font());
    const String& t = FBottomAxis->Title()->Caption();
    C->Brush()->SetStyle(bsClear);
    C->TextOut((plot.Left + plot.Right - C->TextWidth(t)) / 2, plot.Bottom + lineH + Px(C, 6), t);
  }
  // Bars and marks are drawn in two passes, so that no series' bars cover the marks of another.
  for (TChartSeries* s : FSeries)
    if (s->Active()) s->DrawValues(C);
  for (TChartSeries* s : FSeries)
    if (s->Active()) s->DrawMarks(C);
}

// The caller owns the bitmap and must delete it. Until the return it is held by a unique_ptr, so
// it is freed if drawing throws.
TBitmap* TCustomChart::CreateBitmap() {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  TRect r = ClientRect();
  bmp->SetSize(r.Width(), r.Height());
  Draw(bmp->Canvas(), Rect(0, 0, r.Width(), r.Height()));
  return bmp.release();
}

void TCustomChart::SaveToBitmapFile(const String& FileName) {
  // Takes over the bitmap from CreateBitmap, so it is freed even when saving fails.
  std::unique_ptr<TBitmap> bmp(CreateBitmap());
  bmp->SaveToFile(FileName);
}

// ================================================================ TDBChart

KELM_PUBLISH(TChart) {}
KELM_PUBLISH(TDBChart) {}

// Series without a dataset keep their points, and one whose dataset is in the middle of an edit is
// passed over, as CheckDataSource decides for each.
void TDBChart::RefreshData() {
  for (int i = 0; i < SeriesCount(); ++i) Series(i)->CheckDataSource();
}
