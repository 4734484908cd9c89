#include "cli/messages.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>

namespace vem::cli {
#ifndef _WIN32
namespace {

constexpr const char* kDomain = "vemctl";

// The catalogues' folder: where the installed tree keeps them relative to the program, so that a
// package installed under /usr and a build installed under /usr/local both find theirs.
std::string locale_dir() {
  if (const char* dir = std::getenv("VEM_LOCALEDIR"); dir && *dir) return dir;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "/usr/share/locale";
  return (self.parent_path() / VEM_LOCALEDIR_FROM_BIN).lexically_normal().string();
}

}  // namespace
#endif

void init_messages() {
  std::setlocale(LC_ALL, "");
#ifndef _WIN32
  ::bindtextdomain(kDomain, locale_dir().c_str());
  ::bind_textdomain_codeset(kDomain, "UTF-8");
  ::textdomain(kDomain);
#endif
}

std::string subst(std::string_view pattern, std::initializer_list<std::string_view> parts) {
  std::string out;
  const std::string_view* next = parts.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
    } else if (pattern[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (pattern[i + 1] == 's') {
      if (next != parts.end()) out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace vem::cli
