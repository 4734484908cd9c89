#pragma once
// PC paths as the PC's own system reads them: where a path's folder ends and its name begins.
// Both systems' rules are built everywhere, so that each can be checked on any machine; the
// program itself uses those of the system it runs on.

#include <filesystem>
#include <string>
#include <string_view>

namespace vem {

enum class PcSystem {
  posix,    // "/" alone separates
  windows,  // "\" and "/" separate; "C:" starts a path on drive C; "\\server\share\" is a folder
};

#ifdef _WIN32
inline constexpr PcSystem kHostPcSystem = PcSystem::windows;
#else
inline constexpr PcSystem kHostPcSystem = PcSystem::posix;
#endif

bool is_pc_separator(char c, PcSystem system = kHostPcSystem);

// The part of a path up to and including its last separator, or its drive ("C:" of "C:x.wav");
// empty when there is none before the name.
std::string folder_of(std::string_view path, PcSystem system = kHostPcSystem);
// The part behind it.
std::string name_of(std::string_view path, PcSystem system = kHostPcSystem);

// A PC path (UTF-8, as every text inside the program) for std::filesystem, and back. On Windows
// its narrow texts would take each byte for a character of its own.
std::filesystem::path fs_path(std::string_view utf8);
std::string utf8_path(const std::filesystem::path& path);

}  // namespace vem
