#include "folder/errno_of.h"

#include <cerrno>

namespace vem {
namespace {

bool says_no_room(const Reason& why) {
  switch (why.code) {
    case Why::no_free_alias:
    case Why::no_free_entry:
    case Why::no_free_cluster:
      return true;
    default:
      return false;
  }
}

}  // namespace

int errno_of(ItemResult result, const Reason& why, FolderChange change, bool out_of_room) {
  const bool renaming = change == FolderChange::rename || change == FolderChange::rename_onto_directory;
  switch (result) {
    case ItemResult::done:
      return 0;
    case ItemResult::exists:
      // A file renamed onto a directory's name meets a directory.
      return change == FolderChange::rename_onto_directory ? -EISDIR : -EEXIST;
    case ItemResult::skipped:  // the name is taken and was not to be replaced
      return -EEXIST;
    case ItemResult::not_empty:
      return -ENOTEMPTY;
    case ItemResult::not_found:
      return -ENOENT;
    case ItemResult::not_a_file:
      return renaming ? -EXDEV : -EPERM;  // a directory to another: mv copies it instead
    case ItemResult::no_alias:
    case ItemResult::no_room:
    case ItemResult::no_cluster:
      return -ENOSPC;
    case ItemResult::latched:
    case ItemResult::unknown:
      return -EIO;
    case ItemResult::failed:
      if (renaming) return -EIO;
      return says_no_room(why) || out_of_room ? -ENOSPC : -EIO;
    default:
      return -EIO;
  }
}

}  // namespace vem
