// The hostile card of the Wine table: hostile_card CARD.img REF_DIR makes the card image and
// writes into REF_DIR each of its files under the name, and with the bytes, a Windows PC is to
// get, so that a copy of the whole card compares with REF_DIR file for file.

#include <fstream>
#include <iostream>
#include <string>

#include "support/hostile_card.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: hostile_card CARD.img REF_DIR\n";
    return 2;
  }
  using vem::test::windows_hostile_files;
  const auto data = vem::test::make_hostile_card(argv[1], windows_hostile_files());
  for (const auto& f : windows_hostile_files())
    std::ofstream(std::string(argv[2]) + "/" + f.pc_name, std::ios::binary) << data.at(f.name);
  return 0;
}
