#pragma once
// A printer list of the PDF printer alone, for benchmarks that print to PDF whatever printers
// the machine has.
#include "print/Printers.h"

#include <memory>
#include <vector>

namespace bench {

class TPdfOnly : public TPrinterSource {
public:
  std::vector<std::unique_ptr<TPrintDevice>> Devices() override {
    std::vector<std::unique_ptr<TPrintDevice>> out;
    out.push_back(CreatePdfPrintDevice());
    return out;
  }
};

}  // namespace bench
