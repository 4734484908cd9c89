// vemctl undelete: files removed by DEL listed with whether their data is still there, brought back
// to the PC and in place byte for byte, as mtools reads them; a file whose clusters a later put
// took is not brought back; and the in-place write stopped at each of its requests by each link
// fault, the volume judged by fsck.fat through either FAT.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "fat/undelete.h"
#include "fat/writeback.h"
#include "support/fault_judge.h"
#include "support/mtools.h"
#include "support/tools.h"
#include "support/volume_judge.h"
#include "support/volume_session.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

const std::string kLong = "Koncert w filharmonii, część druga.wav";

// The line of the listing that ends with the name, "" when none does.
std::string line_of(const std::string& listing, const std::string& name) {
  const auto end = listing.find("  " + name + "\n");
  if (end == std::string::npos) return {};
  const auto start = listing.rfind('\n', end);
  return listing.substr(start == std::string::npos ? 0 : start + 1, end + name.size() + 2 - (start == std::string::npos ? 0 : start + 1));
}

class VemctlUndelete : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    vol = std::make_unique<ToolVolume>(dir + "card.img", 20000, 1);
    ASSERT_TRUE(vol->mkdir("NAGRANIA"));
  }
  Outcome vemctl(const std::string& words) const {
    return run(bin("vemctl") + " --device " + q("emu:" + vol->image()) + " " + words + " 2>&1 </dev/null");
  }
  std::string pc_file(const std::string& name, std::size_t size, unsigned seed) const {
    return make_pc_file(dir + "src/" + name, size, seed);
  }
  bool put(const std::string& name, const std::string& rec_path) const {
    return vol->put_file(dir + "src/" + name, rec_path);
  }
  std::string volume_file() const {
    return cut(vol->image(), ToolVolume::kPartStart, vol->part_secs(), dir + "volume.img");
  }

  std::string dir;
  std::unique_ptr<ToolVolume> vol;
};

TEST_F(VemctlUndelete, DelThenUndeleteBringsBackALongNamedAndAnEightThreeFileByteExact) {
  fs::create_directories(dir + "src");
  const std::string concert = pc_file(kLong, 150001, 1), notes = pc_file("NOTATKI.TXT", 3000, 2);
  ASSERT_TRUE(put(kLong, kLong));
  ASSERT_TRUE(put("NOTATKI.TXT", "NAGRANIA/NOTATKI.TXT"));
  ASSERT_EQ(vemctl("rm " + q(kLong) + " NAGRANIA/NOTATKI.TXT").code, 0);
  ASSERT_FALSE(vol->get(kLong));

  // The lost first letter of the 8.3 name is shown as "?"; a long name brings it back itself.
  const Outcome root = vemctl("undelete"), sub = vemctl("undelete NAGRANIA");
  EXPECT_EQ(root.code, 0) << root.output;
  EXPECT_NE(root.output.find("recoverable      150001  "), std::string::npos) << root.output;
  EXPECT_NE(root.output.find("  " + kLong + "\n"), std::string::npos) << root.output;
  EXPECT_NE(sub.output.find("recoverable        3000  "), std::string::npos) << sub.output;
  EXPECT_NE(sub.output.find("  ?OTATKI.TXT\n"), std::string::npos) << sub.output;

  // To the PC: the card is not written.
  const std::string before = slurp(vol->image());
  fs::create_directories(dir + "pc");
  const Outcome to_pc = vemctl("undelete " + q(kLong) + " NAGRANIA/NOTATKI.TXT " + q(dir + "pc"));
  EXPECT_EQ(to_pc.code, 0) << to_pc.output;
  EXPECT_TRUE(same_bytes(slurp(dir + "pc/" + kLong), concert));
  EXPECT_TRUE(same_bytes(slurp(dir + "pc/NOTATKI.TXT"), notes));
  EXPECT_TRUE(slurp(vol->image()) == before) << "a copy to the PC wrote to the card";
  // A file of that name on the PC is kept.
  const Outcome again = vemctl("undelete " + q(kLong) + " " + q(dir + "pc"));
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.output.find("is there already"), std::string::npos) << again.output;

  // In place: mtools reads both back, under their names, and fsck.fat finds the volume clean.
  const Outcome in_place = vemctl("undelete --in-place " + q(kLong) + " NAGRANIA/notatki.txt");
  EXPECT_EQ(in_place.code, 0) << in_place.output;
  EXPECT_TRUE(same_bytes(vol->get(kLong).value_or(""), concert));
  EXPECT_TRUE(same_bytes(vol->get("NAGRANIA/NOTATKI.TXT").value_or(""), notes));
  const Outcome fsck = vol->fsck();
  EXPECT_TRUE(ToolVolume::clean(fsck)) << fsck.output;
  EXPECT_EQ(vemctl("undelete").output, "") << "nothing deleted is left to list";
}

