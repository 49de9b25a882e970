#pragma once
// A text encoded by Python's codec of that name, an encoder independent of the system's: the
// bytes other programs would write. The UTF-16 codecs and "utf-8-sig" start with their byte
// order mark ("utf-16-be", which Python writes without one, is given one too).
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

inline String EncodedByPython(const String& Utf8, const char* Codec) {
  TempFolder dir;
  dir.Write("text.txt", Utf8);
  dir.Write("encode.py",
            "import sys\n"
            "t = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
            "c = sys.argv[2]\n"
            "b = t.encode(c) if c != 'utf-16-be' else '\\ufeff'.encode(c) + t.encode(c)\n"
            "open(sys.argv[3], 'wb').write(b)\n");
  const TCommandRun run = RunCommand("/usr/bin/python3 " + Quoted(dir / "encode.py") + " " + Quoted(dir / "text.txt") +
                                     " " + Codec + " " + Quoted(dir / "bytes.bin"));
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  return dir.Read("bytes.bin");
}
