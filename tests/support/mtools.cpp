#include "support/mtools.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/cp1250.h"
#include "fat/directory.h"

namespace vem::test {
namespace {

const char* kEnv = "MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 ";

}  // namespace

ToolVolume::ToolVolume(std::string image, std::uint32_t part_secs, int spc)
    : image_(std::move(image)), part_secs_(part_secs) {
  const std::string img = q(image_);
  for (const std::string& c :
       {"rm -f " + img + " && truncate -s " + std::to_string((kPartStart + part_secs + 64) * 512ull) + " " + img,
        "printf 'start=63, size=" + std::to_string(part_secs) + ", type=6\\n' | sfdisk -q " + img,
        "mkfs.fat -F 16 -r 1024 " + (spc ? "-s " + std::to_string(spc) + " " : std::string()) + "--offset=63 " + img +
            " " + std::to_string(part_secs / 2) + " >/dev/null"}) {
    const Outcome r = sh(c);
    if (r.code != 0) throw std::runtime_error(c + ": " + r.output);
  }
}

std::string ToolVolume::on(const std::string& path) const { return "-i " + q(image_ + "@@63S") + " " + q("::" + path); }

Outcome ToolVolume::sh(const std::string& command) const { return run(kEnv + command); }

bool ToolVolume::put(const std::string& path, std::size_t size) const {
  const std::string src = image_ + ".src";
  {
    std::ofstream f(src, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < size; ++i) f.put(static_cast<char>(i * 13 + size));
  }
  return sh("mcopy -o " + q(src) + " " + on(path)).code == 0;
}

// -a: hidden and system files too, as the recorder list shows them.
Outcome ToolVolume::mdir(const std::string& path) const { return sh("mdir -a " + on(path)); }

std::vector<std::string> ToolVolume::expected_items(const std::string& path) const {
  const Outcome r = mdir(path);
  static const std::regex line(
      R"(^(.*?) +(<DIR>|[0-9]+) +[0-9]{4}-[0-9]{2}-[0-9]{2} +[0-9]{1,2}:[0-9]{2}(?:  (.*)| ?)$)");
  std::vector<std::string> dirs, files;
  std::istringstream in(r.output);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    const std::string prefix = m[1];
    std::string name = from_utf8(m[3].str());
    if (name.empty() || name.size() > 65) {  // no long name, or one of more than five pieces
      std::string base = prefix.substr(0, 8), ext = prefix.size() > 9 ? prefix.substr(9) : "";
      base.resize(8, ' ');
      ext.resize(3, ' ');
      name = base + "." + ext;
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (name == ".       .   ") continue;
    const bool is_dir = m[2] == "<DIR>";
    (is_dir ? dirs : files)
        .push_back(name + " / " + (is_dir ? "<D>" : Rozmiar_xky(static_cast<std::uint32_t>(std::stoul(m[2])))));
  }
  auto order = [](const std::string& a, const std::string& b) { return compare_text_nocase(a, b) < 0; };
  std::stable_sort(dirs.begin(), dirs.end(), order);
  std::stable_sort(files.begin(), files.end(), order);
  dirs.insert(dirs.end(), files.begin(), files.end());
  return dirs;
}

Outcome ToolVolume::fsck(bool verbose) const {
  const std::string part = image_ + ".part";
  const Outcome cut = run("dd if=" + q(image_) + " of=" + q(part) +
                          " bs=512 skip=63 count=" + std::to_string(part_secs_) + " status=none");
  if (cut.code != 0) return cut;
  return run(std::string("fsck.fat -n ") + (verbose ? "-v " : "") + q(part));
}

bool ToolVolume::clean(const Outcome& fsck) {
  std::istringstream in(fsck.output);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return fsck.code == 0 && lines.size() == 2 && lines[0].rfind("fsck.fat ", 0) == 0 &&
         lines[1].find(" files, ") != std::string::npos && lines[1].find(" clusters") != std::string::npos;
}

}  // namespace vem::test
