#include "emu/drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/file_lock.h"
#include "emu/recorder_limits.h"

namespace vem::emu {

namespace {

std::string failure(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}

// Tries the plain open first, so an image that exists is never resized. Only a missing file goes
// on to be made; a lack of rights, say, is reported at once.
int open_or_make(const DriveConfig& cfg, std::string& error) {
  int fd = ::open(cfg.image.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) {
    if (fd < 0) error = failure(cfg.image, "cannot open");
    return fd;
  }
  if (cfg.create_sectors == 0) {
    error = cfg.image + ": no such image (give its size in sectors to make one)";
    return -1;
  }
  // O_EXCL makes this fail if the file has appeared since the first try, so ftruncate cannot cut
  // another program's image.
  fd = ::open(cfg.image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = failure(cfg.image, "cannot create");
  } else if (::ftruncate(fd, static_cast<off_t>(cfg.create_sectors) * static_cast<off_t>(kSectorBytes)) != 0) {
    error = failure(cfg.image, "cannot size");
    ::close(fd);
    fd = -1;
  }
  return fd;
}

bool lba_of(std::string_view text, std::uint32_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool parse_sector_ranges(std::string_view text, std::vector<SectorRange>& out) {
  std::vector<SectorRange> ranges;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string_view item = text.substr(at, comma - at);
    const std::size_t dash = item.find('-');
    SectorRange r;
    if (dash == std::string_view::npos || !lba_of(item.substr(0, dash), r.first) ||
        !lba_of(item.substr(dash + 1), r.last) || r.last < r.first)
      return false;
    ranges.push_back(r);
    at = comma + 1;
  }
  out.insert(out.end(), ranges.begin(), ranges.end());
  return true;
}

Drive::~Drive() {
  if (fd_ >= 0) ::close(fd_);
}

std::string Drive::open(const DriveConfig& cfg, bool card) {
  if (cfg.image.empty()) return {};
  std::string error;
  const int fd = open_or_make(cfg, error);
  if (fd < 0) return error;
  // An image is a drive: two recorders on one would lose each other's changes. A record lock,
  // so that the reference tools (which take flock locks) can still judge an image in use.
  if (std::string busy = lock_for_one_program(fd, LockKind::record); !busy.empty()) {
    ::close(fd);
    return cfg.image + ": " + busy;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = failure(cfg.image, "cannot stat");
    ::close(fd);
    return error;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  const auto from_file = static_cast<std::uint64_t>(st.st_size) / kSectorBytes;
  info_ = IdentifyInfo{cfg.model, cfg.serial, cfg.heads, cfg.sectors_per_track,
                       cfg.sectors ? cfg.sectors : static_cast<std::uint32_t>(std::min<std::uint64_t>(from_file, UINT32_MAX)),
                       card};
  bad_ = cfg.bad_sectors;
  return {};
}

bool Drive::in_range(std::uint32_t lba, std::uint32_t count) const {
  // Adds in 64 bits: in 32, lba 0xFFFFFFFF with count 1 would wrap to 0 and pass.
  return present() && std::uint64_t{lba} + count <= info_.sectors;
}

bool Drive::touches_bad(std::uint32_t lba, std::uint32_t count) const {
  const std::uint64_t end = std::uint64_t{lba} + count;  // one past the request's last sector
  return std::any_of(bad_.begin(), bad_.end(), [&](const SectorRange& r) { return r.first < end && lba <= r.last; });
}

bool Drive::read(std::uint32_t lba, std::uint32_t count, std::uint8_t* dst) const {
  if (!in_range(lba, count) || touches_bad(lba, count)) return false;
  const std::size_t want = count * kSectorBytes;
  std::size_t done = 0;
  while (done < want) {
    const ssize_t n = ::pread(fd_, dst + done, want - done, static_cast<off_t>(lba) * kSectorBytes + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // a reported size beyond the file's end reads as zeros
    done += static_cast<std::size_t>(n);
  }
  std::memset(dst + done, 0, want - done);
  return true;
}

bool Drive::write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* src) {
  if (!in_range(lba, count) || touches_bad(lba, count)) return false;
  const std::size_t want = count * kSectorBytes;
  std::size_t done = 0;
  while (done < want) {
    const ssize_t n = ::pwrite(fd_, src + done, want - done, static_cast<off_t>(lba) * kSectorBytes + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::array<std::uint8_t, vem::identify::kBytes> Drive::identify() const {
  if (!present()) return {};
  return build_identify(info_);
}

}  // namespace vem::emu
