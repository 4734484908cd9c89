/*
 * Judges a volume in three ways that do not depend on each other. fsck.fat's output is filtered
 * against a list of accepted remarks; VolumeWalk parses the raw image to find entries that the
 * tools pass over; and volume_tree() copies the files out with mcopy so that tree_breaches() can
 * compare two such trees. The checks return their findings as lines of text, and an empty list
 * means nothing was found.
 */
#include "support/fault_judge.h"

#include <filesystem>
#include <optional>
#include <set>
#include <regex>
#include <sstream>

#include "base/bytes.h"
#include "records/dir_entries.h"
#include "records/first_sectors.h"
#include "support/tools.h"

namespace vem::test {

namespace fs = std::filesystem;

std::vector<std::string> remarks_beyond_lost_clusters(const std::string& volume) {
  // Each alternative has to match a whole line, leading blanks included. Whatever is not listed
  // counts as a finding, so a new wording in fsck.fat shows up instead of being passed over.
  static const std::regex accepted(
      "fsck\\.fat .*|Using (first|second) FAT\\.|Reclaimed [0-9]+ unused clusters? \\([0-9]+ bytes\\)\\.|"
      "Leaving filesystem unchanged\\.|Fixing first cluster in FAT\\.|"
      "Volume label '.*' stored in root directory and label '.*' stored in boot sector and different\\.|"
      "  Auto-copying volume label from root directory to boot sector\\.|"
      "Label '.*' stored in boot sector is not valid\\.|  Auto-removing label from boot sector\\.|"
      "There is no label in boot sector, but there is volume label '.*' stored in root directory|"
      "Orphaned long file name part \".*\"|  Auto-deleting\\.|"
      "Long filename fragment \".*\" found outside a LFN sequence\\.|"
      "  \\(Maybe the start bit is missing on the last fragment\\)|  Not auto-correcting this\\.");
  std::vector<std::string> out;
  for (const char* fat : {"1", "2"}) {
    const Outcome f = run(std::string("fsck.fat -n -F ") + fat + " " + q(volume));
    std::istringstream lines(f.output);
    bool summary = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      // The closing line with the file and cluster counts starts with the volume's name. It proves
      // that the check ran to its end: without it, a run that failed early and printed nothing
      // would look like a sound volume.
      if (line.rfind(volume + ": ", 0) == 0) {
        summary = true;
        continue;
      }
      if (!std::regex_match(line, accepted)) out.push_back(std::string("FAT ") + fat + ": " + line);
    }
    if (!summary) out.push_back(std::string("FAT ") + fat + ": no summary (exit code " + std::to_string(f.code) + ")");
  }
  return out;
}

namespace {

// A directory's slots, the root's or a cluster chain's, and the subdirectories it names.
struct VolumeWalk {
  std::string bytes;
  // `sector` is in bytes, the rest in sectors. The three places count from the start of the image,
  // so this takes a bare volume, not a partitioned card.
  std::uint32_t sector, per_clus, fat_at, root_at, root_secs, data_at;

  explicit VolumeWalk(std::string image) : bytes(std::move(image)) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    sector = ld16(b + boot_sec::bytes_per_sec);
    per_clus = b[boot_sec::sec_per_clus];
    fat_at = ld16(b + boot_sec::reserved_secs);
    const std::uint32_t fat_secs = ld16(b + boot_sec::fat_secs);
    root_at = fat_at + b[boot_sec::num_fats] * fat_secs;
    // Rounded up to whole sectors: 512 entries of 32 bytes fill 32 sectors of 512 bytes, and 513
    // would take 33.
    root_secs = (ld16(b + boot_sec::root_entries) * kEntry + sector - 1) / sector;
    data_at = root_at + root_secs;
  }
  const std::uint8_t* at(std::size_t offset) const {
    return offset < bytes.size() ? reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset : nullptr;
  }
  std::uint16_t fat(std::uint32_t cluster) const {
    const std::uint8_t* p = at(std::size_t{fat_at} * sector + 2 * std::size_t{cluster});
    // An entry outside the image reads as the end of a chain, which stops the walk in slots().
    return p ? ld16(p) : 0xFFFF;
  }
  // The directory's bytes: the root's sectors, or the clusters of a chain (bounded, in case it loops).
  std::string slots(std::uint32_t first_cluster) const {
    // Cluster 0 stands for the root, which on FAT16 has its own sectors outside the cluster area.
    if (first_cluster == 0) return bytes.substr(std::size_t{root_at} * sector, std::size_t{root_secs} * sector);
    std::string out;
    // A free entry (0), a 1 or a value from 0xFFF0 up ends the chain. FAT16 numbers fit in 16
    // bits, so no sound chain reaches 65536 clusters.
    for (std::uint32_t c = first_cluster, n = 0; c >= 2 && c < 0xFFF0 && n < 65536; c = fat(c), ++n) {
      const std::size_t from = (std::size_t{data_at} + std::size_t{c - 2} * per_clus) * sector;
      if (from >= bytes.size()) break;
      out += bytes.substr(from, std::size_t{per_clus} * sector);
    }
    return out;
  }
};

