// The one routine that makes new entries, judged on volumes mkfs.fat made: a payload that fails
// leaves nothing behind, a made entry reads back with mtools, and an entry it replaces stays on
// the volume and in memory until the new one is written.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fat/deletion.h"
#include "fat/dir_view.h"
#include "fat/lookup.h"
#include "fat/new_entry.h"
#include "fat/volume.h"
#include "records/dir_entries.h"
#include "support/tool_card_test.h"

namespace vem::test {
namespace {

class NewEntryTest : public ToolCardTest {
 protected:
  EntryMaker maker() {
    Session& s = vs->s();
    return EntryMaker(Env{s.state(), s.form(), s.ui(), scratch_}, s.sectors(), s.lookup(), s.new_names(), s.writeback(),
                      s.allocation());
  }
  // A payload that writes `bytes` (at most one cluster) of `seed` into the first cluster, or fails
  // without writing.
  EntryPayload file_payload(std::size_t bytes, char seed, bool fail = false) {
    return [this, bytes, seed, fail](std::uint16_t first, const std::uint8_t*) {
      if (fail) return false;
      State& st = vs->st();
      std::memset(st.Sec_buf.data(), 0, std::size_t{st.vol.Sec_per_clus} * kSector);
      std::memset(st.Sec_buf.data(), seed, bytes);
      const std::uint32_t lba = cluster_lba(st, first);
      return write_checked(st, vs->s().sectors(), lba, lba + st.vol.Sec_per_clus - 1).ok();
    };
  }
  vem::Outcome scratch_;
};

TEST_F(NewEntryTest, AMadeEntryReadsBackAndAFailedPayloadLeavesNothing) {
  make();
  struct Case {
    const char* name;
    bool payload_fails;
    EntryResult::End end;
  };
  for (const Case& c : {Case{"Nagranie z dnia.bin", false, EntryResult::End::made},
                        Case{"Odrzucone nagranie.bin", true, EntryResult::End::payload_failed}}) {
    SCOPED_TRACE(c.name);
    mount();
    const auto dir_before = vs->st().Dir_buf;
    const std::uint32_t requests = vs->recorder().sector_requests();
    const EntryResult r = maker().make({c.name, 0, 1000, local_time(2020, 5, 6, 7, 8, 10), nullptr},
                                       file_payload(1000, 'q', c.payload_fails));
    EXPECT_EQ(r.end, c.end);
    ASSERT_GE(r.cluster, 2u);
    if (c.payload_fails) {
      EXPECT_EQ(vs->recorder().sector_requests(), requests);  // nothing written after the payload
      EXPECT_EQ(fat_entry(vs->st(), r.cluster), 0u);
      EXPECT_EQ(vs->st().Dir_buf, dir_before);
      EXPECT_FALSE(vol->get(c.name));
    } else {
      EXPECT_EQ(fat_entry(vs->st(), r.cluster), 0xFFFFu);
      EXPECT_EQ(vol->get(c.name), std::string(1000, 'q'));
    }
    EXPECT_EQ(vol->fsck_remarks(), std::vector<std::string>{});
  }
}

// The FAT write fails: the old entry is still the one on the volume and in Dir_buf. Written
// through, it is gone from both, and the new one there.
TEST_F(NewEntryTest, AReplacedEntryStaysUntilTheNewOneIsWritten) {
  make();
  ASSERT_TRUE(vol->put("stary.bin", 3000));
  const std::string old_bytes = *vol->get("stary.bin");
  for (const bool fat_fails : {true, false}) {
    SCOPED_TRACE(fat_fails);
    mount();
    if (fat_fails) {
      emu::Faults f;
      f.not_ready_at = vs->recorder().sector_requests() + 2;  // the payload's write, then the FAT's
      mount(f);
    }
    const auto dir_before = vs->st().Dir_buf;
    const std::int32_t i = vs->s().lookup().Szukaj_Plik("stary.bin").index;
    ASSERT_GE(i, 0);
    const Removal old = plan_removal(DirView::of(vs->st()), i);
    const EntryResult r =
        maker().make({"stary.bin", 0, 500, local_time(2021, 1, 2, 3, 4, 6), &old}, file_payload(500, 'n'));
    if (fat_fails) {
      EXPECT_EQ(r.end, EntryResult::End::fat_failed);
      EXPECT_FALSE(r.unknown);
      EXPECT_EQ(vs->st().Dir_buf, dir_before);
      EXPECT_EQ(vol->get("stary.bin"), old_bytes);
    } else {
      EXPECT_EQ(r.end, EntryResult::End::made);
      EXPECT_EQ(vol->get("stary.bin"), std::string(500, 'n'));
    }
  }
}

}  // namespace
}  // namespace vem::test
