// Mappings on huge-page boundaries (core/HugePages.h): where they lie, how much they are, that
// they carry the advice, and that they go when given back; sizes that are no whole huge pages,
// and sizes the system cannot map, refused as memory is with nothing mapped.
#include "core/HugePages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t kTwoMiB = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

// Whether the small page at At is mapped: the system answers ENOMEM for one that is not.
bool PageMapped(const void* At) {
  unsigned char resident = 0;
  const auto page = reinterpret_cast<std::uintptr_t>(At) & ~(std::uintptr_t{kSmallPage} - 1);
  return mincore(reinterpret_cast<void*>(page), kSmallPage, &resident) == 0 || errno != ENOMEM;
}

// The flags the system lists for the mapping that holds At (its smaps entry's VmFlags).
std::string FlagsOfMappingAt(const void* At) {
  const auto at = reinterpret_cast<std::uintptr_t>(At);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long long from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = at >= from && at < to;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8);
  }
  return {};
}

}  // namespace

TEST(HugePages, AMappingLiesOnAHugePageBoundaryWholeAdvisedAndGoesWhenGivenBack) {
  for (const std::size_t pages : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(pages) + " huge pages");
    const std::size_t bytes = pages * kTwoMiB;
    const std::size_t before = hugepages::MappedBytes();
    auto* at = static_cast<unsigned char*>(hugepages::Map(bytes));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % kTwoMiB, 0u);
    EXPECT_EQ(hugepages::MappedBytes(), before + bytes);
    // Every byte usable, zero until written; the first and last of each small page touched.
    bool zero = true;
    for (std::size_t i = 0; i < bytes; i += kSmallPage) {
      zero = zero && at[i] == 0 && at[i + kSmallPage - 1] == 0;
      at[i] = 1;
      at[i + kSmallPage - 1] = 2;
    }
    EXPECT_TRUE(zero);
    EXPECT_EQ(at[bytes - 1], 2);
    // The advice is marked on the mapping wherever the system has huge pages to give at all
    // (their settings listed); a system without them refuses the advice and the mapping is
    // plain memory, as the header says.
    if (std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
      const std::string flags = FlagsOfMappingAt(at + bytes / 2);
      EXPECT_NE((" " + flags + " ").find(" hg "), std::string::npos) << "flags: " << flags;
    }
    hugepages::Unmap(at, bytes);
    EXPECT_EQ(hugepages::MappedBytes(), before);
    for (const std::size_t offset : {std::size_t{0}, bytes / 2, bytes - 1}) EXPECT_FALSE(PageMapped(at + offset)) << offset;
  }
}

TEST(HugePages, SizesThatAreNoWholeHugePagesOrTooLargeAreRefusedWithNothingMapped) {
  const std::size_t sizes[] = {
      // No whole number of huge pages.
      0, kSmallPage, kTwoMiB - 1, kTwoMiB + kSmallPage, 3 * kTwoMiB / 2,
      // More than any address space holds, in whole huge pages.
      (SIZE_MAX / kTwoMiB) * kTwoMiB, std::size_t{1} << 62,
  };
  for (const std::size_t bytes : sizes) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes");
    const std::size_t before = hugepages::MappedBytes();
    EXPECT_THROW(hugepages::Map(bytes), std::bad_alloc);
    EXPECT_EQ(hugepages::MappedBytes(), before);
  }
  // A null mapping gives nothing back.
  const std::size_t before = hugepages::MappedBytes();
  hugepages::Unmap(nullptr, kTwoMiB);
  EXPECT_EQ(hugepages::MappedBytes(), before);
}
