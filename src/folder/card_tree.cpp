/*
 * Turns the bytes of directories into Nodes and looks paths up in them, keeping each directory
 * under its first cluster, with 0 for the root. find() and chains() both go through list(), which
 * calls read_dir() for a directory it does not hold yet. What is kept does not notice changes on
 * the card: after one, forget() or take() has to be called for that directory, or the old nodes
 * are served on.
 */
#include "folder/card_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/bytes.h"
#include "exchange/cluster_runs.h"
#include "fat/dir_listing.h"
#include "fat/entry_names.h"
#include "fat/names.h"
#include "fat/volume.h"
#include "folder/fat_time.h"
#include "folder/folder_names.h"

namespace vem {
namespace {

// A directory holds at most 65536 entries.
constexpr std::uint32_t kMaxDirBytes = 65536 * kEntry;

// Compares the padded name field as stored, so a name that merely begins with a dot does not
// match.
bool dot_entry(const std::uint8_t* e) {
  return std::memcmp(e, ".          ", dir_entry::short_len) == 0 ||
         std::memcmp(e, "..         ", dir_entry::short_len) == 0;
}

// Both bits are looked at: an entry with the label and the directory bit set is not taken for a
// label.
bool label_entry(const std::uint8_t* e) { return (e[dir_entry::attr] & (kAttrLabel | kAttrDir)) == kAttrLabel; }

}  // namespace

// names and nodes grow in step, and a skipped entry is left out of both, because folder_names()
// gets the names of the whole directory at once and shown[k] is then given to nodes[k]. Until then
// a node's name is empty.
std::vector<Node> nodes_of(const std::uint8_t* bytes, std::uint32_t entries, bool root) {
  const DirListing listing = list_directory(DirView(bytes, entries), root);
  std::vector<Node> nodes;
  std::vector<std::string> names;
  for (std::size_t k = 0; k < listing.items.size(); ++k) {
    const std::uint8_t* e = bytes + std::size_t{listing.entries[k]} * kEntry;
    if (dot_entry(e) || label_entry(e)) continue;
    // The name other systems show, every unit of a long name and the case of an 8.3 one; the
    // recorder list's text is what the operations find the entry by.
    std::string name = entry_name(DirView(bytes, entries), listing.entries[k]).utf8;
    Pomin_biale_znaki(name);
    names.push_back(std::move(name));
    nodes.push_back({{},
                     list_item_name(listing.items[k]),
                     e[dir_entry::attr],
                     ld32(e + dir_entry::size),
                     ld16(e + dir_entry::cluster),
                     fat_time_to_unix(ld16(e + dir_entry::time), ld16(e + dir_entry::date)),
                     listing.entries[k]});
  }
  const std::vector<std::string> shown = folder_names(names);
  for (std::size_t k = 0; k < nodes.size(); ++k) nodes[k].name = shown[k];
  return nodes;
}

CardTree::CardTree(CardReader& reader) : reader_(reader) {
  root_.attr = kAttrDir;
  root_.mtime = std::time(nullptr);
}

// Empty parts are passed over, so "/", "" and "/DIR//FILE/" all work, the first two giving the
// root. `out` moves along with the search and after an error holds the last node reached.
int CardTree::find(std::string_view path, Node& out, std::string* shown) {
  out = root_;
  if (shown) shown->clear();
  std::vector<std::uint16_t> above{0};  // the directories on the path, which no entry may lead back to
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    // Reached with a file in `out` only if the path goes on behind it, as in "/FILE/x".
    if (!out.directory()) return -ENOTDIR;
    const std::vector<Node>* nodes = nullptr;
    if (const int r = list(out, nodes); r != 0) return r;
    const auto found = find_fat_name(nodes->begin(), nodes->end(), part, [](const Node& n) -> const std::string& { return n.name; });
    if (found == nodes->end()) return -ENOENT;
    out = *found;
    if (shown) *shown += "/" + out.name;
    if (!out.directory()) continue;
    // The list starts with 0, so a directory entry that names cluster 0 is refused as leading back
    // to the root.
    if (std::find(above.begin(), above.end(), out.cluster) != above.end()) return -ELOOP;
    above.push_back(out.cluster);
  }
  return 0;
}

