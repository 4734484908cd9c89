#pragma once
// A PC folder tree as a map, for comparing two trees whole: every file with its bytes, every
// folder (empty ones too) marked as such, by its path under the root.

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vem::test {

using PcTree = std::map<std::string, std::string>;  // relative path -> bytes, or kFolder
inline constexpr const char* kFolder = "<folder>";

PcTree pc_tree(const std::string& root);
// Makes the tree under root (folders for kFolder, files with their bytes).
void make_pc_tree(const std::string& root, const PcTree& tree);
// Equal trees; a difference is told by the first path that is missing, extra or not the same.
::testing::AssertionResult same_tree(const PcTree& got, const PcTree& want);

}  // namespace vem::test
