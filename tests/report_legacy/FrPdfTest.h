#pragma once
// The older engine's tests that print: the engine's fresh globals, and the test printers with
// their PDF printer in place of the machine's.
#include "FrTestSupport.h"
#include "../platform/print/PrintTestUtil.h"

namespace frtest {

class TPdfPrintTest : public TEngineTest {
protected:
  void SetUp() override {
    TEngineTest::SetUp();
    Log = std::make_shared<printtest::TJobLog>();
    FOld = SetPrinterSource(std::make_unique<printtest::TTestSource>(std::vector<String>{}, Log, true));
    FreeGlobalPrinter();
    Printer()->Refresh();
  }
  void TearDown() override {
    SetPrinterSource(std::move(FOld));
    FreeGlobalPrinter();
    TEngineTest::TearDown();
  }
  std::shared_ptr<printtest::TJobLog> Log;

private:
  std::unique_ptr<TPrinterSource> FOld;
};

}  // namespace frtest
