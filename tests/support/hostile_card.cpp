/*
 * Builds the FAT16 test card whose file names a PC must not use unchanged. Two fixed tables pair
 * each card name with the PC name expected for it, and make_hostile_card turns a table into an
 * image, one cluster per file from cluster 3 up. The returned map holds the same bytes that went
 * into the image.
 */
#include "support/hostile_card.h"

#include <vector>

#include "support/fat_image.h"

namespace vem::test {

const std::vector<HostileFile>& hostile_files() {
  // Each slash or control character turns into one underscore in pc_name, so the newline, carriage
  // return and backspace of the last entry give line_break__.txt.
  static const std::vector<HostileFile> files = {
      {"/tmp/vem_hostile_absolute.txt", "*hostile_absolute.txt", "_tmp_vem_hostile_absolute.txt"},
      {"../../climbed.txt", ".*climbed.txt", ".._.._climbed.txt"},
      {"sub/inner.txt", "*inner.txt", "sub_inner.txt"},
      {"\x1b[31mred\x1b[0m\x1b]0;owned\x07.txt", "*red*", "_[31mred_[0m_]0;owned_.txt"},
      {"line\nbreak\r\b.txt", "line*", "line_break__.txt"},
  };
  return files;
}

const std::vector<HostileFile>& windows_hostile_files() {
  static const std::vector<HostileFile> files = {
      {"..\\x.wav", "*x.wav", ".._x.wav"},
      {"..\\..\\Windows\\win.ini", "*win.ini", ".._.._Windows_win.ini"},
      {"C:\\x.txt", "C*", "C__x.txt"},
      {"a:b.wav", "a*b.wav", "a_b.wav"},
      {"CON.wav", "CON.wav", "CON_.wav"},
      {"aux", "aux", "aux_"},
      {"COM1.txt", "COM1.txt", "COM1_.txt"},
      {"a.", "a.", "a_"},
      {"w*ld?<|>.txt", "w*", "w_ld____.txt"},
  };
  return files;
}

std::map<std::string, std::string> make_hostile_card(const std::string& path) {
  return make_hostile_card(path, hostile_files());
}

std::map<std::string, std::string> make_hostile_card(const std::string& path, const std::vector<HostileFile>& files) {
  FatImage img(path, 30000);
  img.add(0, {.lba = 63, .sectors = 20000, .sec_per_clus = 1});
  std::map<std::string, std::string> data;
  std::uint16_t cluster = 3;
  img.root_entries(entries([&](DirWriter& w) {
    int n = 0;
    for (const HostileFile& f : files) {
      std::string bytes = "bytes of file " + std::to_string(n) + ": " + f.pc_name + "\n";
      // The alias is the 11-character directory form without a dot: the first file gets
      // HOSTIL~1TXT. A tenth file would make it 12 characters.
      const std::string alias = "HOSTIL~" + std::to_string(++n) + "TXT";
      w.named(f.name, alias, 0x20, cluster, static_cast<std::uint32_t>(bytes.size()));
      img.chain({cluster});
      std::vector<std::uint8_t> sector(bytes.begin(), bytes.end());
      // Text must stay within 512 bytes, because resize would cut a longer one.
      sector.resize(512, 0);
      img.write(img.cluster_lba(cluster), sector);
      data[f.name] = bytes;
      ++cluster;
    }
  }));
  return data;
}

}  // namespace vem::test
