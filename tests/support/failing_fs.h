#pragma once
// A PC folder whose file system takes every write and loses it on the way to its disk: ext2 on
// a loop device whose backing file lies on a tmpfs that is full. Writes and closes succeed into
// the cache; writing back fails, so fsync and syncfs report EIO, as a failing or full disk under
// a cache does. Needs root and a free loop device; usable() says whether it came up.

#include <string>

namespace vem::test {

class FailingFs {
 public:
  explicit FailingFs(const std::string& name);
  ~FailingFs();
  FailingFs(const FailingFs&) = delete;
  FailingFs& operator=(const FailingFs&) = delete;

  bool usable() const { return mounted_; }
  std::string dir() const { return base_ + "mnt/"; }

 private:
  std::string base_, loop_;
  bool low_ = false, mounted_ = false;
};

}  // namespace vem::test
