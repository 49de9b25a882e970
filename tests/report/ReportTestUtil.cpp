/*
 * Passes report definitions through memory streams as text, and prints prepared pages under a
 * printer source swapped in for the length of one call.
 */
#include "ReportTestUtil.h"

#include "core/Streams.h"
#include "gui/TreeView.h"
#include "report/model/frxClass.h"
#include "report/store/frxPreviewPages.h"
#include "report/common/frxPrinter.h"

#include "core/Scope.h"
#include "../platform/print/PrintTestUtil.h"

String SaveText(TfrxReport& r, bool SaveDefaultValues) {
  TMemoryStream s;
  r.SaveToStream(&s, true, SaveDefaultValues);
  return StreamText(s);
}

void LoadText(TfrxReport& r, const String& Text) {
  TMemoryStream s;
  s.WriteBuffer(Text.data(), static_cast<Int64>(Text.size()));
  // Writing leaves the position at the end, so without this the load would start past the text.
  s.SetPosition(0);
  r.LoadFromStream(&s);
}

// The explicit size keeps zero bytes, which would otherwise end the text early.
String StreamText(TMemoryStream& S) { return String(static_cast<const char*>(S.Memory()), S.Size()); }

TTreeNode* FindNode(TTreeView* Tree, const String& Text) {
  for (int i = 0; i < Tree->Items()->Count(); ++i)
    if (Tree->Items()->Item(i)->Text() == Text) return Tree->Items()->Item(i);
  return nullptr;
}

bool PrintToPdf(TfrxReport& r, const String& File) {
  auto log = std::make_shared<printtest::TJobLog>();
  std::unique_ptr<TPrinterSource> old =
      SetPrinterSource(std::make_unique<printtest::TTestSource>(std::vector<String>{}, log, true));
  ResetReportPrinters();
  TScopeExit restore([&] {
    SetPrinterSource(std::move(old));
    ResetReportPrinters();
  });
  r.PrintOptions()->SetShowDialog(false);
  ReportPrinters()->SelectPrinter(ReportPrinters()->IndexOfName("PDF"));
  ReportPrinters()->CurrentPrinter()->OutputFileName = File;
  // The result is worked out before the scope exit runs, so the whole print still sees the test
  // source.
  return static_cast<TfrxPreviewPages*>(r.PreviewPages())->Print();
}
