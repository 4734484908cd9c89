#pragma once
// What a write interrupted at any sector request may leave on a volume, as the reference tools
// see it: fsck.fat, reading through the first FAT and through the second, finds nothing but lost
// clusters (a write between the two FATs leaves them different; each alone must be sound), and
// every file mtools reads is one the operation allows.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vem::test {

// What fsck.fat -n -F 1 and -F 2 say about the volume file beyond lost clusters, each remark
// prefixed with the FAT it was read by. The FAT's entry 0 as the program's formatting leaves it,
// and the volume label (the root's and the boot sector's, which a format leaves differing or
// clears half way) are no remarks either: neither holds anybody's data. Nor are the pieces of a
// long name cut off from their short entry: a name whose entries span two directory sectors is
// changed by two writes, and a stop between them leaves such pieces whatever the order.
std::vector<std::string> remarks_beyond_lost_clusters(const std::string& volume);

// Every live entry that stands behind a 0x00 slot (the end-of-directory mark) in any directory of
// the volume file, read through FAT 1. fsck.fat and mtools stop reading a directory at the mark
// and say nothing of what lies behind it, so such an entry is a file nobody can see, and the
// next file put there lands behind the mark too.
std::vector<std::string> entries_behind_end_mark(const std::string& volume);

// Every file and directory of a volume as mcopy reads them: path (UTF-8, "/" between the parts)
// to bytes; a directory's path ends with "/" and maps to nothing.
using Tree = std::map<std::string, std::string>;
// `spec` is the mtools image argument ("card.img@@63S").
Tree volume_tree(const std::string& spec);

// The states a path may be in after the operation: nullopt for absent, else its bytes.
using Allowed = std::map<std::string, std::vector<std::optional<std::string>>>;
// Where `after` breaks the rules: every path of `before` not named in `allowed` is there with
// the same bytes; a path named there is in one of its states; no other path appears.
std::vector<std::string> tree_breaches(const Tree& before, const Tree& after, const Allowed& allowed);

}  // namespace vem::test
