#include "FuzzSupport.h"

#include "core/Streams.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Dialogs.h"
#include "gui/Graphics.h"
#include "gui/MessageBox.h"
#include "print/Printers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzz {

namespace {

// No system printer is asked for: the PDF printer alone, so that a run does not depend on
// the machine and loses no time in the print system.
class TNoSystemPrinters : public TPrinterSource {
public:
  std::vector<std::unique_ptr<TPrintDevice>> Devices() override { return {}; }
};

int gBoxes = 0;

String& WorkFolder() {
  static String folder;
  return folder;
}

}  // namespace

void Init(int* argc, char*** argv, TTarget Target) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Settings the libraries write stay out of the user's own.
  char tmpl[] = "/tmp/kelm-fuzz-XXXXXX";
  if (::mkdtemp(tmpl)) {
    WorkFolder() = String(tmpl) + "/";
    ::setenv("XDG_CONFIG_HOME", tmpl, 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(WorkFolder(), ec);
    });
  }
  InitApplication(*argc, *argv);
  SetPrinterSource(std::make_unique<TNoSystemPrinters>());
  SetMessageBoxHook([](const String&, const String&, int Flags) {
    ++gBoxes;
    TDialogRequest q;
    q.Flags = Flags;
    return CancelResultOf(q);
  });
  SetDialogHook([](TDialogRequest& Request) {
    Request.Result = CancelResultOf(Request);
    return true;
  });
  // What a library sets up once for the whole process on first use (cursors, fonts, class
  // tables) is set up here, so that no input is told it leaked it.
  if (Target) Target(nullptr, 0);
}

int BoxesShown() { return gBoxes; }

std::unique_ptr<TMemoryStream> StreamOf(const std::uint8_t* Data, std::size_t Size) {
  auto m = std::make_unique<TMemoryStream>();
  if (Size) m->WriteBuffer(Data, static_cast<Int64>(Size));
  m->SetPosition(0);
  return m;
}

String TextOf(const std::uint8_t* Data, std::size_t Size) {
  return Size ? String(reinterpret_cast<const char*>(Data), Size) : String();
}

String FileOf(const std::uint8_t* Data, std::size_t Size, const char* Extension) {
  const String path = WorkFolder() + "input" + Extension;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(Data),
                                                                 static_cast<std::streamsize>(Size));
  return path;
}

std::unique_ptr<TBitmap> PageBitmap(int Width, int Height) {
  auto b = std::make_unique<TBitmap>();
  b->SetWidth(Width);
  b->SetHeight(Height);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect({0, 0, Width, Height});
  return b;
}

}  // namespace fuzz
