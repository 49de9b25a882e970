/*
 * Reads and writes OLE compound files, in which streams are stored as chains of fixed-size
 * sectors. The constructor loads the header, the sector table, the directory and the small-stream
 * table in that order, because each step needs what the earlier ones stored. ReadStream then looks
 * a name up among the root's entries and follows either the ordinary or the small-sector chain,
 * depending on the stream's size. CompoundFileOf works the other way and lays out a new file
 * holding one stream. Both directions report failures as ECompoundFileError.
 */
#include "core/CompoundFile.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
constexpr std::size_t kHeaderDifat = 109;
constexpr std::size_t kEntrySize = 128;
constexpr Byte kStreamEntry = 2, kRootEntry = 5;

std::uint16_t U16(const Byte* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, so a top byte of 0x80 or more does not overflow a signed
// int. Reading bytewise also makes host byte order and alignment irrelevant.
std::uint32_t U32(const Byte* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

[[noreturn]] void Damaged(const char* Why) { throw ECompoundFileError(Why); }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for a negative char other than EOF.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

TCompoundFile::TCompoundFile(std::string_view Bytes) : FBytes(Bytes) {
  ReadHeader();
  ReadSectorTable();
  ReadDirectory();
  ReadMiniTable();
}

const Byte* TCompoundFile::Sector(std::uint32_t Index) const {
  // The header takes the place of one sector, so sector 0 starts at byte 512 when sectors have 512
  // bytes. The sum is 64-bit so that a large index cannot wrap round to a valid offset.
  std::uint64_t at = (std::uint64_t(Index) + 1) * FSectorSize;
  if (at + FSectorSize > FBytes.size()) Damaged(SCfSectorPastEnd);
  return reinterpret_cast<const Byte*>(FBytes.data()) + at;
}

void TCompoundFile::ReadHeader() {
  static const Byte kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // The header's list of 109 sector numbers starts at 0x4C and ends exactly at byte 512, so this
  // size check covers every header read here and in ReadSectorTable.
  if (FBytes.size() < 512 || std::memcmp(FBytes.data(), kSignature, 8) != 0) Damaged(SCfNoHeader);
  const auto* h = reinterpret_cast<const Byte*>(FBytes.data());
  const std::uint16_t shift = U16(h + 0x1E), miniShift = U16(h + 0x20);
  if (U16(h + 0x1C) != 0xFFFE || (shift != 9 && shift != 12) || miniShift != 6) Damaged(SCfSectorSizes);
  // The accepted shifts give sectors of 512 (9) or 4096 (12) bytes, and small sectors of 64 (6).
  FSectorSize = 1u << shift;
  FMiniSectorSize = 1u << miniShift;
  FFatCount = U32(h + 0x2C);
  FDirStart = U32(h + 0x30);
  FMiniCutoff = U32(h + 0x38);
  FMiniTableStart = U32(h + 0x3C);
  FMiniTableCount = U32(h + 0x40);
  FDifatStart = U32(h + 0x44);
  FDifatCount = U32(h + 0x48);
  if (FMiniCutoff != 4096) Damaged(SCfSmallLimit);
}

// The sector table lies in the sectors the header lists, and then those the chain of list
// sectors names; there can be no more of them than sectors in the file.
void TCompoundFile::ReadSectorTable() {
  const std::uint64_t sectors = FBytes.size() / FSectorSize - 1;
  if (FFatCount == 0 || FFatCount > sectors) Damaged(SCfTableSize);
  std::vector<std::uint32_t> fatSectors;
  const auto* h = reinterpret_cast<const Byte*>(FBytes.data());
  for (std::size_t i = 0; i < kHeaderDifat && fatSectors.size() < FFatCount; ++i) fatSectors.push_back(U32(h + 0x4C + 4 * i));
  std::uint32_t next = FDifatStart;
  // The last number in a list sector links to the next list sector, which leaves 127 table sector
  // numbers in a sector of 512 bytes.
  const std::size_t perSector = FSectorSize / 4 - 1;
  for (std::uint32_t n = 0; fatSectors.size() < FFatCount; ++n) {
    // Counting n against FDifatCount ends a list that links back to itself before it has supplied
    // enough numbers.
    if (n >= FDifatCount || n > sectors || next >= sectors) Damaged(SCfTableListCut);
    const Byte* s = Sector(next);
    for (std::size_t i = 0; i < perSector && fatSectors.size() < FFatCount; ++i) fatSectors.push_back(U32(s + 4 * i));
    next = U32(s + 4 * perSector);
  }
  FFat.reserve(std::size_t(FFatCount) * (FSectorSize / 4));
  for (std::uint32_t index : fatSectors) {
    if (index >= sectors) Damaged(SCfTableSectorPastEnd);
    const Byte* s = Sector(index);
    for (std::uint32_t i = 0; i < FSectorSize / 4; ++i) FFat.push_back(U32(s + 4 * i));
  }
  // Entries naming sectors the file does not have are cut off by the chains' checks.
  FFat.resize(std::min<std::size_t>(FFat.size(), sectors));
}

// Follows Table from Start to the end mark and returns the sector numbers in order. Limit is the
// longest chain accepted, and it is also what stops a loop: with Limit 2, 5 to 6 to end gives {5,
// 6}, while a third sector raises. Free and other special marks are larger than the table and
// raise as leaving it.
std::vector<std::uint32_t> TCompoundFile::Chain(const std::vector<std::uint32_t>& Table, std::uint32_t Start,
                                                 std::size_t Limit) const {
  std::vector<std::uint32_t> out;
  for (std::uint32_t at = Start; at != kEndOfChain;) {
    if (at >= Table.size()) Damaged(SCfChainLeaves);
    if (out.size() >= Limit) Damaged(SCfChainLoops);
    out.push_back(at);
    at = Table[at];
  }
  return out;
}

String TCompoundFile::ReadChain(std::uint32_t Start, std::uint64_t Size) const {
  if (Size == 0) return String();
  // Rounded up: 1000 bytes need two sectors of 512. As this is also the chain's limit, a chain
  // must have exactly this many sectors; a longer one raises in Chain and a shorter one just
  // below.
  const std::size_t needed = std::size_t((Size + FSectorSize - 1) / FSectorSize);
  const std::vector<std::uint32_t> chain = Chain(FFat, Start, needed);
  if (chain.size() < needed) Damaged(SCfStreamShort);
  String out;
  out.reserve(std::size_t(Size));
  for (std::uint32_t s : chain) {
    // The last sector may be used in part: for 1000 bytes the takes are 512 and 488.
    const std::size_t take = std::min<std::uint64_t>(FSectorSize, Size - out.size());
    out.append(reinterpret_cast<const char*>(Sector(s)), take);
  }
  return out;
}

// Same scheme as ReadChain, but the numbers come from FMiniFat and count 64-byte pieces of
// FMiniStream, which has no header: piece 3 starts at byte 192. If ReadMiniTable left both empty,
// a stream of nonzero size raises.
String TCompoundFile::ReadMiniChain(std::uint32_t Start, std::uint64_t Size) const {
  if (Size == 0) return String();
  const std::size_t needed = std::size_t((Size + FMiniSectorSize - 1) / FMiniSectorSize);
  const std::vector<std::uint32_t> chain = Chain(FMiniFat, Start, needed);
  if (chain.size() < needed) Damaged(SCfSmallStreamShort);
  String out;
  out.reserve(std::size_t(Size));
  for (std::uint32_t s : chain) {
    const std::uint64_t at = std::uint64_t(s) * FMiniSectorSize;
    if (at + FMiniSectorSize > FMiniStream.size()) Damaged(SCfSmallStreamPastArea);
    const std::size_t take = std::min<std::uint64_t>(FMiniSectorSize, Size - out.size());
    out.append(FMiniStream, std::size_t(at), take);
  }
  return out;
}

void TCompoundFile::ReadDirectory() {
  // A chain that visits no sector twice cannot be longer than the table, so that size serves as
  // the limit.
  const std::vector<std::uint32_t> chain = Chain(FFat, FDirStart, FFat.size());
  for (std::uint32_t s : chain) {
    const Byte* sector = Sector(s);
    for (std::uint32_t at = 0; at + kEntrySize <= FSectorSize; at += kEntrySize) {
      const Byte* e = sector + at;
      TEntry entry;
      // The stored length is in bytes and is capped at the 64 bytes the name field has, so a wrong
      // length does not read into the fields after it.
      const std::size_t nameBytes = std::min<std::size_t>(U16(e + 0x40), 64);
      for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
        std::uint16_t c = U16(e + i);
        if (c == 0) break;
        // Characters outside ASCII each become '?', one for every 16-bit unit.
        entry.Name += c < 0x80 ? char(c) : '?';
      }
      entry.Type = e[0x42];
      entry.Left = U32(e + 0x44);
      entry.Right = U32(e + 0x48);
      entry.Child = U32(e + 0x4C);
      entry.Start = U32(e + 0x74);
      entry.Size = U32(e + 0x78);
      // With 512-byte sectors the upper half of the size is ignored.
      if (FSectorSize == 4096) entry.Size |= std::uint64_t(U32(e + 0x7C)) << 32;
      // Unused entries are kept too, because the links and FEntries[0] address entries by their
      // position in the directory.
      FEntries.push_back(std::move(entry));
    }
  }
  if (FEntries.empty() || FEntries[0].Type != kRootEntry) Damaged(SCfNoRoot);
}

void TCompoundFile::ReadMiniTable() {
  const TEntry& root = FEntries[0];
  if (root.Size == 0 || FMiniTableCount == 0) return;
  // The root entry's start and size describe the area that holds the small streams. Bounding the
  // size by the table first also bounds how far ReadChain can follow a looping chain.
  if (root.Size > std::uint64_t(FFat.size()) * FSectorSize) Damaged(SCfSmallAreaTooLarge);
  FMiniStream = ReadChain(root.Start, root.Size);
  for (std::uint32_t s : Chain(FFat, FMiniTableStart, FMiniTableCount)) {
    const Byte* sector = Sector(s);
    for (std::uint32_t i = 0; i < FSectorSize / 4; ++i) FMiniFat.push_back(U32(sector + 4 * i));
  }
  // Entries beyond the area are dropped, so Chain rejects them: an area of 640 bytes keeps 10.
  FMiniFat.resize(std::min<std::size_t>(FMiniFat.size(), FMiniStream.size() / FMiniSectorSize));
}

// The root storage's children form a tree through their left and right links; each entry is
// visited once, so crossed links end the walk instead of looping.
const TCompoundFile::TEntry* TCompoundFile::FindInRoot(std::string_view Name) const {
  // Both links are followed whatever the names' order, so the search does not rely on a sorted
  // tree. Child is read for the root alone, so streams inside nested storages are not found.
  std::vector<bool> seen(FEntries.size());
  std::vector<std::uint32_t> pending{FEntries[0].Child};
  while (!pending.empty()) {
    std::uint32_t i = pending.back();
    pending.pop_back();
    if (i == kNoStream || i >= FEntries.size() || seen[i]) continue;
    seen[i] = true;
    const TEntry& e = FEntries[i];
    if (e.Type == kStreamEntry && SameName(e.Name, Name)) return &e;
    pending.push_back(e.Left);
    pending.push_back(e.Right);
  }
  return nullptr;
}

bool TCompoundFile::HasStream(std::string_view Name) const { return FindInRoot(Name) != nullptr; }

String TCompoundFile::ReadStream(std::string_view Name, std::uint64_t MaxSize) const {
  const TEntry* e = FindInRoot(Name);
  if (!e) Damaged(SCfStreamMissing);
  if (e->Size > MaxSize) Damaged(SCfStreamTooLarge);
  // The size alone decides where the data lies: 4095 bytes are in the small area, 4096 in ordinary
  // sectors.
  if (e->Size < FMiniCutoff) return ReadMiniChain(e->Start, e->Size);
  if (e->Size > std::uint64_t(FFat.size()) * FSectorSize) Damaged(SCfStreamPastFile);
  return ReadChain(e->Start, e->Size);
}

// ---------------------------------------------------------------- writing

namespace {

constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu, kFatSector = 0xFFFFFFFDu, kDifatSector = 0xFFFFFFFCu;
constexpr std::size_t kSector = 512, kPerSector = kSector / 4, kSmallStreamLimit = 4096;

// Overwrites bytes in place, lowest first; Out must already reach past At + 1.
void PutU16(String& Out, std::size_t At, std::uint32_t V) {
  Out[At] = char(V & 0xFF);
  Out[At + 1] = char((V >> 8) & 0xFF);
}
void PutU32(String& Out, std::size_t At, std::uint32_t V) {
  PutU16(Out, At, V & 0xFFFF);
  PutU16(Out, At + 2, V >> 16);
}

// One directory entry at At: its name, kind, black colour, links, first sector and size.
void PutEntry(String& Out, std::size_t At, std::string_view Name, Byte Type, std::uint32_t Child,
              std::uint32_t Start, std::uint32_t Size) {
  for (std::size_t i = 0; i < Name.size(); ++i) PutU16(Out, At + 2 * i, static_cast<unsigned char>(Name[i]));
  // The length counts the closing zero and is in bytes: "Root Entry" has 10 characters and gives
  // 22. The zero itself is already in the cleared buffer.
  PutU16(Out, At + 0x40, Name.empty() ? 0 : std::uint32_t(Name.size() + 1) * 2);
  Out[At + 0x42] = char(Type);
  Out[At + 0x43] = Type ? 1 : 0;
  PutU32(Out, At + 0x44, kNoStream);
  PutU32(Out, At + 0x48, kNoStream);
  PutU32(Out, At + 0x4C, Child);
  PutU32(Out, At + 0x74, Start);
  PutU32(Out, At + 0x78, Size);
}

}  // namespace

String CompoundFileOf(std::string_view Name, std::string_view Stream) {
  // 31 characters and the closing zero fill the 64-byte name field; callers must keep to this.
  assert(Name.size() <= 31);
  if (Stream.size() > 0xFFFFFFFFu - kSector) throw ECompoundFileError(SCfStreamTooLargeToWrite);
  // A shorter stream is padded with zeros to 4096 bytes so that no small area is needed. The
  // padded size is the one recorded: 100 bytes written read back as 4096.
  const std::size_t streamBytes = std::max(Stream.size(), kSmallStreamLimit);
  const std::size_t streamSectors = (streamBytes + kSector - 1) / kSector;
  // The sector table covers every sector, its own and those of the list of its sectors (the
  // header lists 109, each further list sector 127).
  std::size_t fat = 1, difat = 0;
  // The table must also describe its own sectors, so the count is raised until it fits. For a
  // 4096-byte stream, 1 table, 1 directory and 8 stream sectors make 10, within the 128 entries of
  // one table sector.
  for (;; ++fat) {
    // Rounded up: 110 to 236 table sectors need one list sector, 237 need two.
    difat = fat > kHeaderDifat ? (fat - kHeaderDifat + kPerSector - 2) / (kPerSector - 1) : 0;
    if (fat + difat + 1 + streamSectors <= fat * kPerSector) break;
  }
  // The order in the file is table, list sectors, directory, stream. With one table sector the
  // directory is sector 1 and the stream starts at 2.
  const std::uint32_t firstDifat = std::uint32_t(fat), dirSector = std::uint32_t(fat + difat),
                      firstStream = dirSector + 1;
  const std::size_t sectors = fat + difat + 1 + streamSectors;
  // Zero filling supplies the fields not written below, among them the small table's count, as
  // well as the stream's padding.
  String out((sectors + 1) * kSector, '\0');

  // Header.
  static const Byte kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), kSignature, 8);
  PutU16(out, 0x18, 0x003E);
  PutU16(out, 0x1A, 3);
  PutU16(out, 0x1C, 0xFFFE);
  PutU16(out, 0x1E, 9);
  PutU16(out, 0x20, 6);
  PutU32(out, 0x2C, std::uint32_t(fat));
  PutU32(out, 0x30, dirSector);
  PutU32(out, 0x38, std::uint32_t(kSmallStreamLimit));
  PutU32(out, 0x3C, kEndOfChain);
  PutU32(out, 0x44, difat ? firstDifat : kEndOfChain);
  PutU32(out, 0x48, std::uint32_t(difat));
  auto sectorAt = [](std::size_t Index) { return (Index + 1) * kSector; };
  // The sector table's sectors, listed in the header and then in the list sectors.
  for (std::size_t i = 0; i < fat; ++i) {
    // Number 109 goes to the start of the first list sector and number 236 to the start of the
    // second.
    const std::size_t slot = i < kHeaderDifat ? 0x4C + 4 * i
                                              : sectorAt(firstDifat + (i - kHeaderDifat) / (kPerSector - 1)) +
                                                    4 * ((i - kHeaderDifat) % (kPerSector - 1));
    PutU32(out, slot, std::uint32_t(i));
  }
  for (std::size_t i = fat; i < kHeaderDifat; ++i) PutU32(out, 0x4C + 4 * i, kFreeSector);
  for (std::size_t d = 0; d < difat; ++d) {
    const std::size_t base = sectorAt(firstDifat + d);
    for (std::size_t i = 0; i < kPerSector - 1; ++i)
      if (kHeaderDifat + d * (kPerSector - 1) + i >= fat) PutU32(out, base + 4 * i, kFreeSector);
    PutU32(out, base + 4 * (kPerSector - 1), d + 1 < difat ? firstDifat + std::uint32_t(d) + 1 : kEndOfChain);
  }
  // The sector table itself.
  for (std::size_t s = 0; s < fat * kPerSector; ++s) {
    // The tests follow the layout order, so each needs only an upper bound. For the 10-sector
    // file, entry 0 marks the table, 1 ends the directory, 2 to 8 each name the next sector, 9
    // ends the stream and 10 to 127 stay free.
    std::uint32_t v = kFreeSector;
    if (s < fat) v = kFatSector;
    else if (s < fat + difat) v = kDifatSector;
    else if (s == dirSector) v = kEndOfChain;
    else if (s < sectors) v = s + 1 < sectors ? std::uint32_t(s + 1) : kEndOfChain;
    PutU32(out, sectorAt(s / kPerSector) + 4 * (s % kPerSector), v);
  }
  // The directory: the root and the stream, then two empty entries.
  const std::size_t dir = sectorAt(dirSector);
  // Child 1 is the position of the stream's entry. Size 0 tells ReadMiniTable that there is no
  // small area.
  PutEntry(out, dir, "Root Entry", kRootEntry, 1, kEndOfChain, 0);
  PutEntry(out, dir + kEntrySize, Name, kStreamEntry, kNoStream, firstStream, std::uint32_t(streamBytes));
  // Empty entries are written out because a link left at zero would name entry 0, the root.
  PutEntry(out, dir + 2 * kEntrySize, "", 0, kNoStream, 0, 0);
  PutEntry(out, dir + 3 * kEntrySize, "", 0, kNoStream, 0, 0);
  std::memcpy(out.data() + sectorAt(firstStream), Stream.data(), Stream.size());
  return out;
}
