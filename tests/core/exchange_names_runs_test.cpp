// PC names of recorder files, and the runs a copy reads a cluster chain in.

#include <gtest/gtest.h>

#include <memory>

#include "exchange/cluster_runs.h"
#include "exchange/pc_names.h"
#include "fat/volume.h"
#include "model/state.h"

namespace vem {
namespace {

TEST(PcNames, PaddingGoesAndNothingCanLeadOutOfTheFolder) {
  struct Case {
    std::string recorder, pc;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"README  .TXT", "README.TXT", false},
      {"NAGRANIA.   ", "NAGRANIA", false},
      {"Zapis z pr\xF3"
       "by.wav",
       "Zapis z pr\xF3"
       "by.wav",
       false},  // Windows-1250 stays as it is
      {"..", "__", true},
      {".", "_", true},
      {"../../etc/passwd", ".._.._etc_passwd", true},
      {"/abs", "_abs", true},
      {std::string("a\0b", 3), "a_b", true},
      {"tab\there\x7F", "tab_here_", true},
      {"...x", "...x", false},  // a name that only starts with dots is an ordinary name
  };
  for (const Case& c : cases) {
    const PcName n = pc_name_for(c.recorder);
    EXPECT_EQ(n.name, c.pc) << c.recorder;
    EXPECT_EQ(n.changed, c.changed) << c.recorder;
  }
}

// On Windows a card name must not reach another folder through "\\" or a drive's ":", nor a
// device (CON.wav is the console in every folder), nor lose its end ("a." is written as "a").
TEST(PcNames, OnWindowsNothingLeadsOutOfTheFolderNorToADevice) {
  struct Case {
    std::string recorder, windows, posix;
  };
  const std::vector<Case> cases = {
      {"..\\x.wav", ".._x.wav", "..\\x.wav"},
      {"..\\..\\Windows\\win.ini", ".._.._Windows_win.ini", "..\\..\\Windows\\win.ini"},
      {"C:x.wav", "C_x.wav", "C:x.wav"},
      {"a:b", "a_b", "a:b"},  // a stream of the file "a"
      {"\\\\server\\share\\x", "__server_share_x", "\\\\server\\share\\x"},
      {"w*ld?.wav", "w_ld_.wav", "w*ld?.wav"},
      {"\"q\" <a|b>.wav", "_q_ _a_b_.wav", "\"q\" <a|b>.wav"},
      {"CON.wav", "CON_.wav", "CON.wav"},
      {"CON", "CON_", "CON"},
      {"con.tar.gz", "con_.tar.gz", "con.tar.gz"},
      {"Aux.WAV", "Aux_.WAV", "Aux.WAV"},
      {"nul", "nul_", "nul"},
      {"PRN.txt", "PRN_.txt", "PRN.txt"},
      {"COM1.wav", "COM1_.wav", "COM1.wav"},
      {"com9", "com9_", "com9"},
      {"LPT5.wav", "LPT5_.wav", "LPT5.wav"},
      {"COM\xC2\xB9.wav", "COM\xC2\xB9_.wav", "COM\xC2\xB9.wav"},  // COM and a superscript one, in UTF-8
      {"CON .wav", "CON_.wav", "CON.wav"},  // the blank before the dot is padding
      {"CONCERT.wav", "CONCERT.wav", "CONCERT.wav"},
      {"COM10.wav", "COM10.wav", "COM10.wav"},
      {"LPT.wav", "LPT.wav", "LPT.wav"},
      {"xCON.wav", "xCON.wav", "xCON.wav"},
      {"name. ", "name", "name"},  // padding, as on every system
      {"a.", "a_", "a."},         // the dot Windows would drop
      {"a..", "a_", "a."},
      {" ", "_", " "},
      {"..", "__", "__"},
      {"...x", "...x", "...x"},
      {"tab\there", "tab_here", "tab_here"},
      {"Koncert \xB3\xB9ka.wav", "Koncert \xB3\xB9ka.wav", "Koncert \xB3\xB9ka.wav"},  // Windows-1250 stays
      {"Nagranie — finał.wav", "Nagranie — finał.wav", "Nagranie — finał.wav"},          // and so does UTF-8
  };
  for (const Case& c : cases) {
    const PcName windows = pc_name_for(c.recorder, PcSystem::windows);
    EXPECT_EQ(windows.name, c.windows) << c.recorder;
    EXPECT_EQ(windows.changed, c.windows != c.recorder && c.recorder != "name. ") << c.recorder;
    EXPECT_EQ(pc_name_for(c.recorder, PcSystem::posix).name, c.posix) << c.recorder;
  }
}

class ClusterRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    st->sec.Act_drive = 0;
    st->vol.Clus_count[0] = 100;  // clusters 2..101
  }
  // Links first -> ... as given; the last one gets `end`.
  void chain(std::initializer_list<std::uint32_t> clusters, std::uint16_t end = 0xFFFF) {
    const std::vector<std::uint32_t> c(clusters);
    for (std::size_t i = 0; i + 1 < c.size(); ++i) set_fat_entry(*st, c[i], static_cast<std::uint16_t>(c[i + 1]));
    set_fat_entry(*st, c.back(), end);
  }
  // The runs from `first` with `limit`, then the final step.
  std::string walk(std::uint32_t first, std::uint32_t limit) {
    ClusterRuns runs(*st, first, limit);
    ClusterRuns::Run r;
    std::string out;
    for (;;) {
      const ClusterRuns::Step s = runs.next(r);
      if (s != ClusterRuns::Step::run) return out + (s == ClusterRuns::Step::end ? "end" : "damaged");
      out += std::to_string(r.first) + "+" + std::to_string(r.count) + " ";
    }
  }
  std::unique_ptr<State> st = std::make_unique<State>();
};

