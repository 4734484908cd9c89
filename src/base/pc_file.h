#pragma once
// An open PC file (the In_file / Out_file handles): binary stdio modes, closed on destruction.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace vem {

class PcFile {
 public:
  PcFile() = default;
  PcFile(const PcFile&) = delete;
  PcFile& operator=(const PcFile&) = delete;
  ~PcFile() { close(); }

  // Opens path with a stdio mode ("rb", "wb", "ab"); closes what was open first.
  bool open(const std::string& path, const char* mode);
  void close();
  bool is_open() const { return f_ != nullptr; }
  const std::string& path() const { return path_; }

  std::size_t read(void* dst, std::size_t n);
  std::size_t write(const void* src, std::size_t n);
  bool flush();  // the bytes written so far reach the file system
  bool seek(std::uint64_t offset);
  bool skip(std::uint64_t n);
  std::uint64_t size() const;  // size as the file system reports it

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
};

// File size and modification time of a PC path, as the file system reports them.
std::optional<std::uint64_t> pc_file_size(const std::string& path);
bool pc_file_exists(const std::string& path);

}  // namespace vem
