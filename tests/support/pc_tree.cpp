/*
 * Turns a folder on the PC into a map from relative path to file bytes, with kFolder standing for
 * a directory, and does the reverse, so that whole trees can be compared.
 */
#include "support/pc_tree.h"

#include <filesystem>
#include <fstream>

#include "support/tools.h"

namespace vem::test {

namespace fs = std::filesystem;

PcTree pc_tree(const std::string& root) {
  PcTree out;
  std::error_code ec;
  // An error ends the walk without throwing and returns what was gathered so far, so a missing
  // root gives an empty tree.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), root).string();
    out[rel] = it->is_directory() ? std::string(kFolder) : slurp(it->path().string());
  }
  return out;
}

void make_pc_tree(const std::string& root, const PcTree& tree) {
  for (const auto& [rel, bytes] : tree) {
    const fs::path p = fs::path(root) / rel;
    if (bytes == kFolder) {
      fs::create_directories(p);
    } else {
      // Parent folders are created here, so a tree may name sub/a.txt without an entry for sub.
      fs::create_directories(p.parent_path());
      std::ofstream(p, std::ios::binary) << bytes;
    }
  }
}

::testing::AssertionResult same_tree(const PcTree& got, const PcTree& want) {
  // Only the first mismatch is reported, missing or differing paths before extra ones.
  for (const auto& [path, bytes] : want) {
    const auto it = got.find(path);
    if (it == got.end()) return ::testing::AssertionFailure() << "missing: " << path;
    if (it->second != bytes)
      return ::testing::AssertionFailure() << "differs: " << path << " " << same_bytes(it->second, bytes).message();
  }
  for (const auto& entry : got)
    if (!want.count(entry.first)) return ::testing::AssertionFailure() << "extra: " << entry.first;
  return ::testing::AssertionSuccess();
}

}  // namespace vem::test
