#pragma once
// Texts of a directory entry's fields, as the command line prints them.

#include <cstdint>
#include <string>

namespace vem::cli {

// The packed date and time of the last write, as "2024-05-01 12:34:56".
std::string written_at(const std::uint8_t* entry);

}  // namespace vem::cli
