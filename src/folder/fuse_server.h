#pragma once
// Serving a CardFolder at a mount point through the kernel's FUSE: mounted private to the user,
// read-only when asked, until `fusermount3 -u` (or a signal) takes it down.

#include <string>

#include "folder/card_folder.h"
#include "folder/server_log.h"

struct fuse_operations;

namespace vem {

struct ServeOptions {
  std::string mountpoint;
  std::string source;  // what the mount table shows as the mounted thing ("vemctl:pcc")
  bool foreground = false;
  bool read_only = false;
};

// Mounts and serves. Without foreground, the calling process returns once the folder is mounted
// (its parent half ends with exit code 0) and the rest serves in the background, logging to the
// system log. Returns 0 once the folder was unmounted, else 1 with why.
int serve_folder(CardFolder& folder, ServerLog& log, const ServeOptions& options, Reason& why);
// The same for another set of calls (the raw drives), `data` their private data.
int serve_operations(const fuse_operations& ops, void* data, ServerLog& log, const ServeOptions& options,
                     Reason& why);

}  // namespace vem