std::string short_name_of(const std::uint8_t* e) {
  std::string n(reinterpret_cast<const char*>(e + dir_entry::name), dir_entry::short_len);
  // Padding stays in: "MUSIC" comes out as "MUSIC   .   ".
  return n.substr(0, 8) + "." + n.substr(8);
}

}  // namespace

std::vector<std::string> entries_behind_end_mark(const std::string& volume) {
  const VolumeWalk walk(slurp(volume));
  std::vector<std::string> out;
  // Directories still to be read, by path and first cluster. `seen` keeps damaged entries that
  // share a cluster or point back up from making the walk endless.
  std::vector<std::pair<std::string, std::uint32_t>> todo{{"/", 0}};
  std::set<std::uint32_t> seen;
  while (!todo.empty()) {
    const auto [path, cluster] = todo.back();
    todo.pop_back();
    const std::string dir = walk.slots(cluster);
    const auto* b = reinterpret_cast<const std::uint8_t*>(dir.data());
    std::optional<std::size_t> mark;
    for (std::size_t i = 0; i + kEntry <= dir.size(); i += kEntry) {
      const std::uint8_t* e = b + i;
      if (e[0] == kEndMark) {
        // Only the first mark counts, and the scan goes on to the last slot, since what follows
        // the mark is the point of the search.
        if (!mark) mark = i / kEntry;
        continue;
      }
      if (e[0] == kDeleted) continue;
      if (mark) {
        const std::string what = e[dir_entry::attr] == kAttrLfn ? "a long-name piece" : short_name_of(e);
        out.push_back(path + ": slot " + std::to_string(i / kEntry) + " (" + what + ") behind the end mark at slot " +
                      std::to_string(*mark));
        // A directory behind the mark is reported but not entered.
        continue;
      }
      const std::uint16_t first = ld16(e + dir_entry::cluster);
      // The "." and ".." entries are left out because they lead back to the directory itself and
      // its parent.
      if (e[dir_entry::attr] != kAttrLfn && (e[dir_entry::attr] & kAttrDir) && e[0] != kDot && first >= 2 &&
          seen.insert(first).second)
        todo.push_back({path + short_name_of(e) + "/", first});
    }
  }
  return out;
}

Tree volume_tree(const std::string& spec) {
  Tree tree;
  // The hash turns a spec with slashes and "@@" into a plain folder name.
  const std::string dir = fresh_dir("tree-" + std::to_string(std::hash<std::string>{}(spec)));
  const Outcome r = run("MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 mcopy -s -n -i " + q(spec) + " :: " + q(dir));
  // Recorded as a path of its own, so a failed copy is not mistaken for an empty volume:
  // tree_breaches() reports it as appeared when only the later tree has it.
  if (r.code != 0) tree["(mcopy failed)"] = r.output;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string path = fs::relative(e.path(), dir).string();
    if (e.is_directory()) {
      tree[path + "/"] = "";
    } else {
      tree[path] = slurp(e.path().string());
    }
  }
  fs::remove_all(dir);
  return tree;
}

std::vector<std::string> tree_breaches(const Tree& before, const Tree& after, const Allowed& allowed) {
  std::vector<std::string> out;
  auto state = [](const Tree& t, const std::string& p) -> std::optional<std::string> {
    const auto it = t.find(p);
    if (it == t.end()) return std::nullopt;
    return it->second;
  };
  auto describe = [](const std::optional<std::string>& s) {
    return s ? std::to_string(s->size()) + " bytes" : std::string("absent");
  };
  for (const auto& [path, states] : allowed) {
    const auto got = state(after, path);
    bool ok = false;
    // Absent and empty are different states: nullopt does not equal a file of 0 bytes. A path with
    // an empty list of states fails whatever it holds.
    for (const auto& s : states) ok = ok || s == got;
    if (!ok) out.push_back(path + ": " + describe(got) + ", which the operation does not allow");
  }
  for (const auto& [path, bytes] : before) {
    if (allowed.count(path)) continue;
    const auto got = state(after, path);
    // A missing path compares unequal to any bytes, so a lost file is caught here as well as a
    // changed one.
    if (got != bytes)
      out.push_back(path + ": untouched, yet now " + describe(got) + " where it held " + describe(bytes));
  }
  for (const auto& [path, bytes] : after)
    if (!before.count(path) && !allowed.count(path)) out.push_back(path + ": appeared (" + describe(bytes) + ")");
  return out;
}

}  // namespace vem::test
