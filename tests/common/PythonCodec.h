#pragma once
// A text encoded by Python's codec of that name, an encoder independent of the system's: the
// bytes other programs would write. The UTF-16 codecs and "utf-8-sig" start with their byte
// order mark ("utf-16-be", which Python writes without one, is given one too).
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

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

// Bytes as hex digits, two a byte (Python's bytes.hex), and back (bytes.fromhex): how tests hand
// texts of any bytes to Python line by line.
inline String BytesHex(std::string_view Bytes) {
  static const char digits[] = "0123456789abcdef";
  String r;
  for (char c : Bytes) {
    r += digits[static_cast<unsigned char>(c) >> 4];
    r += digits[static_cast<unsigned char>(c) & 15];
  }
  return r;
}
inline String HexBytes(std::string_view Hex) {
  String r;
  for (std::size_t i = 0; i + 1 < Hex.size(); i += 2)
    r += static_cast<char>(std::stoi(String(Hex.substr(i, 2)), nullptr, 16));
  return r;
}

// A Python program run over a file of Input (its path the program's argv[1]): its output's lines.
inline std::vector<String> PythonOutputLines(const String& Program, const String& Input) {
  TempFolder dir;
  dir.Write("in.txt", Input);
  dir.Write("run.py", Program);
  const TCommandRun run = RunCommand("/usr/bin/python3 " + Quoted(dir / "run.py") + " " + Quoted(dir / "in.txt"));
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<String> lines;
  std::istringstream out(run.Output);
  for (String line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

// Python's reading of a text file's bytes by the rule the program reads them by, as a
// definition of read(b) to put in a program: UTF-8 after its mark, UTF-16 after its mark (half
// a unit at the end the replacement character), UTF-8 when the bytes are, else GB18030, a byte
// of no character a stray one (surrogateescape: U+DC80..U+DCFF, as the program holds it).
inline constexpr const char* kPythonReadsAFile =
    "def read(b):\n"
    "    if b[:3] == b'\\xef\\xbb\\xbf': return b[3:].decode('utf-8', 'surrogateescape')\n"
    "    if b[:2] in (b'\\xff\\xfe', b'\\xfe\\xff'):\n"
    "        codec = 'utf-16-le' if b[:2] == b'\\xff\\xfe' else 'utf-16-be'\n"
    "        odd = len(b) % 2\n"
    "        return b[2:len(b) - odd].decode(codec, 'surrogatepass') + '\\ufffd' * odd\n"
    "    try:\n"
    "        return b.decode('utf-8')\n"
    "    except UnicodeDecodeError:\n"
    "        return b.decode('gb18030', 'surrogateescape')\n";
