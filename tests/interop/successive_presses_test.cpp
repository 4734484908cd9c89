// Two presses of "<" in one Session, the first one met by a one-shot fault at each of its sector
// requests in turn while the link stays up: whatever the first left in memory (a chain taken
// back, a batch of data given up, an entry whose write got no reply), the second must not build
// on it. The volume after both is judged by fsck.fat through each FAT and by mtools.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/cp1250.h"
#include "model/outcome.h"
#include "support/fault_judge.h"
#include "support/tool_card_test.h"
#include "support/volume_judge.h"

namespace vem::test {
namespace {

class SuccessivePressesTest : public ToolCardTest {
 protected:
  // Makes the PC files and puts them with one press of "<"; what it said of each, by name.
  std::map<std::string, ItemReport> put(const std::map<std::string, std::size_t>& files, unsigned seed) {
    std::vector<std::string> paths;
    for (const auto& [name, size] : files) {
      paths.push_back(pc + name);
      data[name] = make_pc_file(paths.back(), size, seed++);
    }
    vs->open_pc_files(paths);
    vs->select_pc();
    vs->copy_to_rec();
    std::map<std::string, ItemReport> said;
    for (const ItemReport& item : vs->s().outcome().items) said[to_utf8(item.item)] = item;
    return said;
  }
  std::string volume() { return cut(vol->image(), ToolVolume::kPartStart, vol->part_secs(), dir + "volume.img"); }

  std::map<std::string, std::string> data;
};

// Files of several clusters each, so that a stop falls inside the data, the FAT writes and the
// directory writes of the first press.
const std::map<std::string, std::size_t> kFirst = {{"Pierwszy plik.wav", 60000}, {"Drugi plik.wav", 30001}};
const std::map<std::string, std::size_t> kSecond = {{"Trzeci plik.wav", 45000}, {"CZWARTY.WAV", 3000}};

TEST_F(SuccessivePressesTest, ASecondPutAfterAFaultedOneTakesNothingTheFirstLeftBehind) {
  make(40000, 4);
  mount();
  const std::uint32_t mounted = vs->recorder().sector_requests();
  put(kFirst, 1);
  const std::uint32_t requests = vs->recorder().sector_requests() - mounted;
  ASSERT_GT(requests, 4u);
  for (auto fault : {&emu::Faults::wrong_reply_at, &emu::Faults::missing_reply_at}) {
    for (std::uint32_t k = 1; k <= requests; ++k) {
      make(40000, 4);
      emu::Faults faults;
      faults.*fault = mounted + k;
      mount(faults);
      const std::string at = (fault == &emu::Faults::wrong_reply_at ? "a wrong reply" : "no reply") +
                             std::string(" at request ") + std::to_string(k);
      const auto first = put(kFirst, 1);
      const auto second = put(kSecond, 11);
      const std::string v = volume();
      EXPECT_EQ(remarks_beyond_lost_clusters(v), std::vector<std::string>{}) << at;
      EXPECT_EQ(entries_behind_end_mark(v), std::vector<std::string>{}) << at;
      const Tree card = volume_tree(vol->image() + "@@63S");
      for (const auto* said : {&first, &second}) {
        for (const auto& [name, item] : *said) {
          const auto on_card = card.find(name);
          if (item.result == ItemResult::done) {
            EXPECT_TRUE(on_card != card.end() && on_card->second == data[name]) << at << ": " << name << " told copied";
          } else if (item.result != ItemResult::unknown) {
            EXPECT_EQ(on_card, card.end()) << at << ": " << name << " told " << item.why;
          }
        }
      }
      // The link stayed up: the second press copies whatever the first left.
      for (const auto& [name, item] : second) EXPECT_EQ(item.result, ItemResult::done) << at << ": " << name;
    }
  }
}

}  // namespace
}  // namespace vem::test
