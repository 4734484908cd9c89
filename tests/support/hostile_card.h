#pragma once
// A hand-made card whose long names are hostile to a PC: absolute, climbing, with "/" inside,
// with control characters and terminal escape sequences. Each file is one cluster of its own
// bytes, so that what reaches the PC can be told apart.

#include <map>
#include <string>
#include <vector>

namespace vem::test {

struct HostileFile {
  std::string name;     // the long name on the card (UTF-8)
  std::string pattern;  // a vemctl wildcard that takes it alone
  std::string pc_name;  // the name its PC file gets
};

// The files of the card, in a fixed order.
const std::vector<HostileFile>& hostile_files();
// Names a Windows PC must not take as they are, each with the name its PC file gets there: a
// folder above through "\\", a drive or a stream through ":", a device in every folder (CON.wav),
// a dot Windows would drop.
const std::vector<HostileFile>& windows_hostile_files();

// Makes the card image at path; returns each file's bytes by its long name.
std::map<std::string, std::string> make_hostile_card(const std::string& path);
std::map<std::string, std::string> make_hostile_card(const std::string& path, const std::vector<HostileFile>& files);

}  // namespace vem::test
