/*
 * Finds the one position where a path's name begins and cuts folder and name there, by the rules
 * of the system passed in. It also converts between UTF-8 text and std::filesystem paths.
 */
#include "base/pc_path.h"

namespace vem {
namespace {

// Where the name of a path begins.
std::size_t name_start(std::string_view path, PcSystem system) {
  std::size_t at = path.size();
  while (at > 0 && !is_pc_separator(path[at - 1], system)) --at;
  // A drive counts only when no separator was found: "C:x.wav" begins its name at 2, while
  // "C:\x.wav" already has 3 from the scan.
  const bool drive = system == PcSystem::windows && path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return at == 0 && drive ? 2 : at;
}

}  // namespace

bool is_pc_separator(char c, PcSystem system) { return c == '/' || (system == PcSystem::windows && c == '\\'); }

std::string folder_of(std::string_view path, PcSystem system) {
  const std::size_t at = name_start(path, system);
  return at > 1 ? std::string(path.substr(0, at)) : std::string();
}

std::string name_of(std::string_view path, PcSystem system) { return std::string(path.substr(name_start(path, system))); }

std::filesystem::path fs_path(std::string_view utf8) {
  // The char8_t string type is what makes std::filesystem read the bytes as UTF-8.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_path(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace vem
