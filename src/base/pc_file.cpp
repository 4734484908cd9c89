#include "base/pc_file.h"

#include <sys/stat.h>

namespace vem {

bool PcFile::open(const std::string& path, const char* mode) {
  close();
  f_ = std::fopen(path.c_str(), mode);
  if (f_) path_ = path;
  return f_ != nullptr;
}

void PcFile::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  path_.clear();
}

std::size_t PcFile::read(void* dst, std::size_t n) { return f_ ? std::fread(dst, 1, n, f_) : 0; }

std::size_t PcFile::write(const void* src, std::size_t n) { return f_ ? std::fwrite(src, 1, n, f_) : 0; }

bool PcFile::flush() { return f_ && std::fflush(f_) == 0; }

bool PcFile::seek(std::uint64_t offset) {
  return f_ && fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool PcFile::skip(std::uint64_t n) { return f_ && fseeko(f_, static_cast<off_t>(n), SEEK_CUR) == 0; }

std::uint64_t PcFile::size() const {
  struct stat st{};
  if (!f_ || fstat(fileno(f_), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> pc_file_size(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool pc_file_exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace vem
