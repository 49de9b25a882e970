#pragma once
// Compound documents, the container of .xls workbooks: a file of sectors holding a directory
// of storages and streams, each stream a chain of sectors (or of mini sectors, for small
// ones). Reading works from bytes in memory: every sector number, chain, directory link and
// size is checked against the bytes there are, so a damaged or hostile file raises
// ECompoundFileError with the reason instead of reading anywhere else. Writing makes a file
// of one stream, as a workbook is saved.
// Declares ECompoundFileError, TCompoundFile and CompoundFileOf.
#include "core/Exceptions.h"

#include <cstdint>
#include <string_view>
#include <vector>

KELM_EXCEPTION(ECompoundFileError, Exception);

class TCompoundFile {
public:
  // Reads the header, the sector table and the directory; the bytes must outlive the object.
  explicit TCompoundFile(std::string_view Bytes);

  // Whether the root storage holds a stream of that name (compared without regard to case).
  bool HasStream(std::string_view Name) const;
  // The whole stream; ECompoundFileError when it is missing, damaged or larger than MaxSize.
  String ReadStream(std::string_view Name, std::uint64_t MaxSize) const;

private:
  struct TEntry {
    String Name;  // UTF-8
    Byte Type = 0;
    std::uint32_t Left = 0, Right = 0, Child = 0, Start = 0;
    std::uint64_t Size = 0;
  };
  void ReadHeader();
  void ReadSectorTable();
  void ReadDirectory();
  void ReadMiniTable();
  std::vector<std::uint32_t> Chain(const std::vector<std::uint32_t>& Table, std::uint32_t Start, std::size_t Limit) const;
  String ReadChain(std::uint32_t Start, std::uint64_t Size) const;
  String ReadMiniChain(std::uint32_t Start, std::uint64_t Size) const;
  const TEntry* FindInRoot(std::string_view Name) const;
  const Byte* Sector(std::uint32_t Index) const;

  std::string_view FBytes;
  std::uint32_t FSectorSize = 512, FMiniSectorSize = 64, FMiniCutoff = 4096;
  std::uint32_t FDirStart = 0, FMiniTableStart = 0, FMiniTableCount = 0, FDifatStart = 0, FDifatCount = 0;
  std::uint32_t FFatCount = 0;
  std::vector<std::uint32_t> FFat, FMiniFat;
  std::vector<TEntry> FEntries;
  String FMiniStream;
};

// A compound document whose root storage holds the one stream Name (at most 31 characters of
// ASCII): 512-byte sectors, the stream padded with zeros to 4096 bytes at least so that it
// lies in ordinary sectors, as the spreadsheet programs save a workbook.
String CompoundFileOf(std::string_view Name, std::string_view Stream);
