#pragma once
// A printer list of the PDF printer alone, for benchmarks that print to PDF whatever printers
// the machine has; and what the programs that read PDFs find in one.
#include "print/Printers.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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

// What a shell command prints on its standard output.
inline std::string CommandOutput(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// What pdfinfo says of a PDF: its page count, -1 when it cannot read it.
inline int PdfPages(const std::string& File) {
  const std::string info = CommandOutput("pdfinfo '" + File + "' 2>/dev/null");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// How many rectangles a PDF draws: its "re" operators, counted in the text qpdf writes out.
inline long PdfRectangles(const std::string& File) {
  const std::string open = File + ".qdf";
  CommandOutput("qpdf --qdf --object-streams=disable '" + File + "' '" + open + "' 2>/dev/null");
  const long count = std::atol(CommandOutput("grep -a -c ' re$' '" + open + "'").c_str());
  std::filesystem::remove(open);
  return count;
}

}  // namespace bench
