#pragma once
// A PC folder on a small file system of its own, for tests of a full or read-only PC disk: a
// tmpfs mounted at a fresh folder (the tests run as root). Where mounting is not allowed, the
// file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) stands in for a full disk: a write past it
// fails as a write to a full disk does, with EFBIG in place of ENOSPC; read_only() is then
// not available.

#include <string>

namespace vem::test {

class SmallFs {
 public:
  // A file system of `bytes` at a fresh folder named `name`; read-only when asked.
  SmallFs(const std::string& name, std::size_t bytes, bool read_only = false);
  ~SmallFs();
  SmallFs(const SmallFs&) = delete;
  SmallFs& operator=(const SmallFs&) = delete;

  const std::string& dir() const { return dir_; }  // ends in "/"
  bool mounted() const { return mounted_; }
  // For a limit in place of a mount: applies it to this process (until destruction) and gives
  // the shell words that apply it to a command.
  void limit_this_process();
  std::string shell_prefix() const;

 private:
  std::string dir_;
  std::size_t bytes_;
  bool mounted_ = false;
  bool limited_ = false;
  unsigned long old_soft_ = 0;
};

}  // namespace vem::test
