#include "fat/volume.h"

#include <cstring>

#include "base/bytes.h"
#include "records/dir_entries.h"
#include "fat/fat_table.h"
#include "link/sector_transfers.h"

namespace vem {

std::uint16_t fat_entry(const State& st, std::uint32_t c) {
  return c < kFatEntries ? ld16(st.Fat_buf.data() + 2 * static_cast<std::size_t>(c)) : 0;
}

void set_fat_entry(State& st, std::uint32_t c, std::uint16_t value) { fat_table(st).set(c, value); }

void examine_entry(State& st, std::size_t i) {
  std::memcpy(st.Entry_block.data() + kDirEntryAt, st.Dir_buf.data() + i * kEntry, kEntry);
  const std::uint8_t first = st.Entry_block[kDirEntryAt + dir_entry::name];
  st.dir.Ent_first = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(first)));
  st.dir.Ent_attr = st.Entry_block[kDirEntryAt + dir_entry::attr];
}

namespace {

// A drive that answered not ready, or a link that failed, gets the drive-changed message. The
// not-ready latch stays until the next mount: while it is set, no transfer counts as done.
SectorResult finish(const State& st, SectorTransfers& sectors, SectorResult result) {
  if (result.ok() && st.sec.Sec_error != 0)
    result = SectorResult::failed(SectorResult::End::not_ready, "the drive was not ready earlier: read it again",
                                  result.sectors);
  if (result.end == SectorResult::End::not_ready || result.end == SectorResult::End::link_failed) sectors.Error_1();
  return result;
}

}  // namespace

SectorResult read_checked(State& st, SectorTransfers& sectors, std::uint32_t first, std::uint32_t last) {
  st.sec.First_sec = first;
  st.sec.Last_sec = last;
  st.link.Link_error = 0;  // Read_n_sec leaves it alone when the range is empty
  return finish(st, sectors, sectors.Read_n_sec());
}

SectorResult write_checked(State& st, SectorTransfers& sectors, std::uint32_t first, std::uint32_t last) {
  st.sec.First_sec = first;
  st.sec.Last_sec = last;
  st.link.Link_error = 0;
  // Write_n_sec refuses an empty range, or one beyond the drive, with its own message.
  return finish(st, sectors, sectors.Write_n_sec());
}

}  // namespace vem
