#include "exchange/read_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/pc_file.h"
#include "exchange/cluster_runs.h"
#include "fat/volume.h"
#include "model/outcome.h"
#include "model/state.h"

namespace vem {
namespace {

constexpr std::uint32_t kFatEntriesPerSector = kSector / 2;

// The file descriptor of a check, closed on every way out.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

ReadBack::ReadBack(Env env, SectorTransfers& sectors) : env_(env), sectors_(sectors) {}

void ReadBack::check(CopyReport& report, bool from_disk) {
  for (const CopiedFile& f : report.files) {
    Verdict v = compare(f, from_disk);
    // On the recorder the file is its entry and its chain as much as its bytes.
    if (v.equal && !from_disk) {
      v.metadata = metadata_differs(report, f);
      v.equal = v.metadata.empty();
    }
    ItemReport* item = f.item < env_.outcome.items.size() ? &env_.outcome.items[f.item] : nullptr;
    if (v.equal) {
      ++report.verified;
      if (item) item->verified = true;
      continue;
    }
    --report.copied;
    ++report.failed;
    const Reason offset(Why::verify_differs_from_byte, {number(v.offset)});
    const Reason why = !v.metadata.empty() ? Reason(Why::verify_metadata_differs, {}, v.metadata)
                       : v.why.empty()     ? offset
                                           : Reason(Why::verify_not_read_back, {}, v.why);
    if (item && item->result == ItemResult::done) {
      item->result = ItemResult::failed;
      item->why = why;
    }
    report_note(env_.form, report,
                about_file(f.name, !v.metadata.empty() ? Reason(Why::verify_metadata_note, {}, v.metadata)
                                   : v.why.empty()     ? Reason(Why::verify_offset_note, {number(v.offset)})
                                                       : Reason(Why::verify_impossible_note, {}, v.why)));
    // A failed read leaves Sec_error set until the next mount: no later file can be read.
    if (env_.st.sec.Sec_error || env_.st.link.Link_error) break;
  }
}

// The FAT sectors of the file's chain in both FATs against Fat_buf, and the directory sectors
// written for it against what the press last wrote there: the first that differs, or could not
// be read, named; empty when all are as written.
Reason ReadBack::metadata_differs(const CopyReport& report, const CopiedFile& f) {
  State& st = env_.st;
  auto differs = [&](std::uint32_t lba, const std::uint8_t* expected) {
    return !read_checked(st, sectors_, lba, lba) || std::memcmp(st.Sec_buf.data(), expected, kSector) != 0;
  };
  std::vector<std::uint32_t> fat_sectors;
  if (f.size != 0 && in_volume(st, f.cluster)) {
    fat_sectors.push_back(f.cluster / kFatEntriesPerSector);
    ClusterRuns runs(st, f.cluster, 1);
    ClusterRuns::Run run;
    while (runs.next(run) == ClusterRuns::Step::run) fat_sectors.push_back(run.first / kFatEntriesPerSector);
    // The last link, to the chain's end, is in the sector of the last cluster, counted above.
  }
  std::sort(fat_sectors.begin(), fat_sectors.end());
  fat_sectors.erase(std::unique(fat_sectors.begin(), fat_sectors.end()), fat_sectors.end());
  for (const std::uint32_t s : fat_sectors) {
    const std::uint8_t* expected = st.Fat_buf.data() + std::size_t{s} * kSector;
    if (differs(st.vol.Fat1_start + s, expected)) return Reason(Why::verify_fat1_sector, {number(s)});
    if (differs(st.vol.Fat2_start + s, expected)) return Reason(Why::verify_fat2_sector, {number(s)});
  }
  for (const std::uint32_t lba : f.dir_lbas) {
    const auto kept = std::find_if(report.dir_sectors.begin(), report.dir_sectors.end(),
                                   [&](const WrittenSector& w) { return w.lba == lba; });
    if (kept != report.dir_sectors.end() && differs(lba, kept->bytes.data()))
      return Reason(Why::verify_dir_sector, {number(lba)});
  }
  return {};
}

bool ReadBack::same(int fd, std::uint64_t at, std::uint32_t n, std::uint64_t& offset) {
  pc_bytes_.resize(n);
  std::uint32_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, pc_bytes_.data() + got, n - got, static_cast<off_t>(at + got));
    if (r <= 0) break;
    got += static_cast<std::uint32_t>(r);
  }
  const std::uint8_t* rec = env_.st.Sec_buf.data();
  const auto diff = std::mismatch(pc_bytes_.begin(), pc_bytes_.begin() + got, rec).first;
  offset = at + static_cast<std::uint64_t>(diff - pc_bytes_.begin());
  return got == n && diff == pc_bytes_.begin() + got;
}

ReadBack::Verdict ReadBack::compare(const CopiedFile& f, bool from_disk) {
  State& st = env_.st;
  Verdict v;
  Fd pc{pc_open_for_reading(f.pc_path)};
  struct stat info {};
  if (pc.fd < 0 || ::fstat(pc.fd, &info) != 0) {
    v.why = Reason(Why::verify_pc_file_unopenable);
    return v;
  }
  if (from_disk) {
    // What is still in the page cache would be read back instead of what the disk holds.
    ::fdatasync(pc.fd);
    ::posix_fadvise(pc.fd, 0, 0, POSIX_FADV_DONTNEED);
  }
  const auto pc_size = static_cast<std::uint64_t>(info.st_size);
  const std::uint32_t cluster_bytes = std::uint32_t{st.vol.Sec_per_clus} * kSector;
  std::uint64_t done = 0;
  auto take = [&](std::uint32_t first, std::uint32_t clusters) {
    const std::uint32_t lba = cluster_lba(st, first);
    if (!read_checked(st, sectors_, lba, lba + clusters * st.vol.Sec_per_clus - 1)) {
      v.why = Reason(Why::verify_read_error);
      return false;
    }
    const auto n =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{clusters} * cluster_bytes, f.size - done));
    if (!same(pc.fd, done, n, v.offset)) return false;
    done += n;
    return true;
  };
  if (f.size != 0) {
    if (!volume_usable(st) || !in_volume(st, f.cluster)) {
      v.why = Reason(Why::verify_bad_first_cluster);
      return v;
    }
    if (!take(f.cluster, 1)) return v;
    ClusterRuns runs(st, f.cluster, kMaxTransferSectors / st.vol.Sec_per_clus);
    ClusterRuns::Run run;
    while (done < f.size && runs.next(run) == ClusterRuns::Step::run)
      if (!take(run.first, run.count)) return v;
  }
  // A chain shorter than the size, or a PC file of another length, differs where one ends.
  v.offset = std::min<std::uint64_t>(done, pc_size);
  v.equal = done == f.size && pc_size == f.size;
  return v;
}

}  // namespace vem
