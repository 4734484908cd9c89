#include "folder/raw_drives.h"

#include "base/bytes.h"
#include "records/first_sectors.h"

namespace vem {
namespace {

// Sector 0 of the drive Act_drive selects into `mbr`; false, said in the log, when it did not come.
bool read_table(Session& session, ServerLog& log, const std::string& drive, Bytes<512>& mbr) {
  State& st = session.state();
  st.sec.First_sec = st.sec.Last_sec = 0;
  const SectorResult r = session.sectors().Read_n_sec();
  st.sec.Sec_error = 0;  // a table that did not read leaves the drive itself readable
  if (!r) {
    log.line("the partition table of the " + drive + " did not read (" + r.why.text() + "); its partitions are not served");
    return false;
  }
  std::copy_n(st.Sec_buf.begin(), mbr.size(), mbr.begin());
  if (mbr[mbr::signature] != mbr::sig0 || mbr[mbr::signature + 1] != mbr::sig1) {
    log.line("sector 0 of the " + drive + " holds no partition table; its partitions are not served");
    return false;
  }
  return true;
}

void add_drive(Session& session, ServerLog& log, bool disk, std::vector<RawFile>& files) {
  const std::string drive = disk ? "disk" : "card";
  const bool answered = disk ? session.ident().IdentHDD() : session.ident().IdentPCC();
  const std::uint32_t size = session.state().sec.Drive_secs;
  if (!answered || size == 0) {
    log.line("the " + drive + " is not served: " +
             (answered ? std::string("it reports no sectors") : session.ident().report().failure.text()));
    return;
  }
  files.push_back({drive + ".img", disk, 0, size, size});
  session.state().sec.Act_drive = disk ? 1 : 0;
  Bytes<512> mbr{};
  if (!read_table(session, log, drive, mbr)) return;
  for (std::size_t n = 0; n < (disk ? mbr::part_entries : 1); ++n) {
    const std::uint8_t* entry = mbr.data() + part_entry_at(n);
    const std::uint32_t first = ld32(entry + part_entry::lba), count = ld32(entry + part_entry::sectors);
    if (count == 0 || count == 0xFFFFFFFFu) continue;
    const std::string name = drive + "-" + std::to_string(n + 1) + ".img";
    if (first >= size) {
      log.line(name + " is not served: its partition starts at sector " + std::to_string(first) +
               ", past the drive's end (" + std::to_string(size) + " sectors)");
      continue;
    }
    const std::uint32_t served = std::min(count, size - first);
    if (served < count)
      log.line(name + ": its partition of " + std::to_string(count) + " sectors reaches past the drive's end; " +
               std::to_string(served) + " are served");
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
