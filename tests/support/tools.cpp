/*
 * Lets a test run shell commands and prepare or compare files. Commands go through a pipe that is
 * read to its end before the exit code is fetched, and words put into them are quoted first; test
 * files hold a computed pattern, so their bytes can be checked later.
 */
#include "support/tools.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace vem::test {

Outcome run(const std::string& command_line) {
  Outcome r;
  std::FILE* p = ::popen((command_line + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  const int status = ::pclose(p);
  // A command ended by a signal gives -1, as does a failed popen.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string bin(const std::string& program) { return std::string(VEM_BIN_DIR) + "/" + program; }

std::string q(const std::string& word) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string fresh_dir(const std::string& name) {
  // The process id keeps runs of the same test in other worktrees of the machine apart.
  const std::string dir = ::testing::TempDir() + name + "." + std::to_string(::getpid()) + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string make_pc_file(const std::string& path, std::size_t size, unsigned seed) {
  std::string data(size, '\0');
  // The i * 131 part repeats every 256 bytes, so the i / 512 term is what sets sectors apart: with
  // seed 1, byte 0 is 30 and byte 512 is 37.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 131 + (i / 512) * 7 + seed * 29 + 1);
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(size));
  return data;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  // When one string is the start of the other, the offset is the shorter length.
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure() << got.size() << " bytes where " << want.size()
                                       << " were expected, first difference at " << i;
}

}  // namespace vem::test
