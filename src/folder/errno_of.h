#pragma once
// The errno a call of the folder answers for what an operation did: one place that reads the
// operations' results and reasons, so that each call says the same thing for the same end.

#include "model/outcome.h"
#include "model/reason.h"

namespace vem {

// What the folder asked of the operations.
enum class FolderChange {
  write,           // a file put or committed
  remove,          // unlink, rmdir
  make_dir,        // mkdir
  rename,          // rename of an entry
  rename_onto_directory,  // rename of a file whose new name a directory holds
};

// 0 for done, else a negative errno. `out_of_room`: the volume or the directory has no room left,
// which turns a failure of unclear cause into ENOSPC.
int errno_of(ItemResult result, const Reason& why, FolderChange change, bool out_of_room);

}  // namespace vem