TEST_F(ClusterRunsTest, AdjacentClustersMakeRunsUpToTheLimit) {
  chain({2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(walk(2, 1024), "3+6 end");
  EXPECT_EQ(walk(2, 4), "3+4 7+2 end");
  EXPECT_EQ(walk(8, 4), "end");
}

TEST_F(ClusterRunsTest, AJumpStartsANewRun) {
  chain({10, 11, 20, 21, 22, 15, 16});
  EXPECT_EQ(walk(10, 1024), "11+1 20+3 15+2 end");
}

// A chain ends at a cluster marked as the end; a cluster the FAT marks free, reserved or bad is
// no part of any file, and a chain that reaches one is damaged before it.
TEST_F(ClusterRunsTest, AChainEndsAtAnEndMarkAndIsDamagedAtAClusterMarkedFreeReservedOrBad) {
  const struct {
    std::uint16_t last;  // the FAT entry of the chain's last cluster
    const char* walk;
  } cases[] = {{0xFFF8, "31+1 end"}, {0xFFFF, "31+1 end"}, {0x0000, "damaged"},
               {0x0001, "damaged"},  {0xFFF0, "damaged"},  {0xFFF7, "damaged"}};
  for (const auto& c : cases) {
    chain({30, 31}, c.last);
    EXPECT_EQ(walk(30, 1024), c.walk) << c.last;
    ClusterRuns runs(*st, 30, 1024);
    ClusterRuns::Run r;
    while (runs.next(r) == ClusterRuns::Step::run) {
    }
    EXPECT_EQ(runs.damage(), *c.walk == 'd' ? ClusterRuns::Damage::marked : ClusterRuns::Damage::none) << c.last;
  }
  // A link to cluster 2, the volume's first, is a link like any other.
  chain({10, 11, 2});
  EXPECT_EQ(walk(10, 1024), "11+1 2+1 end");
  // Inside a run too: the run stops before the cluster, and the walk says why.
  chain({80, 81, 82, 83});
  set_fat_entry(*st, 82, 0);
  EXPECT_EQ(walk(80, 1024), "81+1 damaged");
}

// Clusters of 4 sectors from sector 2^28 - 203: cluster 51 ends at 2^28 - 4, cluster 52 at
// exactly 2^28, the first sector no request can address.
TEST_F(ClusterRunsTest, AClusterEndingPastWhatARequestAddressesIsDamage) {
  st->vol.Sec_per_clus = 4;
  st->vol.Data_start = (1u << 28) - 203;
  chain({50, 51, 52});
  EXPECT_EQ(walk(50, 1024), "51+1 damaged");
  ClusterRuns from_52(*st, 52, 1024, ClusterRuns::From::first);
  ClusterRuns::Run r;
  EXPECT_EQ(from_52.next(r), ClusterRuns::Step::damaged);
}

TEST_F(ClusterRunsTest, LinksOutOfTheVolumeOrBackwardsAreDamage) {
  chain({40, 41}, 102);  // one past the last cluster
  EXPECT_EQ(walk(40, 1024), "41+1 damaged");
  chain({40, 41, 42}, 0xFFFF);
  set_fat_entry(*st, 41, 0xFFF7);  // a link to the bad-cluster mark, never to a cluster
  EXPECT_EQ(walk(40, 1024), "damaged");
  chain({50, 51, 52}, 50);  // back to the start
  EXPECT_EQ(walk(50, 1024), "51+2 damaged");
  chain({60}, 60);  // onto itself
  EXPECT_EQ(walk(60, 1024), "damaged");
  // A run stops short of a cluster met before; the link to it is then the damage.
  chain({70, 71, 72, 73, 74});
  set_fat_entry(*st, 74, 71);
  EXPECT_EQ(walk(70, 1024), "71+4 damaged");
  // The last cluster of the volume may link on only to the end of its chain.
  chain({100, 101}, 102);
  EXPECT_EQ(walk(100, 1024), "101+1 damaged");
}

}  // namespace
}  // namespace vem
