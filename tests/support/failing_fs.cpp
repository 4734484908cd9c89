/*
 * Builds a stack of three layers, a 1 MB tmpfs, a sparse 16 MB ext2 image on it and a loop device
 * over that image, then mounts the ext2 and fills the tmpfs up. The constructor stops at the first
 * step that fails, and the destructor undoes only the steps that low_, loop_ and mounted_ record.
 */
#include "support/failing_fs.h"

#include <sys/mount.h>

#include <filesystem>

#include "support/tools.h"

namespace vem::test {

FailingFs::FailingFs(const std::string& name) : base_(fresh_dir(name)) {
  const std::string low = base_ + "low", mnt = base_ + "mnt", back = low + "/back.img";
  std::filesystem::create_directories(low);
  std::filesystem::create_directories(mnt);
  low_ = ::mount("tmpfs", low.c_str(), "tmpfs", 0, "size=1m") == 0;
  if (!low_) return;
  if (run("truncate -s 16M " + q(back) + " && mkfs.ext2 -q -F " + q(back)).code != 0) return;
  const Outcome attached = run("losetup -f --show " + q(back));
  if (attached.code != 0) return;
  loop_ = attached.output.substr(0, attached.output.find('\n'));
  if (::mount(loop_.c_str(), mnt.c_str(), "ext2", 0, nullptr) != 0) return;
  mounted_ = true;
  // The backing file's holes can no longer be filled: every new block written back fails.
  run("dd if=/dev/zero of=" + q(low + "/fill") + " bs=64k 2>/dev/null");
}

FailingFs::~FailingFs() {
  // From the top layer down: the mount uses the loop device, which in turn uses the image on the
  // tmpfs.
  if (mounted_) ::umount2((base_ + "mnt").c_str(), MNT_DETACH);
  if (!loop_.empty()) run("losetup -d " + q(loop_));
  if (low_) ::umount2((base_ + "low").c_str(), MNT_DETACH);
}

}  // namespace vem::test
