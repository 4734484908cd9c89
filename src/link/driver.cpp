#include "link/driver.h"

#include <cstdlib>

namespace vem {

std::uint64_t Driver::await_status(std::uint32_t want, std::uint64_t max_queries, QueueStatus& out,
                                   std::uint32_t& last_status) {
  std::uint64_t made = 0;
  while (made < max_queries) {
    last_status = get_status(out);
    ++made;
    if (out.rx >= want) break;
  }
  return made;
}

std::string resolve_device_spec(std::string_view flag_value) {
  if (!flag_value.empty()) return std::string(flag_value);
  if (const char* env = std::getenv("VEM_DEVICE"); env && *env) return env;
  return "ftdi:0";
}

}  // namespace vem
