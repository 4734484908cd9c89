#include "support/fault_judge.h"

#include <filesystem>
#include <regex>
#include <sstream>

#include "support/tools.h"

namespace vem::test {

namespace fs = std::filesystem;

std::vector<std::string> remarks_beyond_lost_clusters(const std::string& volume) {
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

Tree volume_tree(const std::string& spec) {
  Tree tree;
  const std::string dir = fresh_dir("tree-" + std::to_string(std::hash<std::string>{}(spec)));
  const Outcome r = run("MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 mcopy -s -n -i " + q(spec) + " :: " + q(dir));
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
    for (const auto& s : states) ok = ok || s == got;
    if (!ok) out.push_back(path + ": " + describe(got) + ", which the operation does not allow");
  }
  for (const auto& [path, bytes] : before) {
    if (allowed.count(path)) continue;
    const auto got = state(after, path);
    if (got != bytes)
      out.push_back(path + ": untouched, yet now " + describe(got) + " where it held " + describe(bytes));
  }
  for (const auto& [path, bytes] : after)
    if (!before.count(path) && !allowed.count(path)) out.push_back(path + ": appeared (" + describe(bytes) + ")");
  return out;
}

}  // namespace vem::test
