// The grid's own interchange format (and, for any other bytes, tab-separated text) read into
// a shown grid over a small table, as a paste or an import from a file does. The table is
// made anew for each input, so that what one input wrote cannot change the next.
#include "FuzzSupport.h"

#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpExp.h"

#include "core/Streams.h"
#include "data/MemDataSet.h"
#include "gui/Application.h"
#include "gui/Forms.h"

#include <cstring>

KELM_FUZZ_TARGET({
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* grid = new TDBGridEh(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, 380, 280);
  auto* ds = new TMemDataSet(form.get());
  ds->FieldDefs()->Add("Code", ftString, 10);
  ds->FieldDefs()->Add("Amount", ftFloat);
  ds->FieldDefs()->Add("Qty", ftInteger);
  ds->FieldDefs()->Add("Day", ftDateTime);
  ds->FieldDefs()->Add("Note", ftMemo);
  for (int i = 1; i <= 3; ++i)
    ds->AddRow({Variant("R" + IntToStr(i)), Variant(double(i)), Variant(i), Variant(45000.0 + i), Variant("n")});
  auto* source = new TDataSource(form.get());
  source->SetDataSet(ds);
  grid->SetDataSource(source);
  ds->Open();
  for (const char* f : {"Code", "Amount", "Qty", "Day", "Note"}) grid->Columns()->AddColumn()->SetFieldName(f);
  const bool interchange = Size >= 7 && std::memcmp(Data, "VCLDBIF", 7) == 0;
  auto s = fuzz::StreamOf(Data, Size);
  try {
    if (interchange) ImportDBGridEhFromStream(NewImporter<TDBGridEhImportAsVCLDBIF>, grid, s.get(), true);
    else ImportDBGridEhFromStream(NewImporter<TDBGridEhImportAsText>, grid, s.get(), true);
  } catch (const Exception&) {
  }
  if (ds->State() != dsBrowse) ds->Cancel();
  return 0;
})
