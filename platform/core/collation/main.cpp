// kelm-collation <file>: builds the program's collation (ICU's pinyin with GB2312's first
// level in its code order, CollationRules.h) and its rank table, and writes both to <file> for
// the program to open, rewriting the file only when its content changes. The first level's
// characters come from the system's GB2312 converter (iconv): rows 16 to 55, B0A1 to D7F9. The
// build stops when the converter or ICU fails, when the collator built does not order the first
// level as GB2312, or when no rank table comes of it.
#include "core/collation/CollationRules.h"

#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& Why) {
  std::fprintf(stderr, "kelm-collation: %s\n", Why.c_str());
  return 1;
}

// GB2312's first level in code order, each character one UTF-16 unit; "" when the converter
// fails or answers otherwise.
std::u16string LevelOneOfGb2312() {
  iconv_t cd = ::iconv_open("UTF-16LE", "GB2312");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::u16string out;
  for (int row = 0xB0; row <= 0xD7; ++row)
    for (int cell = 0xA1; cell <= (row == 0xD7 ? 0xF9 : 0xFE); ++cell) {
      char in[2] = {static_cast<char>(row), static_cast<char>(cell)}, got[8];
      char *from = in, *to = got;
      std::size_t left = 2, room = sizeof got;
      if (::iconv(cd, &from, &left, &to, &room) == static_cast<std::size_t>(-1) || sizeof got - room != 2) {
        ::iconv_close(cd);
        return {};
      }
      out += static_cast<char16_t>(static_cast<unsigned char>(got[0]) | static_cast<unsigned char>(got[1]) << 8);
    }
  ::iconv_close(cd);
  return out;
}

std::string Hex(unsigned Code) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", Code);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: kelm-collation <file>");
  const std::u16string levelOne = LevelOneOfGb2312();
  if (levelOne.size() != 3755) return Fail("GB2312's first level cannot be read from iconv");
  UErrorCode e = U_ZERO_ERROR;
  std::unique_ptr<UCollator, void (*)(UCollator*)> pinyin(ucol_open("zh@collation=pinyin", &e), ucol_close);
  if (U_FAILURE(e)) return Fail(std::string("the pinyin collation is not available: ") + u_errorName(e));
  const std::u16string rules = ProgramCollationRules(pinyin.get(), levelOne);
  UParseError where{};
  std::unique_ptr<UCollator, void (*)(UCollator*)> built(
      ucol_openRules(reinterpret_cast<const UChar*>(rules.data()), static_cast<int32_t>(rules.size()), UCOL_DEFAULT,
                     UCOL_DEFAULT, &where, &e),
      ucol_close);
  if (U_FAILURE(e)) return Fail(std::string("the rules do not build: ") + u_errorName(e));
  for (std::size_t i = 1; i < levelOne.size(); ++i) {
    const UChar a = levelOne[i - 1], b = levelOne[i];
    if (ucol_strcoll(built.get(), &a, 1, &b, 1) != UCOL_LESS)
      return Fail("U+" + Hex(a) + " and U+" + Hex(b) + " are not in GB2312's order");
  }
  // The ranks of the collator as the program compares with it: its script order as the
  // program sets it when it opens the collator (core/Collation.cpp).
  std::vector<std::uint16_t> ranks;
  {
    std::unique_ptr<UCollator, void (*)(UCollator*)> program(ucol_clone(built.get(), &e), ucol_close);
    const int32_t none = UCOL_REORDER_CODE_NONE;
    if (U_SUCCESS(e)) ucol_setReorderCodes(program.get(), &none, 1, &e);
    if (U_FAILURE(e)) return Fail(std::string("the collator cannot be copied: ") + u_errorName(e));
    ranks = CollationRanks(program.get());
  }
  if (std::count(ranks.begin(), ranks.end(), 0) == static_cast<std::ptrdiff_t>(ranks.size()))
    return Fail("the rank table cannot be worked out");
  const int32_t size = ucol_cloneBinary(built.get(), nullptr, 0, &e);
  std::string binary(static_cast<std::size_t>(size), '\0');
  e = U_ZERO_ERROR;
  ucol_cloneBinary(built.get(), reinterpret_cast<uint8_t*>(binary.data()), size, &e);
  if (U_FAILURE(e)) return Fail(std::string("the collator cannot be saved: ") + u_errorName(e));
  const std::string content = WriteBuiltCollation(U_ICU_VERSION, levelOne, ranks, binary);
  std::ifstream old(argv[1], std::ios::binary);
  std::string existing((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  if (old && existing == content) return 0;
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  return file.good() ? 0 : Fail(std::string("cannot write ") + argv[1]);
}
