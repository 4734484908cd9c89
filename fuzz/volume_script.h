#pragma once
// One run of the program on a card image given as bytes: the image is the bytes followed by
// zeros up to a fixed drive size, held in memory. The run mounts it, then takes two steps of
// the user's (entering directories and copying their files or a whole tree to the PC, MD, copies
// of PC files onto it, DEL) and may mount it again; a few bytes of the first sector choose the
// steps and a link fault (volume_script.cpp). Everything it does follows from the bytes alone (a
// fixed clock, fixed PC files, scripted answers), so an input that fails once fails every time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_card.h"

namespace vem::fuzz {

// The PC side of the runs: a folder of files to copy to the recorder and a folder the copies to
// the PC go into, both inside `work` (made and removed by the caller).
class PcSide {
 public:
  explicit PcSide(std::string work);
  const std::vector<std::string>& sources() const { return sources_; }
  const std::string& out_dir() const { return out_; }
  // Empties the folder the copies to the PC went into.
  void clear_out() const;
  // Stops the run (a finding) when a copy to the PC reached past its folder: the sources are
  // no longer what they were, or the folder holds anything but plain files and folders.
  void check() const;

 private:
  std::string work_, out_;
  std::vector<std::string> sources_;
  std::vector<std::uintmax_t> sizes_;
};

// A PcSide in a folder of its own under TMPDIR, made at the first call and removed when the
// process ends normally.
const PcSide& temp_pc_side();

// Runs the script on the image.
RunTrace run_volume_script(const std::uint8_t* data, std::size_t size, const PcSide& pc);

}  // namespace vem::fuzz
