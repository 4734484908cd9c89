/*
 * Builds the list of raw files, the card's first and then the disk's, from each drive's
 * identification and its sector 0. The steps work through the Session's shared state: the size is
 * taken from Drive_secs, Act_drive picks the drive to read and Sec_buf receives the sector. A
 * drive that fails ends its own part of the list only.
 */
#include "folder/raw_drives.h"

#include "base/bytes.h"
#include "records/first_sectors.h"

namespace vem {
namespace {

// Sector 0 of the drive Act_drive selects into `mbr`; false, said in the log, when it did not come.
bool read_table(Session& session, ServerLog& log, bool disk, Bytes<512>& mbr) {
  State& st = session.state();
  // Both ends are inclusive, so 0 to 0 asks for one sector.
  st.sec.First_sec = st.sec.Last_sec = 0;
  const SectorResult r = session.sectors().Read_n_sec();
  st.sec.Sec_error = 0;  // a table that did not read leaves the drive itself readable
  if (!r) {
    log.line(Reason(disk ? Why::disk_table_not_read : Why::card_table_not_read, {}, r.why));
    return false;
  }
  std::copy_n(st.Sec_buf.begin(), mbr.size(), mbr.begin());
  if (mbr[mbr::signature] != mbr::sig0 || mbr[mbr::signature + 1] != mbr::sig1) {
    log.line(Reason(disk ? Why::disk_without_table : Why::card_without_table));
    return false;
  }
  return true;
}

void add_drive(Session& session, ServerLog& log, bool disk, std::vector<RawFile>& files) {
  const std::string drive = disk ? "disk" : "card";
  const bool answered = disk ? session.ident().IdentHDD() : session.ident().IdentPCC();
  const std::uint32_t size = session.state().sec.Drive_secs;
  if (!answered || size == 0) {
    log.line(Reason(disk ? Why::disk_not_served : Why::card_not_served, {},
                    answered ? Reason(Why::no_sectors_reported) : session.ident().report().failure));
    return;
  }
  // Listed before the table is read, so a drive without a readable table is still served whole.
  files.push_back({drive + ".img", disk, 0, size, size});
  // read_table reads whichever drive is selected here.
  session.state().sec.Act_drive = disk ? 1 : 0;
  Bytes<512> mbr{};
  if (!read_table(session, log, disk, mbr)) return;
  for (std::size_t n = 0; n < (disk ? mbr::part_entries : 1); ++n) {
    const std::uint8_t* entry = mbr.data() + part_entry_at(n);
    const std::uint32_t first = ld32(entry + part_entry::lba), count = ld32(entry + part_entry::sectors);
    if (count == 0 || count == 0xFFFFFFFFu) continue;
    // The number is the entry's place in the table: with entry 1 empty, entry 2 is still
    // "disk-2.img".
    const std::string name = drive + "-" + std::to_string(n + 1) + ".img";
    if (first >= size) {
      log.line(Reason(Why::partition_past_end, {pc(name), number(first), number(size)}));
      continue;
    }
    // first < size holds here, so the subtraction cannot wrap, as first + count could. With size
    // 1000, first 900 and count 200, 100 sectors are served.
    const std::uint32_t served = std::min(count, size - first);
    if (served < count)
      log.line(Reason(Why::partition_cut, {pc(name), number(count), number(served)}));
    files.push_back({name, disk, first, served, size});
  }
}

}  // namespace

std::vector<RawFile> find_raw_files(Session& session, ServerLog& log) {
  std::vector<RawFile> files;
  add_drive(session, log, false, files);
  add_drive(session, log, true, files);
  return files;
}

}  // namespace vem
