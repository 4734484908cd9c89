// The outcome records of a new partition and of Quick Format: a refusal, an answer No, no room,
// the size dialog's STOP and a fault at each kind of write are failures with their reason; a
// finished press is a success with everything it asked for done.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "disk/boot_sector.h"
#include "disk/disk_stop.h"
#include "disk/new_partition.h"
#include "disk/quick_format.h"
#include "support/emu_session.h"

namespace vem::test {
namespace {

constexpr std::uint32_t kCardSecs = 100000;
constexpr std::uint32_t kOffered = 98867;  // the card's partition: 63 .. the end less 16 x 63 + 63
// A write of `what` that failed `how`.
Reason unwritten(Why what, Why how) { return Reason(what, {}, Reason(how)); }
constexpr Why kLink = Why::write_link_failed;
constexpr Why kNotReady = Why::write_not_ready;

enum class Fault { none, wrong_reply, not_ready };

// A fault at the `at`-th sector request behind the steps that lead up to the press.
struct FaultAt {
  Fault kind = Fault::none;
  std::uint32_t at = 0;
};

class DiskOutcomeTest : public EmuSessionTest {
 protected:
  // Runs `before`, then `press`, on a card of `secs` sectors. With a fault, the steps run once
  // without it to count their requests, then again with the fault placed behind them.
  void run(std::uint32_t secs, const std::function<void()>& before, const std::function<void()>& press, FaultAt fault) {
    std::filesystem::remove(card_image);
    EmuDrives d = drives(secs, 0);
    if (fault.kind != Fault::none) {
      start(d);
      before();
      const std::uint32_t n = sector_requests() + fault.at;
      session.reset();
      std::filesystem::remove(card_image);
      (fault.kind == Fault::wrong_reply ? d.faults.wrong_reply_at : d.faults.not_ready_at) = n;
    }
    start(d);
    before();
    press();
  }
  // The press's outcome record, and where the operation says it stopped: a failure exactly when
  // there is a reason.
  void expect_outcome(std::string_view handler, DiskStop stopped, DiskStop stop, const Reason& failure,
                      std::uint64_t asked, std::uint64_t done) {
    const Outcome& o = session->outcome();
    EXPECT_EQ(o.handler, handler);
    EXPECT_EQ(stopped, stop);
    EXPECT_EQ(o.ok, failure.empty());
    EXPECT_EQ(o.failure, failure);
    EXPECT_EQ(o.asked, asked);
    EXPECT_EQ(o.done, done);
  }
};

struct PartitionCase {
  const char* what;
  std::uint32_t secs;
  int result;                // of the size dialog
  std::deque<bool> answers;  // to the button's question, then the size question
  FaultAt fault;
  DiskStop stop;
  Reason failure;  // empty: made
  bool size_confirmed;  // the outcome counts the size asked for
};

TEST_F(DiskOutcomeTest, ANewPartitionSaysWhatItMadeOrWhereAndWhyItStopped) {
  const std::vector<PartitionCase> cases = {
      {"made", kCardSecs, 6, {true, true}, {}, DiskStop::none, {}, true},
      {"No to the button's question",
       kCardSecs,
       6,
       {false},
       {},
       DiskStop::not_confirmed,
       Reason(Why::partition_not_confirmed),
       false},
      {"No to the size question",
       kCardSecs,
       6,
       {true, false},
       {},
       DiskStop::not_confirmed,
       Reason(Why::size_not_confirmed),
       true},
      {"STOP in the size dialog",
       kCardSecs,
       7,
       {true, true},
       {},
       DiskStop::size_stop,
       Reason(Why::size_stopped),
       false},
      {"the size dialog closed otherwise",
       kCardSecs,
       2,
       {true, true},
       {},
       DiskStop::size_stop,
       Reason(Why::size_dialog_closed),
       true},
      {"room for less than 32,768 sectors",
       33900,
       6,
       {true, true},
       {},
       DiskStop::no_room,
       Reason(Why::too_little_room),
       false},
      {"a drive of 32,768 sectors", 32768, 6, {true, true}, {}, DiskStop::no_room, Reason(Why::drive_too_small), false},
      {"the link fails at the table write",
       kCardSecs,
       6,
       {true, true},
       {Fault::wrong_reply, 1},
       DiskStop::incomplete,
       unwritten(Why::table_not_written, kLink),
       true},
      {"the drive is not ready at the boot sector write",
       kCardSecs,
       6,
       {true, true},
       {Fault::not_ready, 2},
       DiskStop::incomplete,
       unwritten(Why::boot_sector_not_written, kNotReady),
       true},
      // Table, boot sector, the format's root read and root write: then the first FAT.
      {"the link fails at the format's FAT write",
       kCardSecs,
       6,
       {true, true},
       {Fault::wrong_reply, 5},
       DiskStop::incomplete,
       unwritten(Why::fat_not_written, kLink),
       true},
  };
  for (const PartitionCase& c : cases) {
    SCOPED_TRACE(c.what);
    run(
        c.secs, [this] { ident(0); }, [&] { make(0, 0, c.result, c.answers); }, c.fault);
    expect_outcome("Button31Click", session->new_partition().stop(), c.stop, c.failure,
                   c.size_confirmed ? kOffered : 0u, c.failure.empty() ? kOffered : 0u);
    if (c.failure.empty()) {
      EXPECT_EQ(ld32(image(false, 0).data() + 446 + 12), kOffered);
    }
  }
}

TEST_F(DiskOutcomeTest, ANewPartitionOnADriveThatDidNotAnswerIsRefusedWithTheMessageShown) {
  run(
      kCardSecs, [this] { ident(0); },
      [this] {
        session->driver().close();
        make(0);
      },
      {});
  EXPECT_EQ(session->new_partition().stop(), DiskStop::refused);
  EXPECT_FALSE(session->outcome().ok);
  // The record keeps the cause (the identification's own reason); the box says what it meant.
  EXPECT_EQ(session->outcome().failure, Reason(Why::device_not_open));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "Blad identyfikacji - PARTYCJA nie utworzona !");
}

// Called as functions, both operations take what a person would answer as their inputs: they
// ask nothing and show no dialog, and do exactly what the choices say.
TEST_F(DiskOutcomeTest, ANewPartitionAndAFormatCalledAsFunctionsAskNothingAndDoAsChosen) {
  struct Case {
    const char* what;
    PartitionChoice choice;
    DiskStop stop;
    std::uint32_t made;  // the entry's sectors; 0: nothing written
  };
  const auto sized = [](int result, bool confirmed, int steps) {
    return [=](std::uint32_t largest) { return SizeChoice{result, largest - steps * (largest / 8), confirmed}; };
  };
  const std::vector<Case> cases = {
      {"the largest size", {true, sized(6, true, 0)}, DiskStop::none, kOffered},
      {"a smaller size", {true, sized(6, true, 4)}, DiskStop::none, kOffered - 4 * (kOffered / 8)},
      {"not confirmed", {false, sized(6, true, 0)}, DiskStop::not_confirmed, 0},
      {"its size not confirmed", {true, sized(6, false, 0)}, DiskStop::not_confirmed, 0},
      {"STOP", {true, sized(7, true, 0)}, DiskStop::size_stop, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(kCardSecs, [this] { ident(0); },
        [&] { session->run("mkpart", [&] { session->new_partition().make(0, c.choice); }); }, {});
    EXPECT_EQ(session->new_partition().stop(), c.stop);
    EXPECT_EQ(ld32(image(false, 0).data() + 446 + 12), c.made);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(ui.size_dialog_labels.empty());
  }
  // The card identified last: its size and geometry are no ground for a partition of the disk.
  run(kCardSecs, [this] { ident(0); },
      [&] { session->run("mkpart", [&] { session->new_partition().make(1, cases[0].choice); }); }, {});
  EXPECT_EQ(session->new_partition().stop(), DiskStop::refused);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Blad identyfikacji - PARTYCJA nie utworzona !"});
  for (const bool confirmed : {false, true}) {
    SCOPED_TRACE(confirmed);
    const std::uint32_t root = 63 + 1 + 2 * fat_secs_for(kOffered);
    const auto label = [&] { return std::string(reinterpret_cast<const char*>(image(false, root).data()), 11); };
    run(
        kCardSecs,
        [this] {
          ident(0);
          make(0);
          ident(0);
        },
        [] {}, {});
    put_image(false, root, std::vector<std::uint8_t>(11, 'X'));  // an entry the format is to empty
    ui.questions.clear();
    session->run("format", [&] { session->quick_format().format_mounted(confirmed); });
    EXPECT_EQ(session->quick_format().stop(), confirmed ? DiskStop::none : DiskStop::not_confirmed);
    EXPECT_EQ(label(), confirmed ? "DYSK_A     " : "XXXXXXXXXXX");
    EXPECT_TRUE(ui.questions.empty());
  }
}

struct FormatCase {
  const char* what;
  bool mounted;  // a volume is mounted when the button is pressed
  bool yes;
  FaultAt fault;
  DiskStop stop;
  Reason failure;                          // empty: formatted
  std::function<std::uint64_t()> written;  // sectors written; null: nothing is counted
};

TEST_F(DiskOutcomeTest, QuickFormatSaysWhatItWroteOrWhereAndWhyItStopped) {
  const std::uint32_t spf = fat_secs_for(kOffered);
  const std::uint32_t fat_requests = (spf + 95) / 96;
  const std::uint64_t all = 64 + 2 * spf + 1;  // root, both FATs, the label's sector
  const std::vector<FormatCase> cases = {
      {"formatted", true, true, {}, DiskStop::none, {}, [&] { return all; }},
      {"No to the question", true, false, {}, DiskStop::not_confirmed, Reason(Why::format_not_confirmed), nullptr},
      {"nothing mounted",
       false,
       true,
       {},
       DiskStop::refused,
       Reason(Why::no_volume_to_format),
       nullptr},
      // The root read, then the root write.
      {"the link fails at the root write",
       true,
       true,
       {Fault::wrong_reply, 2},
       DiskStop::incomplete,
       unwritten(Why::root_not_written, kLink),
       [] { return 0; }},
      // The label still goes on behind a failed FAT, as the window's format does.
      {"the link fails at the first FAT",
       true,
       true,
       {Fault::wrong_reply, 3},
       DiskStop::incomplete,
       unwritten(Why::fat_not_written, kLink),
       [] { return 64 + 1; }},
      // Behind both FATs: the root read again, then the label.
      {"the drive is not ready at the label",
       true,
       true,
       {Fault::not_ready, 2 + 2 * fat_requests + 2},
       DiskStop::incomplete,
       unwritten(Why::label_not_written, kNotReady),
       [&] { return 64 + 2 * spf; }},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = [&] {
      ident(0);
      if (!c.mounted) return;
      make(0);
      ident(0);
    };
    const auto press = [&] {
      ui.yes_no = {c.yes};
      session->dispatch("Button26Click");
    };
    run(kCardSecs, before, press, c.fault);
    expect_outcome("Button26Click", session->quick_format().stop(), c.stop, c.failure, c.written ? all : 0u,
                   c.written ? c.written() : 0u);
  }
}

}  // namespace
}  // namespace vem::test
