/*
 * Gives a test a folder whose space runs out: a tmpfs of the given size where the mount works,
 * else a file size limit that the test applies to itself or to a command it runs.
 */
#include "support/small_fs.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <filesystem>

#include "support/tools.h"

namespace vem::test {

SmallFs::SmallFs(const std::string& name, std::size_t bytes, bool read_only) : dir_(fresh_dir(name)), bytes_(bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", read_only ? MS_RDONLY : 0, options.c_str()) == 0;
}

SmallFs::~SmallFs() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  if (limited_) {
    rlimit l{};
    ::getrlimit(RLIMIT_FSIZE, &l);
    l.rlim_cur = old_soft_;
    ::setrlimit(RLIMIT_FSIZE, &l);
    ::signal(SIGXFSZ, SIG_DFL);
  }
}

void SmallFs::limit_this_process() {
  if (mounted_ || limited_) return;
  rlimit l{};
  ::getrlimit(RLIMIT_FSIZE, &l);
  old_soft_ = l.rlim_cur;
  // Only the soft limit goes down, so the destructor can raise it again without privilege.
  l.rlim_cur = bytes_;
  ::signal(SIGXFSZ, SIG_IGN);
  limited_ = ::setrlimit(RLIMIT_FSIZE, &l) == 0;
}

std::string SmallFs::shell_prefix() const {
  if (mounted_) return {};
  // An ignored signal stays ignored across exec, so the command gets a write error instead of
  // being killed by SIGXFSZ.
  return "trap '' XFSZ; prlimit --fsize=" + std::to_string(bytes_) + " ";
}

}  // namespace vem::test
