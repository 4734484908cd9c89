/*
 * Lays out a FAT16 volume by hand in a sparse file. add() writes the partition entry and boot
 * sector and keeps the resulting geometry in members, which the FAT and directory writers then
 * use, so they work on the volume formatted last. Sector access goes through read() and write(),
 * which open the file anew for each call and throw on a short transfer.
 */
#include "support/fat_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/bytes.h"

namespace vem::test {

FatImage::FatImage(std::string path, std::uint32_t total) : path_(std::move(path)) {
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(total) * 512) != 0) throw std::runtime_error("cannot make " + path_);
  ::close(fd);
}

void FatImage::write(std::uint64_t lba, const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  const int fd = ::open(path_.c_str(), O_RDWR);
  const auto at = static_cast<off_t>(lba * 512 + offset);
  const bool ok = fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path_);
}

std::vector<std::uint8_t> FatImage::read(std::uint64_t lba, std::uint32_t sectors) const {
  // A range that reaches past the image's end makes pread return short, which throws instead of
  // passing zeros off as content.
  std::vector<std::uint8_t> b(std::size_t{sectors} * 512);
  const int fd = ::open(path_.c_str(), O_RDONLY);
  const bool ok =
      fd >= 0 && ::pread(fd, b.data(), b.size(), static_cast<off_t>(lba * 512)) == static_cast<ssize_t>(b.size());
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("cannot read " + path_);
  return b;
}

void FatImage::add(int n, const VolumeSpec& s, bool format) {
  std::vector<std::uint8_t> mbr = read(0, 1);
  // Entry n starts 16 * n bytes after offset 446, so n = 1 is at 462. The sector is read first and
  // written back whole to keep the other entries.
  std::uint8_t* e = mbr.data() + 446 + 16 * n;
  e[4] = s.type;
  st32(e + 8, s.lba);
  st32(e + 12, s.sectors);
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  write(0, mbr);
  if (!format) return;

  // The layout divides by this, so a zero field counts as 1 here while the boot sector still gets
  // the zero.
  spc_ = s.sec_per_clus ? s.sec_per_clus : 1;
  const std::uint32_t root_secs = (32u * static_cast<std::uint32_t>(std::max(s.root_entries, 0)) + 511) / 512;
  // The layout follows the field when it is sensible; an impossible field is only written.
  const std::uint32_t fitting = (s.sectors / spc_ + 2 + 255) / 256;
  fat_secs_ = s.fat_secs >= 1 && s.fat_secs <= 1024 ? static_cast<std::uint32_t>(s.fat_secs) : fitting;
  fat1_ = s.lba + static_cast<std::uint32_t>(std::max(s.reserved, 0));
  root_ = fat1_ + 2 * fat_secs_;
  data_ = root_ + root_secs;
  // The default spec gives 20 FAT sectors, so FAT 1 is at 64, the root at 104, the data at 136,
  // and (20000 - 73) / 4 = 4981 clusters. When the metadata alone fills the partition the count is
  // 0, as the unsigned subtraction would wrap.
  clusters_ = s.sectors > data_ - s.lba ? (s.sectors - (data_ - s.lba)) / spc_ : 0;

  std::vector<std::uint8_t> bs(512, 0);
  bs[0] = 0xEB;
  bs[1] = 0x3C;
  bs[2] = 0x90;
  std::memcpy(&bs[3], "TESTFAT ", 8);
  st16(&bs[11], static_cast<std::uint32_t>(s.bytes_per_sec));
  bs[13] = s.sec_per_clus;
  st16(&bs[14], static_cast<std::uint32_t>(s.reserved));
  bs[16] = 2;
  st16(&bs[17], static_cast<std::uint32_t>(s.root_entries));
  bs[21] = 0xF8;
  st16(&bs[22], static_cast<std::uint32_t>(s.fat_secs ? s.fat_secs : static_cast<std::int32_t>(fat_secs_)));
  st16(&bs[24], 63);
  st16(&bs[26], 16);
  st32(&bs[28], s.lba);
  st32(&bs[32], s.sectors);
  bs[38] = 0x29;
  std::memcpy(&bs[54], "FAT16   ", 8);
  bs[510] = 0x55;
  bs[511] = 0xAA;
  write(s.lba, bs);
  // Entries 0 and 1 belong to no cluster: the first carries the media byte 0xF8 of the boot
  // sector. set_fat() needs fat1_ and fat_secs_, so this comes after the layout.
  set_fat(0, 0xFFF8);
  set_fat(1, 0xFFFF);
}

void FatImage::set_fat(std::uint32_t c, std::uint16_t value) {
  std::vector<std::uint8_t> v(2);
  st16(v.data(), value);
  for (int copy = 0; copy < 2; ++copy) write(fat1_ + copy * fat_secs_, v, 2 * std::size_t{c});
}

std::uint16_t FatImage::fat(std::uint32_t c, int copy) const {
  // A sector holds 256 entries of two bytes: cluster 300 is in the FAT's second sector at byte 88.
  const auto sec = read(fat1_ + static_cast<std::uint32_t>(copy) * fat_secs_ + c / 256, 1);
  return ld16(sec.data() + 2 * (c % 256));
}

// {3, 5} writes 5 into entry 3 and 0xFFFF into entry 5; an empty list writes nothing.
void FatImage::chain(const std::vector<std::uint32_t>& clusters) {
  for (std::size_t i = 0; i < clusters.size(); ++i)
    set_fat(clusters[i], i + 1 < clusters.size() ? static_cast<std::uint16_t>(clusters[i + 1]) : 0xFFFF);
}

namespace {
std::vector<std::uint8_t> flat(const std::vector<Entry>& es) {
  std::vector<std::uint8_t> b;
  for (const Entry& e : es) b.insert(b.end(), e.begin(), e.end());
  return b;
}
}  // namespace

void FatImage::root_entries(const std::vector<Entry>& es) { write(root_, flat(es)); }

void FatImage::cluster_entries(std::uint32_t c, const std::vector<Entry>& es) {
  std::vector<std::uint8_t> b = flat(es);
  // Zeros after the last entry end the directory and clear what the cluster held before. A longer
  // list is cut at the cluster's end, 64 entries with 4 sectors per cluster.
  b.resize(std::size_t{spc_} * 512, 0);
  write(cluster_lba(c), b);
}

std::vector<Entry> entries(const std::function<void(DirWriter&)>& fill) {
  std::vector<std::uint8_t> buf(32 * 4096, 0);
  DirWriter w(buf.data());
  fill(w);
  std::vector<Entry> out(w.count());
  for (std::size_t i = 0; i < out.size(); ++i) std::memcpy(out[i].data(), buf.data() + 32 * i, 32);
  return out;
}

FatImage file_and_directory_card(const std::string& path) {
  FatImage img(path, 40000);
  img.add(0, {});
  img.root_entries(entries([](DirWriter& w) {
    w.named("Nagranie 1.wav", "NAGRAN~1WAV", 0x20, 3, 5000).put(short_entry("MUSIC      ", 0x10, 4));
  }));
  // Only the chains are made: the file's own clusters are never written and read as zeros.
  img.chain({3, 5});
  img.chain({4});
  img.cluster_entries(4, entries([](DirWriter& w) {
                        w.put(short_entry(".          ", 0x10, 4)).put(short_entry("..         ", 0x10, 0));
                      }));
  return img;
}

}  // namespace vem::test
