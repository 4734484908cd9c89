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

bool finish(State& st, SectorTransfers& sectors) {
  if (st.sec.Sec_error == 0 && st.link.Link_error == 0) return true;
  sectors.Error_1();
  return false;
}

}  // namespace

bool read_checked(State& st, SectorTransfers& sectors, std::uint32_t first, std::uint32_t last) {
  st.sec.First_sec = first;
  st.sec.Last_sec = last;
  st.link.Link_error = 0;  // Read_n_sec leaves it alone when the range is empty
  sectors.Read_n_sec();
  return finish(st, sectors);
}

bool write_checked(State& st, SectorTransfers& sectors, std::uint32_t first, std::uint32_t last) {
  st.sec.First_sec = first;
  st.sec.Last_sec = last;
  st.link.Link_error = 0;
  // Write_n_sec refuses such a range with its own message and writes nothing.
  const bool refused = last < first || last >= st.sec.Drive_secs;
  sectors.Write_n_sec();
  return !refused && finish(st, sectors);
}

}  // namespace vem
