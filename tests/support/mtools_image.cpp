/*
 * Creates a FAT16 image with sfdisk and mkfs.fat, moves files in and out with mtools, and reads
 * the geometry from the boot sector. A tool failure during construction is kept in error_ instead
 * of being thrown, so a test checks error() before it uses the volume. Later calls run a tool on
 * the image file or open it directly, and keep no copy of its contents between calls. The free
 * functions at the end make patterned PC files, read them back and compare them.
 */
#include "support/mtools_image.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/bytes.h"
#include "disk/records.h"
#include "support/tools.h"

namespace vem::test {
namespace {

// mtools read names as UTF-8 and never wait for an answer.
Outcome mtools(const std::string& command) { return run("(MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 " + command + ") </dev/null"); }

// The string starts as 512 zero bytes, so whatever a short read does not fill stays zero.
std::string boot_sector(const std::string& image) {
  std::ifstream f(image, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(MtoolsImage::kPartStart) * 512);
  std::string b(512, '\0');
  f.read(b.data(), 512);
  return b;
}

// Gives the bytes as unsigned for ld16 and ld32; the pointer lasts only as long as the string it
// came from.
const std::uint8_t* u8(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

}  // namespace

MtoolsImage::MtoolsImage(std::string path, std::uint32_t sectors, int sec_per_clus, int root_entries)
    : path_(std::move(path)) {
  std::filesystem::remove(path_);
  // One byte is written because resize_file needs an existing file; the temporary stream closes at
  // the end of this statement, before the resize. The 64-bit product matters from 8388608 sectors
  // on, where 32 bits would overflow.
  std::ofstream(path_, std::ios::binary).put('\0');
  std::filesystem::resize_file(path_, std::uint64_t{sectors} * 512);
  // No size is given, so sfdisk lets the partition run to the end of the image. fsck_remarks
  // relies on that when it cuts without a count.
  const Outcome part = run("echo 'start=63, type=06' | sfdisk -q " + q(path_));
  if (part.code != 0) {
    error_ = "sfdisk: " + part.output;
    return;
  }
  const Outcome fs = run("mkfs.fat -F 16 -r " + std::to_string(root_entries) + " -s " + std::to_string(sec_per_clus) +
                         " --offset=63 " + q(path_));
  if (fs.code != 0) error_ = "mkfs.fat: " + fs.output;
}

std::string MtoolsImage::mt() const { return q(path_ + "@@" + std::to_string(kPartStart) + "S"); }

bool MtoolsImage::put(const std::string& pc_file, const std::string& rec_path) {
  return mtools("mcopy -m -i " + mt() + " " + q(pc_file) + " " + q(rec_path)).code == 0;
}

bool MtoolsImage::put_all(const std::vector<std::string>& pc_files, const std::string& rec_dir) {
  std::string files;
  for (const std::string& f : pc_files) files += q(f) + " ";
  return mtools("mcopy -m -i " + mt() + " " + files + q(rec_dir)).code == 0;
}

bool MtoolsImage::mkdir(const std::string& rec_path) { return mtools("mmd -i " + mt() + " " + q(rec_path)).code == 0; }

// slurp gives an empty string for an unreadable file, so failure is decided by mcopy's exit code:
// an empty recorder file returns "", a failed copy nullopt.
std::optional<std::string> MtoolsImage::read(const std::string& rec_path, std::int64_t* mtime) const {
  const std::string out = path_ + ".read";
  std::filesystem::remove(out);
  if (mtools("mcopy -n -m -i " + mt() + " " + q(rec_path) + " " + q(out)).code != 0) return std::nullopt;
  std::string bytes = slurp(out);
  struct stat st{};
  if (mtime && ::stat(out.c_str(), &st) == 0) *mtime = st.st_mtime;
  std::filesystem::remove(out);
  return bytes;
}

std::string MtoolsImage::listing(const std::string& rec_dir) const {
  const Outcome r = mtools("mdir -i " + mt() + " " + q(rec_dir));
  return r.code == 0 ? r.output : std::string();
}

std::vector<std::string> MtoolsImage::fsck_remarks() const {
  // fsck.fat has no offset option: it looks at the partition cut out of the image.
  const std::string part = path_ + ".part";
  run("dd if=" + q(path_) + " of=" + q(part) + " bs=512 skip=" + std::to_string(kPartStart) + " status=none");
  const Outcome r = run("fsck.fat -n " + q(part));
  std::filesystem::remove(part);
  std::vector<std::string> remarks;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    const bool version = line.rfind("fsck.fat ", 0) == 0;
    // The summary line begins with the path given to fsck.fat, so the test uses the cut-out's
    // name, not the image's.
    const bool summary = line.rfind(part + ": ", 0) == 0 && line.find(" clusters") != std::string::npos;
    if (!version && !summary && !line.empty()) remarks.push_back(line);
  }
  // Keeps a failing run that printed nothing else from looking like a volume without remarks.
  if (r.code != 0 && remarks.empty()) remarks.push_back("fsck.fat exit code " + std::to_string(r.code));
  return remarks;
}

std::vector<std::uint32_t> MtoolsImage::chain_of(const std::string& rec_path) const {
  const Outcome r = mtools("mshowfat -i " + mt() + " " + q(rec_path));
  std::vector<std::uint32_t> out;
  if (r.code != 0) return out;
  // "::/NAME <297-299> <447-453>": one group per stretch of adjacent clusters.
  for (auto open = r.output.find('<'); open != std::string::npos; open = r.output.find('<', open + 1)) {
    const std::string range = r.output.substr(open + 1, r.output.find('>', open) - open - 1);
    const auto dash = range.find('-');
    // A group without a dash is a single cluster, so both ends are equal and the loop adds it
    // once.
    const std::uint32_t a = std::stoul(range), b = dash == std::string::npos ? a : std::stoul(range.substr(dash + 1));
    for (std::uint32_t c = a; c <= b; ++c) out.push_back(c);
  }
  return out;
}

void MtoolsImage::set_fat_entry(std::uint32_t cluster, std::uint16_t value) {
  const std::string b = boot_sector(path_);
  const std::uint64_t fat1 = (kPartStart + ld16(u8(b) + boot_sec::reserved_secs)) * 512ull;
  const std::uint64_t fat_bytes = ld16(u8(b) + boot_sec::fat_secs) * 512ull;
  std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
  // FAT16 entries are two bytes, low byte first: 0xFFF7 is stored as F7 FF. Opening with in and
  // out together keeps the rest of the image, where out alone would truncate it.
  const char v[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  for (std::uint64_t fat = 0; fat < static_cast<std::uint8_t>(b[boot_sec::num_fats]); ++fat) {
    f.seekp(static_cast<std::streamoff>(fat1 + fat * fat_bytes + cluster * 2));
    f.write(v, 2);
  }
}

std::uint32_t MtoolsImage::sec_per_clus() const { return static_cast<std::uint8_t>(boot_sector(path_)[boot_sec::sec_per_clus]); }

// The temporary string lives until the whole return expression is evaluated, so the pointer from
// u8() is still valid in ld16.
std::uint32_t MtoolsImage::root_entries() const { return ld16(u8(boot_sector(path_)) + boot_sec::root_entries); }

std::uint32_t MtoolsImage::clusters() const {
  const std::string b = boot_sector(path_);
  // The 16-bit total is zero when the volume needs the 32-bit field. Two FATs are assumed: with
  // 20000 sectors, 4 reserved, 20 per FAT, 1024 root entries (64 sectors) and 4 sectors per
  // cluster, overhead is 108 and the result 19892 / 4 = 4973. Valid cluster numbers then run from
  // 2 to 4974.
  const std::uint32_t total = ld16(u8(b) + boot_sec::total_secs16) ? ld16(u8(b) + boot_sec::total_secs16)
                                                                    : ld32(u8(b) + boot_sec::total_secs32);
  const std::uint32_t overhead = ld16(u8(b) + boot_sec::reserved_secs) + 2u * ld16(u8(b) + boot_sec::fat_secs) +
                                 (root_entries() * 32 + 511) / 512;
  return (total - overhead) / sec_per_clus();
}

std::string make_pc_file(const std::string& path, std::size_t size, unsigned seed) {
  std::string data(size, '\0');
  // 512 * 131 is a multiple of 256, so without the i / 512 term all sectors would be alike. With
  // seed 1, byte 0 is 30 and byte 512 is 37. The pattern comes round again after 256 sectors, and
  // seeds 256 apart give the same file.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 131 + (i / 512) * 7 + seed * 29 + 1);
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(size));
  return data;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace vem::test

namespace vem::test {

::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  // When one string is a prefix of the other, the index stops at the shorter length: "ab" against
  // "abc" reports 2.
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure() << got.size() << " bytes where " << want.size() << " were expected, first difference at "
                                       << i;
}

}  // namespace vem::test
