#pragma once
// The system's side of PC files, for pc_file.cpp alone: pc_file_linux.cpp on Linux,
// pc_file_windows.cpp on Windows. Every file is opened binary and is not inherited by a program
// this one starts. A failure leaves its errno value in errno.

#include <cstdint>
#include <cstdio>
#include <string>

namespace vem::pc_system {

// Opens path with a stdio mode ("rb", "wb", "ab").
std::FILE* open(const std::string& path, const char* mode);
// Creates a file that did not exist, for writing; a name taken by a file or a link is refused
// (EEXIST), and nothing is ever written through a link.
std::FILE* create_new(const std::string& path);
// The bytes written so far leave the program: to the file system on Linux (sync_folder waits for
// the disk later), to the disk itself on Windows, which has no wait for a whole file system.
bool flush(std::FILE* f);
std::uint64_t size(std::FILE* f);

}  // namespace vem::pc_system
