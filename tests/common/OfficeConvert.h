#pragma once
// Converts a file with the office suite (headless) and answers the converted file's content;
// the suite missing fails the test.
//
// The conversions of one test process share one profile of the suite, made at the first. Its
// settings name the suite's own version as the last one that ran: a headless conversion never
// records that itself, so without it every start counts as the first after an upgrade and the
// suite runs its drawing self-tests, seconds of work per file.
#include "TempFolder.h"
#include "core/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace office_convert {

// The suite's version as its settings write it ("7.4"), from `soffice --version`; '' when
// unknown (then the profile says nothing of it, and conversions are slower but the same).
inline String SuiteVersion() {
  String version;
  if (FILE* f = ::popen("soffice --version 2>/dev/null", "r")) {
    char line[256];
    if (std::fgets(line, sizeof line, f)) {
      // "LibreOffice 7.4.7.2 40(Build:2)": the second word, to its second dot.
      String text = line;
      String::size_type start = text.find(' ');
      if (start != String::npos) {
        String word = text.substr(start + 1, text.find(' ', start + 1) - start - 1);
        String::size_type dot = word.find('.');
        if (dot != String::npos) version = word.substr(0, word.find('.', dot + 1));
      }
    }
    ::pclose(f);
  }
  return version;
}

// The process's profile folder, seeded with its settings the first time.
inline const TempFolder& Profile() {
  static std::unique_ptr<TempFolder> profile = [] {
    auto folder = std::make_unique<TempFolder>();
    String version = SuiteVersion();
    String items;
    if (!version.empty())
      items = "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
              "oor:op=\"fuse\"><value>" + version + "</value></prop></item>\n";
    folder->Write("user/registrymodifications.xcu",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                  "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
                      items + "</oor:items>\n");
    return folder;
  }();
  return *profile;
}

}  // namespace office_convert

// File converted into Dir/out with the filter (e.g. "csv:Text - txt - csv (StarCalc):44,34,76"),
// read with InFilter when one is given (e.g. "Text - txt - csv (StarCalc):59,34,85": the suite
// names a text's encoding by its number, 85 GB18030, 76 UTF-8).
inline String ConvertWithOffice(const TempFolder& Dir, const String& File, const String& Filter, const String& OutExt,
                                const String& InFilter = String()) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    ADD_FAILURE() << "soffice is missing: install libreoffice-calc-nogui and libreoffice-writer-nogui";
    return "";
  }
  String cmd = "timeout 300 soffice -env:UserInstallation=file://" + office_convert::Profile().Path() +
               " --headless --norestore" + (InFilter.empty() ? String() : " --infilter='" + InFilter + "'") +
               " --convert-to '" + Filter + "' --outdir '" + Dir.Path() + "out' '" + File +
               "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  String name = ChangeFileExt(ExtractFileName(File), OutExt);
  return Dir.Read("out/" + name);
}