void CardTree::take(std::uint16_t cluster, const std::uint8_t* bytes, std::uint32_t entries) {
  dirs_[cluster] = nodes_of(bytes, entries, cluster == 0);
}

int CardTree::list(const Node& dir, const std::vector<Node>*& out) {
  // Asked before the kept directories are looked at, so that once the reader is broken even those
  // are no longer served.
  if (const int r = reader_.usable(); r != 0) return r;
  if (const auto it = dirs_.find(dir.cluster); it != dirs_.end()) {
    out = &it->second;
    return 0;
  }
  std::vector<std::uint8_t> bytes;
  // Read before the map gets its element: a failed read must not leave an empty directory behind
  // as if it were known.
  if (const int r = read_dir(dir, bytes); r != 0) return r;
  auto& nodes = dirs_[dir.cluster];
  nodes = nodes_of(bytes.data(), static_cast<std::uint32_t>(bytes.size() / kEntry), dir.cluster == 0);
  // A map does not move its elements when others are added, so this pointer holds until forget()
  // erases the directory; take() replaces the nodes behind it.
  out = &nodes;
  return 0;
}

// Walks the tree with its own stack instead of recursion. `except` leaves out only the entries
// listed directly in that directory; its subdirectories are still walked. Clusters below 2 start
// no chain, as with an empty file, and are not reported.
int CardTree::chains(std::uint16_t except, std::vector<std::uint16_t>& out) {
  std::vector<Node> todo{root_};
  std::vector<std::uint16_t> seen{0};  // a directory entry leading back is not followed
  while (!todo.empty()) {
    const Node dir = todo.back();
    todo.pop_back();
    const std::vector<Node>* nodes = nullptr;
    if (const int r = list(dir, nodes); r != 0) return r;
    for (const Node& n : *nodes) {
      if (dir.cluster != except && n.cluster >= 2) out.push_back(n.cluster);
      if (!n.directory() || std::find(seen.begin(), seen.end(), n.cluster) != seen.end()) continue;
      seen.push_back(n.cluster);
      todo.push_back(n);
    }
  }
  return 0;
}

int CardTree::read_dir(const Node& dir, std::vector<std::uint8_t>& bytes) {
  const State& st = reader_.state();
  // The root lies in a fixed run of sectors outside the cluster area, so there is no chain to
  // follow.
  if (dir.cluster == 0) {
    bytes.resize(std::size_t{st.vol.Root_secs} * kSector);
    return reader_.read(st.vol.Root_start, st.vol.Root_secs, bytes.data());
  }
  if (!in_volume(st, dir.cluster)) {
    reader_.log().line(Reason(Why::directory_outside_volume, {number(dir.cluster)}));
    return -EIO;
  }
  const std::uint32_t spc = st.vol.Sec_per_clus;
  // The buffer grows first and the target address is taken after that, since growing may move the
  // bytes.
  auto take = [&](std::uint32_t first, std::uint32_t count) {
    const std::size_t at = bytes.size();
    bytes.resize(at + std::size_t{count} * spc * kSector);
    return reader_.read(cluster_lba(st, first), count * spc, bytes.data() + at);
  };
  // Read before the chain is followed, so that a directory whose chain is damaged at once still
  // shows its first cluster.
  if (const int r = take(dir.cluster, 1); r != 0) return r;
  // Runs are capped at the clusters one transfer holds, so that each run fits one request.
  ClusterRuns runs(st, dir.cluster, kMaxTransferSectors / spc);
  ClusterRuns::Run run;
  ClusterRuns::Step step = ClusterRuns::Step::end;
  // The size limit also ends a chain that runs in a circle. It is tested before the next step is
  // taken.
  while (bytes.size() < kMaxDirBytes && (step = runs.next(run)) == ClusterRuns::Step::run)
    if (const int r = take(run.first, run.count); r != 0) return r;
  // What was read before the damage is still shown, as the recorder list shows it.
  if (step == ClusterRuns::Step::damaged)
    reader_.log().line(Reason(Why::directory_chain_damaged, {number(dir.cluster)}));
  // The last run may reach beyond the limit, as only the size before it was tested.
  if (bytes.size() > kMaxDirBytes) bytes.resize(kMaxDirBytes);
  return 0;
}

}  // namespace vem
