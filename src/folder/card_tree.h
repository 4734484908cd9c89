#pragma once
// The mounted volume as a tree of folders: every directory read once from the card, through its
// cluster chain, and kept; paths looked up in what was kept.

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "folder/card_reader.h"

namespace vem {

// A file or directory of the volume as the folder shows it.
struct Node {
  std::string name;    // the folder name (UTF-8)
  std::string listed;  // the name the recorder list gives it (Windows-1250), which the operations take
  std::uint8_t attr = 0;
  std::uint32_t size = 0;
  std::uint16_t cluster = 0;  // first cluster; a directory's 0 is the root
  std::time_t mtime = 0;
  std::uint32_t slot = 0;     // its short entry's place in the directory
  bool directory() const { return (attr & kAttrDir) != 0; }
};

class CardTree {
 public:
  // Reads: the mounted volume's geometry and Fat_buf, at every read.
  explicit CardTree(CardReader& reader);

  const Node& root() const { return root_; }
  // The node of a path ("/", "/DIR/FILE"): 0, or -ENOENT, -ENOTDIR, -EIO; -ELOOP for a
  // directory entry that leads back to a directory above it (a damaged volume). Each part of the
  // path names the entry shown under it exactly, else one shown under the same name to FAT
  // (another case). `shown` gets the path as the entries found are shown ("/a/b" of "/A/b").
  int find(std::string_view path, Node& out, std::string* shown = nullptr);
  // The nodes of a directory: 0 (out then stays valid while the tree lives), or -EIO.
  int list(const Node& dir, const std::vector<Node>*& out);
  // The directory at this first cluster changed on the card (or is gone): it is read again when
  // next asked for.
  void forget(std::uint16_t cluster) { dirs_.erase(cluster); }
  // The directory at this first cluster as these bytes hold it (read already, whole).
  void take(std::uint16_t cluster, const std::uint8_t* bytes, std::uint32_t entries);
  // The first clusters of the entries of every directory of the volume, those of `except` left
  // out (each directory read once, as listing it would): 0, or what a read failed with.
  int chains(std::uint16_t except, std::vector<std::uint16_t>& out);

 private:
  int read_dir(const Node& dir, std::vector<std::uint8_t>& bytes);

  CardReader& reader_;
  Node root_;
  std::map<std::uint16_t, std::vector<Node>> dirs_;  // by first cluster
};

// The nodes of a directory's bytes: what the recorder list shows of it, less the "." and ".."
// entries and the volume label, under folder names.
std::vector<Node> nodes_of(const std::uint8_t* bytes, std::uint32_t entries, bool root);

}  // namespace vem
