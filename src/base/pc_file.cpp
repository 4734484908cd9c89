#include "base/pc_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "base/pc_file_system.h"
#include "base/pc_path.h"

namespace vem {
namespace {

constexpr std::string_view kTempEnd = ".part";
constexpr int kTempTries = 100;
// The longest name either system's folders hold: 255 bytes on Linux, 255 UTF-16 units on
// Windows (which 255 bytes of UTF-8 never exceed).
constexpr std::size_t kNameMax = 255;

// A name cut to at most n bytes without splitting a UTF-8 character.
std::string cut_name(const std::string& name, std::size_t n) {
  if (name.size() <= n) return name;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  // name[n] is the first byte dropped; while it is a UTF-8 continuation byte the cut moves left.
  // Cutting "aż" (61 C5 BC) to 2 bytes lands on BC, so n becomes 1 and "a" is left.
  return name.substr(0, n);
}

std::string random_tag() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static thread_local std::mt19937 gen{std::random_device{}()};
  // sizeof counts the closing NUL: 62 characters make 63 bytes, so the last index is 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string tag(6, 'x');
  for (char& c : tag) c = kChars[pick(gen)];
  return tag;
}

}  // namespace

bool PcFile::open(const std::string& path, const char* mode) {
  close();
  return adopt(pc_system::open(path, mode), path);
}

bool PcFile::adopt(std::FILE* f, const std::string& path) {
  errno_ = f ? 0 : errno;
  f_ = f;
  if (f_) path_ = path;
  return f_ != nullptr;
}

bool PcFile::create_new(const std::string& path) {
  close();
  return adopt(pc_system::create_new(path), path);
}

bool PcFile::create_temp_beside(const std::string& path) {
  close();
  const std::string name = name_of(path);
  const std::string folder = path.substr(0, path.size() - name.size());
  const std::size_t room = kNameMax - (1 + 6 + kTempEnd.size());
  for (int i = 0; i < kTempTries; ++i) {
    const std::string temp = folder + cut_name(name, room) + "." + random_tag() + std::string(kTempEnd);
    std::FILE* f = pc_system::create_new(temp);
    if (f || errno != EEXIST) return adopt(f, temp);
  }
  errno_ = EEXIST;
  return false;
}

void PcFile::close() {
  // fclose writes out what is still buffered, so a full disk may show only here: check error()
  // after close. An earlier error is kept.
  if (f_ && std::fclose(f_) != 0 && errno_ == 0) errno_ = errno;
  f_ = nullptr;
  path_.clear();
}

std::size_t PcFile::read(void* dst, std::size_t n) { return f_ ? std::fread(dst, 1, n, f_) : 0; }

std::size_t PcFile::write(const void* src, std::size_t n) {
  if (!f_) return 0;
  const std::size_t done = std::fwrite(src, 1, n, f_);
  if (done != n) errno_ = errno;
  return done;
}

bool PcFile::flush() {
  if (f_ && pc_system::flush(f_)) return true;
  if (f_) errno_ = errno;
  return false;
}

bool PcFile::seek(std::uint64_t offset) { return f_ && fseeko(f_, static_cast<off_t>(offset), SEEK_SET) == 0; }

bool PcFile::skip(std::uint64_t n) { return f_ && fseeko(f_, static_cast<off_t>(n), SEEK_CUR) == 0; }

std::uint64_t PcFile::size() const { return f_ ? pc_system::size(f_) : 0; }

bool pc_file_exists(const std::string& path) {
  std::FILE* f = pc_system::open(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string errno_text(int err) { return std::strerror(err); }

}  // namespace vem
