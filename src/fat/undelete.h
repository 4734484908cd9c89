#pragma once
// Deleted files of a directory, and bringing one back. DEL leaves a file's entries where they
// were, only their first bytes changed to 0xE5, and sets its chain free: the long name still
// stands in its pieces (their order bytes are gone, but they lie in order in front of the short
// entry and carry its checksum, which also gives back the short name's lost first byte), and the
// data lies in the clusters from the first cluster on until another file takes them. A file
// written in one go lies in a row, so the clusters from the first one on, as many as the size
// needs, are what it held; whether they are all still free tells whether it can be had.

#include <cstdint>
#include <string>
#include <vector>

#include "fat/dir_view.h"
#include "link/sector_result.h"
#include "model/reason.h"
#include "model/state.h"

namespace vem {

class Writeback;

enum class Recovery {
  recoverable,         // every cluster it needs is free
  partly_overwritten,  // some of them are taken
  overwritten,         // none of them is free
};

struct DeletedFile {
  std::uint32_t index = 0;       // the short entry in the directory
  std::uint32_t pieces = 0;      // the long-name entries in front of it that hold its name; 0 for none
  std::string name;              // the long name, else the 8.3 name with "?" for its lost first byte (Windows-1250)
  bool is_long = false;
  std::uint8_t first_byte = 0;   // the 8.3 name's first byte as the checksum gives it; 0 when unknown
  std::uint8_t attr = 0;
  std::uint16_t time = 0, date = 0;
  std::uint32_t cluster = 0, size = 0;
  std::uint32_t clusters = 0;    // the clusters the size needs
  Recovery recovery = Recovery::recoverable;
};

// The deleted files of the directory up to its end mark (directories, labels and long-name
// entries are not files), with what their clusters in Fat_buf say. Reads the geometry, Fat_buf
// and the Clus_count entry of Act_drive.
std::vector<DeletedFile> deleted_files(const DirView& dir, const State& st);

// The 8.3 name and extension of a deleted file with `first_byte` in its lost place.
std::string short_name_with(const DirView& dir, const DeletedFile& file, std::uint8_t first_byte);

struct UndeleteResult {
  enum class End { done, refused, failed } end = End::done;
  Reason why;  // none when done
  explicit operator bool() const { return end == End::done; }
};

// Puts a recoverable file back where it was, its 8.3 name's first byte `first_byte`, as the other
// writes keep the volume: its chain into FAT 1, then FAT 2, then its directory entries (the long
// name's pieces before the short entry); the data is not touched. A stop leaves the file deleted,
// or lost clusters, or the file back. Refused while a cluster it needs is taken, while its name
// (long or short) is another file's, and while Fs_error or Sec_error is set. Reads Dir_buf and
// the geometry; leaves Fat_buf, Dir_buf and the drive's copies of them as each write ended.
UndeleteResult undelete_in_place(State& st, Writeback& writeback, const DeletedFile& file, std::uint8_t first_byte);

}  // namespace vem
