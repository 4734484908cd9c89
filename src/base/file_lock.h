#pragma once
// One program at a time on a device or an image: an exclusive lock on the open file, and in
// words who holds it when it is taken. The locks are advisory, so they bind root too; they go
// with the open file, so a killed holder leaves none behind, and a server that goes on in the
// background (a forked child) keeps what its parent took.

#include <string>

namespace vem {

enum class LockKind {
  whole_file,  // flock(2): per open file, taken by a second open in the same program too
  record,      // fcntl(2) lock of the open file: per program (a second open of the program's own
               // passes), untouched by the tools that use flock(2)
};

// Locks the open file for this program alone. Returns empty on success, else why not, such as
// "in use by process 1234 (vemctl)".
std::string lock_for_one_program(int fd, LockKind kind);

// "in use by process N (NAME)" for the process that holds a lock on the file at path, else
// "in use by another program".
std::string in_use_text(const std::string& path);

// As in_use_text when a lock is held on the file at path; empty when none is.
std::string lock_holder_text(const std::string& path);

// "in use by process N (NAME)" for another process that has the file at path open (a device
// node whose holder takes no lock), else "in use by another program".
std::string opener_text(const std::string& path);

}  // namespace vem
