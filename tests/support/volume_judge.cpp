/*
 * Asks outside tools about a disk image and turns their text into values a test can compare. The
 * partition table gives the start and size by which one volume is cut into a file of its own, and
 * that file is then put before fsck.fat and mdir. A failing sfdisk or dd is reported as a test
 * failure, while the verdict goes by the printed text and leaves exit codes aside.
 */
#include "support/volume_judge.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vem::test {

std::ostream& operator<<(std::ostream& os, const TableEntry& e) {
  return os << "start=" << e.start << " size=" << e.size << " type=" << e.type;
}

std::vector<TableEntry> sfdisk_table(const std::string& image) {
  const Outcome o = run("sfdisk --dump " + q(image));
  EXPECT_EQ(o.code, 0) << o.output;
  std::vector<TableEntry> out;
  std::istringstream lines(o.output);
  for (std::string line; std::getline(lines, line);) {
    // The dump's header lines do not begin with the image path; those of the partitions do.
    if (line.rfind(image, 0) != 0) continue;
    TableEntry e{};
    // Picks the value after the key up to the next comma or the line's end: "start= 8192, size=
    // 40000" gives 8192 for start. A missing key gives an empty string, on which std::stoull
    // throws.
    const auto field = [&](const std::string& key) {
      const auto at = line.find(key + "=");
      if (at == std::string::npos) return std::string();
      auto from = at + key.size() + 1;
      while (line[from] == ' ') ++from;
      return line.substr(from, line.find(',', from) - from);
    };
    e.start = std::stoull(field("start"));
    e.size = std::stoull(field("size"));
    e.type = field("type");
    out.push_back(e);
  }
  return out;
}

std::string cut(const std::string& image, std::uint64_t first, std::uint64_t count, const std::string& out) {
  // With skip_bytes and count_bytes, dd takes both numbers as bytes whatever the block size, so
  // first = 8192 becomes skip=4194304.
  const Outcome o = run("dd if=" + q(image) + " of=" + q(out) +
                        " bs=4M iflag=skip_bytes,count_bytes skip=" + std::to_string(first * 512) +
                        " count=" + std::to_string(count * 512) + " conv=sparse status=none");
  EXPECT_EQ(o.code, 0) << o.output;
  return out;
}

Verdict judge(const std::string& volume, const std::string& root_label, const std::string& boot_label) {
  Verdict v;
  const Outcome f = run("fsck.fat -n -F 1 " + q(volume));
  const std::vector<std::string> accepted = {
      "fsck.fat ",  // the version line
      "Using first FAT.",
      "Fixing first cluster in FAT.",
      "Volume label '" + root_label + "' stored in root directory and label '" + boot_label +
          "' stored in boot sector and different.",
      "  Auto-copying volume label from root directory to boot sector.",
      "Leaving filesystem unchanged.",
  };
  bool labels_differ = false;
  std::istringstream lines(f.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line.rfind(volume + ": ", 0) == 0) {
      v.summary = line.substr(volume.size() + 2);
      continue;
    }
    bool ok = false;
    for (const std::string& a : accepted) ok = ok || line.rfind(a, 0) == 0;
    // A remark that names other labels than the expected ones leaves this false and is kept as a
    // remark itself.
    if (line.rfind("Volume label", 0) == 0) labels_differ = ok;
    if (!ok) v.remarks.push_back(line);
  }
  // The labels are expected to differ, so silence about them counts as a remark too. Empty remarks
  // therefore mean that the label line came and nothing outside the accepted list was said.
  if (!labels_differ) v.remarks.push_back("(no remark about the labels)");
  const Outcome m = run("LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 mdir -i " + q(volume) + " ::");
  v.listing = m.output;
  const std::string key = " Volume in drive : is ";
  if (const auto at = m.output.find(key); at != std::string::npos)
    v.label = m.output.substr(at + key.size(), m.output.find('\n', at) - at - key.size());
  return v;
}

std::string sparse_image(const std::string& dir, const std::string& name, std::uint64_t sectors) {
  const std::string path = dir + name;
  EXPECT_EQ(run("truncate -s " + std::to_string(sectors * 512) + " " + q(path)).code, 0);
  return path;
}

}  // namespace vem::test
