/*
 * Makes a partitioned FAT16 image with shell tools and reads back what those tools say about it.
 * Commands for mtools go through sh, which puts the environment in front, while fsck.fat works on
 * a copy of the partition cut out of the image. The directory lists come from parsing mdir's text,
 * and set_fat and sec_per_clus read the boot sector straight from the image. Helper files sit
 * beside the image under its name plus a suffix, so two volumes need different image paths.
 */
#include "support/mtools.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/bytes.h"
#include "base/cp1250.h"
#include "records/first_sectors.h"
#include "fat/directory.h"
#include "fat/entry_names.h"
#include "fat/names.h"

namespace vem::test {
namespace {

// The closing space matters, since sh joins this text directly to the command. As a shell
// assignment prefix it reaches only the first command of a line, not one after && or a pipe.
const char* kEnv = "MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 ";

// A long name as the recorder list shows it: each UTF-16 unit a Windows-1250 byte, the Polish
// letters by their table and any other unit cut to its low byte.
std::string window_text(const std::string& utf8) {
  // Text that units_of_utf8 cannot convert gives an empty result, which listed_by_mdir then treats
  // as having no long name.
  std::string out;
  for (const char16_t unit : units_of_utf8(utf8).value_or(std::u16string()))
    out += static_cast<char>(Trans_Kat_ASCII(unit));
  return out;
}

}  // namespace

ToolVolume::ToolVolume(std::string image, std::uint32_t part_secs, int spc)
    : image_(std::move(image)), part_secs_(part_secs) {
  const std::string img = q(image_);
  // The image keeps 64 spare sectors behind the partition. mkfs.fat counts in 1024-byte blocks,
  // hence the halving: 20000 sectors make a file of 20127 * 512 bytes and a volume of 10000
  // blocks.
  for (const std::string& c :
       {"rm -f " + img + " && truncate -s " + std::to_string((kPartStart + part_secs + 64) * 512ull) + " " + img,
        "printf 'start=63, size=" + std::to_string(part_secs) + ", type=6\\n' | sfdisk -q " + img,
        "mkfs.fat -F 16 -r 1024 " + (spc ? "-s " + std::to_string(spc) + " " : std::string()) + "--offset=63 " + img +
            " " + std::to_string(part_secs / 2) + " >/dev/null"}) {
    const Outcome r = sh(c);
    if (r.code != 0) throw std::runtime_error(c + ": " + r.output);
  }
}

// The suffix @@63S tells mtools to start 63 sectors into the image, so it has to agree with
// kPartStart.
std::string ToolVolume::on(const std::string& path) const { return "-i " + q(image_ + "@@63S") + " " + q("::" + path); }

void ToolVolume::use_codepage(int codepage) {
  const std::string rc = image_ + ".mtoolsrc";
  std::ofstream(rc) << "default_codepage=" << codepage << "\n";
  config_ = "MTOOLSRC=" + q(rc) + " ";
}

Outcome ToolVolume::sh(const std::string& command) const { return run(kEnv + config_ + command); }

bool ToolVolume::put(const std::string& path, std::size_t size) const {
  const std::string src = image_ + ".src";
  {
    // Byte i is i * 13 + size, cut to eight bits: a size of 100 starts 100, 113, 126. The inner
    // block closes the stream, so all bytes are in the file before mcopy reads it.
    std::ofstream f(src, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < size; ++i) f.put(static_cast<char>(i * 13 + size));
  }
  return sh("mcopy -o " + q(src) + " " + on(path)).code == 0;
}

// -a: hidden and system files too, as the recorder list shows them.
Outcome ToolVolume::mdir(const std::string& path) const { return sh("mdir -a " + on(path)); }

std::vector<std::string> ToolVolume::expected_items(const std::string& path) const {
  std::vector<std::string> out;
  for (const auto& [item, shown] : listed_by_mdir(path)) out.push_back(item);
  return out;
}

std::vector<std::string> ToolVolume::shown_items(const std::string& path) const {
  std::vector<std::string> out;
  for (const auto& [item, shown] : listed_by_mdir(path)) out.push_back(shown);
  return out;
}

std::vector<std::pair<std::string, std::string>> ToolVolume::listed_by_mdir(const std::string& path) const {
  const Outcome r = mdir(path);
  // Matches only lines with a size or <DIR>, a date and a time, which drops mdir's headings and
  // totals. Group 1 is the 8.3 name in its columns, group 3 the long name, if there is one.
  static const std::regex line(
      R"(^(.*?) +(<DIR>|[0-9]+) +[0-9]{4}-[0-9]{2}-[0-9]{2} +[0-9]{1,2}:[0-9]{2}(?:  (.*)| ?)$)");
  std::vector<std::pair<std::string, std::string>> dirs, files;
  std::istringstream in(r.output);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    const std::string prefix = from_utf8(m[1].str());  // one byte a character
    std::string name = window_text(m[3].str());
    // Other systems show the long name in full, or the 8.3 name as mdir prints it.
    auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
    // Columns 0 to 7 hold the base and those from 9 the extension, so "README   TXT" becomes
    // README.TXT. A blank part trims to nothing, because npos + 1 wraps to 0.
    const std::string short_shown = trimmed(prefix.substr(0, 8)) +
                                    (prefix.size() > 9 && !trimmed(prefix.substr(9)).empty() ? "." + trimmed(prefix.substr(9)) : "");
    const std::string shown = m[3].str().empty() ? to_utf8(short_shown) : m[3].str();
    if (name.empty() || name.size() > 65) {  // no long name, or one of more than five pieces
      // The padded form keeps its spaces: README.TXT is listed as "README  .TXT", and a folder SUB
      // as "SUB", five spaces, a dot and three more spaces.
      std::string base = prefix.substr(0, 8), ext = prefix.size() > 9 ? prefix.substr(9) : "";
      base.resize(8, ' ');
      ext.resize(3, ' ');
      name = base + "." + ext;
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // This is "." after padding; ".." has a second dot in the base and stays in the list.
    if (name == ".       .   ") continue;
    const bool is_dir = m[2] == "<DIR>";
    const std::string column = " / " + (is_dir ? std::string("<D>") : Rozmiar_xky(static_cast<std::uint32_t>(std::stoul(m[2]))));
    (is_dir ? dirs : files).push_back({name + column, shown + column});
  }
  // Both lists sort by the recorder's form of the name, even for shown_items, so item i of one is
  // item i of the other. The stable sort leaves equal names in mdir's order.
  auto order = [](const auto& a, const auto& b) { return compare_text_nocase(a.first, b.first) < 0; };
  std::stable_sort(dirs.begin(), dirs.end(), order);
  std::stable_sort(files.begin(), files.end(), order);
  dirs.insert(dirs.end(), files.begin(), files.end());
  return dirs;
}

Outcome ToolVolume::fsck(bool verbose) const {
  const std::string part = image_ + ".part";
  // fsck.fat expects the volume at byte 0 of its file, so the sectors before the partition are
  // skipped and the spare ones behind it left out. When dd fails, its outcome is returned instead.
  const Outcome cut = run("dd if=" + q(image_) + " of=" + q(part) +
                          " bs=512 skip=63 count=" + std::to_string(part_secs_) + " conv=sparse status=none");
  if (cut.code != 0) return cut;
  return run(std::string("fsck.fat -n ") + (verbose ? "-v " : "") + q(part));
}

// Needs the outcome of a run without verbose, since a third output line already makes the answer
// false.
bool ToolVolume::clean(const Outcome& fsck) {
  std::istringstream in(fsck.output);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return fsck.code == 0 && lines.size() == 2 && lines[0].rfind("fsck.fat ", 0) == 0 &&
         lines[1].find(" files, ") != std::string::npos && lines[1].find(" clusters") != std::string::npos;
}

bool ToolVolume::put_file(const std::string& pc_file, const std::string& path) const {
  return sh("mcopy -o -m " + q(pc_file) + " " + on(path)).code == 0;
}

bool ToolVolume::put_files(const std::vector<std::string>& pc_files, const std::string& dir) const {
  std::string files;
  for (const std::string& f : pc_files) files += q(f) + " ";
  // The slash after dir makes the target a directory; an empty dir gives the root.
  return sh("mcopy -o -m " + files + on(dir + "/")).code == 0;
}

bool ToolVolume::mkdir(const std::string& path) const { return sh("mmd " + on(path)).code == 0; }

std::optional<std::string> ToolVolume::get(const std::string& path, std::int64_t* mtime) const {
  const std::string out = image_ + ".get";
  // Removing an earlier copy first means the bytes read below can only come from this mcopy.
  std::remove(out.c_str());
  if (sh("mcopy -n -m " + on(path) + " " + q(out)).code != 0) return std::nullopt;
  std::string bytes = slurp(out);
  struct stat st{};
  if (mtime && ::stat(out.c_str(), &st) == 0) *mtime = st.st_mtime;
  std::remove(out.c_str());
  return bytes;
}

std::vector<std::uint32_t> ToolVolume::chain_of(const std::string& path) const {
  const Outcome r = sh("mshowfat " + on(path));
  std::vector<std::uint32_t> out;
  if (r.code != 0) return out;
  // "::/NAME <297-299> <447-453>": one group per stretch of adjacent clusters.
  for (auto open = r.output.find('<'); open != std::string::npos; open = r.output.find('<', open + 1)) {
    const std::string range = r.output.substr(open + 1, r.output.find('>', open) - open - 1);
    const auto dash = range.find('-');
    // stoul stops at the dash, so "297-299" gives a = 297 and b = 299, while a group without a
    // dash is a single cluster.
    const std::uint32_t a = std::stoul(range), b = dash == std::string::npos ? a : std::stoul(range.substr(dash + 1));
    for (std::uint32_t c = a; c <= b; ++c) out.push_back(c);
  }
  return out;
}

namespace {

std::array<std::uint8_t, 512> boot_sector(const std::string& image) {
  // Starts as zeros, so with an image that cannot be opened sec_per_clus returns 0 and set_fat
  // finds no FATs to write.
  std::array<std::uint8_t, 512> b{};
  std::ifstream f(image, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(ToolVolume::kPartStart) * 512);
  f.read(reinterpret_cast<char*>(b.data()), 512);
  return b;
}

}  // namespace

void ToolVolume::set_fat(std::uint32_t cluster, std::uint16_t value) const {
  const auto b = boot_sector(image_);
  const std::uint64_t fat1 = (kPartStart + ld16(b.data() + boot_sec::reserved_secs)) * 512ull;
  const std::uint64_t fat_bytes = ld16(b.data() + boot_sec::fat_secs) * 512ull;
  std::fstream f(image_, std::ios::binary | std::ios::in | std::ios::out);
  const char v[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  for (std::uint64_t fat = 0; fat < b[boot_sec::num_fats]; ++fat) {
    // A FAT16 entry is two bytes, low byte first: cluster 5 lies 10 bytes into each FAT, and
    // 0xFFF8 is written as F8 FF. The cluster number must lie within the FAT.
    f.seekp(static_cast<std::streamoff>(fat1 + fat * fat_bytes + cluster * 2ull));
    f.write(v, 2);
  }
}

std::uint32_t ToolVolume::sec_per_clus() const { return boot_sector(image_)[boot_sec::sec_per_clus]; }

std::vector<std::string> ToolVolume::fsck_remarks() const {
  const Outcome r = fsck();
  std::vector<std::string> remarks;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    const bool version = line.rfind("fsck.fat ", 0) == 0;
    const bool summary = line.find(" files, ") != std::string::npos && line.find(" clusters") != std::string::npos;
    if (!version && !summary && !line.empty()) remarks.push_back(line);
  }
  // Keeps a failure without output from looking like success: an empty result also means exit code
  // 0.
  if (r.code != 0 && remarks.empty()) remarks.push_back("fsck.fat exit code " + std::to_string(r.code));
  return remarks;
}

}  // namespace vem::test
