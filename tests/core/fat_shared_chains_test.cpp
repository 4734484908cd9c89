// Chains that two entries use: whether a chain about to be freed is one another entry starts on
// or runs into, and which entries of a directory are the old names of renames a stop left half
// done (two alike entries on one first cluster, the newer one stamped by the rename).

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "base/bytes.h"
#include "fat/deletion.h"
#include "fat/volume.h"
#include "model/state.h"
#include "records/dir_entries.h"

namespace vem {
namespace {

struct Chain {
  std::vector<std::uint16_t> clusters;  // linked in this order, the last one ended
};

TEST(SharedChains, AChainIsSharedWhenAnotherStartsOnItOrRunsIntoIt) {
  struct Case {
    const char* what;
    std::vector<Chain> chains;  // the first is the one to free, the rest are the owners'
    bool shared;
  };
  const Case cases[] = {
      {"apart", {{{10, 11, 12}}, {{20, 21}}}, false},
      {"the same first cluster", {{{10, 11, 12}}, {{10, 11, 12}}}, true},
      {"another runs into its middle", {{{10, 11, 12}}, {{20, 11, 12}}}, true},
      {"it runs into another's end", {{{10, 11, 21}}, {{20, 21}}}, true},
      {"another's chain loops, apart from it", {{{10, 11}}, {{20, 21, 22, 20}}}, false},
      {"no owners", {{{10, 11}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto st = std::make_unique<State>();
    st->sec.Act_drive = 0;
    st->vol.Clus_count[0] = 100;
    std::vector<std::uint16_t> owners;
    for (const Chain& chain : c.chains) {
      const std::vector<std::uint16_t>& k = chain.clusters;
      for (std::size_t i = 0; i < k.size(); ++i)
        if (fat_entry(*st, k[i]) == 0 || i + 1 < k.size())
          set_fat_entry(*st, k[i], i + 1 < k.size() ? k[i + 1] : 0xFFFF);
      if (&chain != &c.chains.front()) owners.push_back(k.front());
    }
    EXPECT_EQ(chain_shared(*st, c.chains.front().clusters.front(), owners), c.shared);
  }
}

// A file's short entry: first byte, first cluster, size, and the creation stamp's hundredths.
std::array<std::uint8_t, kEntry> file_entry(char first, std::uint16_t cluster, std::uint32_t size,
                                            std::uint8_t hundredths) {
  std::array<std::uint8_t, kEntry> e{};
  std::memcpy(e.data(), "X       BIN", 11);
  e[0] = static_cast<std::uint8_t>(first);
  st16(e.data() + dir_entry::time, 0x6000);
  st16(e.data() + dir_entry::date, 0x5821);
  st16(e.data() + dir_entry::cluster, cluster);
  st32(e.data() + dir_entry::size, size);
  e[dir_entry::ctime_fine] = hundredths;
  st16(e.data() + dir_entry::cdate, hundredths ? 0x5821 : 0);
  return e;
}

TEST(SharedChains, TheOldNamesOfHalfDoneRenamesAreTheEarlierStampedOfAlikeEntriesOnOneCluster) {
  struct Case {
    const char* what;
    std::vector<std::array<std::uint8_t, kEntry>> entries;
    std::vector<std::int32_t> old;
  };
  const Case cases[] = {
      {"the old name first", {file_entry('A', 5, 100, 0), file_entry('B', 5, 100, 40)}, {0}},
      {"the old name second", {file_entry('B', 5, 100, 40), file_entry('A', 5, 100, 10)}, {1}},
      {"one stamp: not told apart", {file_entry('A', 5, 100, 40), file_entry('B', 5, 100, 40)}, {}},
      {"sizes differ: no rename", {file_entry('A', 5, 100, 0), file_entry('B', 5, 200, 40)}, {}},
      {"the old one deleted", {file_entry('\xE5', 5, 100, 0), file_entry('B', 5, 100, 40)}, {}},
      {"two old names", {file_entry('A', 5, 100, 0), file_entry('C', 5, 100, 90), file_entry('B', 5, 100, 40)}, {0, 2}},
      {"apart", {file_entry('A', 5, 100, 0), file_entry('B', 6, 100, 40)}, {}},
      {"empty files", {file_entry('A', 0, 0, 0), file_entry('B', 0, 0, 40)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes(kEntry * 16, 0);
    for (std::size_t i = 0; i < c.entries.size(); ++i) std::memcpy(bytes.data() + i * kEntry, c.entries[i].data(), kEntry);
    EXPECT_EQ(half_done_renames(DirView(bytes.data(), 16)), c.old);
  }
}

}  // namespace
}  // namespace vem