// A later put takes the first free clusters: a one-cluster hole in front of the deleted file, then
// the deleted file's. Told, and neither copied nor put back; nor is a file whose name another
// file has taken since.
TEST_F(VemctlUndelete, AFileWhoseClustersOrNameAreTakenIsToldSoAndNotBroughtBack) {
  fs::create_directories(dir + "src");
  fs::create_directories(dir + "pc");
  pc_file(kLong, 40000, 1);
  pc_file("HOLE.BIN", 500, 5);
  pc_file("SMALL.BIN", 5000, 2);
  pc_file("LARGE.BIN", 60000, 3);
  pc_file("SAME.TXT", 100, 4);
  struct Case {
    const char* later;  // put after the DEL
    const char* told;   // in the listing
    const char* why;    // of the refusal
  };
  const Case cases[] = {
      {"SMALL.BIN", "partly overwritten", "it is partly overwritten"},
      {"LARGE.BIN", "overwritten", "it is overwritten"},
      {"SAME.TXT", "recoverable", "another file has its name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.later);
    vol = std::make_unique<ToolVolume>(dir + "card.img", 20000, 1);
    ASSERT_TRUE(put("HOLE.BIN", "HOLE.BIN"));
    ASSERT_TRUE(put(kLong, kLong));
    ASSERT_EQ(vemctl("rm HOLE.BIN " + q(kLong)).code, 0);
    if (std::string(c.later) == "SAME.TXT") {
      // The same name: a new file under the deleted one's 8.3 name, in the hole's slot and cluster.
      ASSERT_TRUE(put(c.later, "KONCER~1.WAV"));
    } else {
      ASSERT_EQ(vemctl("put " + q(dir + "src/" + c.later)).code, 0);
    }
    const Outcome listed = vemctl("undelete");
    EXPECT_EQ(line_of(listed.output, kLong).rfind(std::string(c.told) + "  ", 0), 0u) << listed.output;
    const std::string before = slurp(vol->image());
    const Outcome in_place = vemctl("undelete --in-place " + q(kLong));
    EXPECT_EQ(in_place.code, 1) << in_place.output;
    EXPECT_NE(in_place.output.find(c.why), std::string::npos) << in_place.output;
    EXPECT_TRUE(slurp(vol->image()) == before) << "a refused undelete wrote to the card";
    if (std::string(c.told) != "recoverable") {
      EXPECT_EQ(vemctl("undelete " + q(kLong) + " " + q(dir + "pc")).code, 1);
      EXPECT_FALSE(fs::exists(dir + "pc/" + kLong));
    }
  }
}

// The in-place undelete stopped at each of its sector requests by each link fault: the volume is
// sound through either FAT but for lost clusters, and the file is deleted or whole.
TEST_F(VemctlUndelete, InPlaceStoppedAtEveryRequestByEachFaultLeavesTheFileDeletedOrWholeAndNoDamage) {
  fs::create_directories(dir + "src");
  // NAGRANIA and fourteen short entries first, so that the long name's pieces and its short entry
  // lie in two directory sectors.
  for (int i = 0; i < 14; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    pc_file(name, 700, static_cast<unsigned>(10 + i));
    ASSERT_TRUE(put(name, name));
  }
  const std::string concert = pc_file(kLong, 30000, 1);
  ASSERT_TRUE(put(kLong, kLong));
  ASSERT_EQ(vemctl("rm " + q(kLong)).code, 0);
  const std::string templ = dir + "deleted.img";
  fs::copy_file(vol->image(), templ);
  const std::string on_card = vol->image() + "@@63S";
  const Tree deleted = volume_tree(on_card);
  Tree restored = deleted;
  restored[kLong] = concert;

  // Runs the undelete with these faults on a fresh copy; the requests it made.
  auto undelete = [&](emu::Faults faults, std::uint32_t& before) {
    fs::copy_file(templ, vol->image(), fs::copy_options::overwrite_existing);
    VolumeSession s(vol->image(), faults);
    EXPECT_TRUE(s.mount());
    before = s.recorder().sector_requests();
    const std::vector<DeletedFile> found = deleted_files(DirView::of(s.st()), s.st());
    EXPECT_EQ(found.size(), 1u);
    if (found.empty()) return 0u;
    undelete_in_place(s.st(), s.s().writeback(), found[0], found[0].first_byte);
    return s.recorder().sector_requests() - before;
  };
  std::uint32_t before = 0;
  const std::uint32_t requests = undelete({}, before);
  ASSERT_GE(requests, 3u);  // FAT 1, FAT 2, the directory sectors
  ASSERT_EQ(volume_tree(on_card), restored);
  EXPECT_EQ(remarks_beyond_lost_clusters(volume_file()), std::vector<std::string>{});

  for (int fault = 0; fault < 4; ++fault)
    for (std::uint32_t k = 1; k <= requests; ++k) {
      emu::Faults f;
      const std::uint32_t at = before + k;
      (fault == 0 ? f.not_ready_at : fault == 1 ? f.wrong_reply_at : fault == 2 ? f.missing_reply_at : f.disconnect_at) = at;
      SCOPED_TRACE("fault " + std::to_string(fault) + " at request " + std::to_string(k) + " of " +
                   std::to_string(requests));
      std::uint32_t unused = 0;
      undelete(f, unused);
      const Tree after = volume_tree(on_card);
      EXPECT_TRUE(after == deleted || after == restored);
      EXPECT_EQ(remarks_beyond_lost_clusters(volume_file()), std::vector<std::string>{});
      EXPECT_EQ(entries_behind_end_mark(volume_file()), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace vem::test
