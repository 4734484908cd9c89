// A Session put back to its start is one built afresh: nothing a press left behind survives.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "app/session.h"
#include "backends/emu_driver.h"
#include "model/controls.h"
#include "support/emu_session.h"

namespace vem::test {
namespace {

// Every field and every byte of the two states, and every control of the two forms.
void expect_same(Session& reset, Session& fresh) {
  const State& a = reset.state();
  const State& b = fresh.state();
  EXPECT_TRUE(a.Ram_buf == b.Ram_buf);
  EXPECT_TRUE(a.Usb_buf == b.Usb_buf);
  EXPECT_TRUE(a.Sec_buf == b.Sec_buf);
  EXPECT_TRUE(a.Reply_buf == b.Reply_buf);
  EXPECT_TRUE(a.Txt_buf == b.Txt_buf);
  EXPECT_TRUE(a.Dir_buf == b.Dir_buf);
  EXPECT_TRUE(a.Fat_buf == b.Fat_buf);
  EXPECT_TRUE(a.Dir_disk == b.Dir_disk);
  EXPECT_TRUE(a.Batch_buf == b.Batch_buf);
  EXPECT_TRUE(a.Hold_buf == b.Hold_buf);
  EXPECT_TRUE(a.Mbr_sec == b.Mbr_sec);
  EXPECT_TRUE(a.Boot_sec == b.Boot_sec);
  EXPECT_TRUE(a.Entry_block == b.Entry_block);
  EXPECT_TRUE(a.Wav_header == b.Wav_header);
  EXPECT_TRUE(a.link == b.link);
  EXPECT_TRUE(a.sec == b.sec);
  EXPECT_TRUE(a.drive == b.drive);
  EXPECT_TRUE(a.vol == b.vol);
  EXPECT_TRUE(a.dir == b.dir);
  EXPECT_TRUE(a.names == b.names);
  EXPECT_TRUE(a.nav == b.nav);
  EXPECT_TRUE(a.media == b.media);
  EXPECT_TRUE(a.written == b.written);
  EXPECT_EQ(a.pc.Pc_dir, b.pc.Pc_dir);
  EXPECT_EQ(a.pc.Pc_sel_count, b.pc.Pc_sel_count);
  EXPECT_EQ(a.pc.Pc_sel_bytes, b.pc.Pc_sel_bytes);
  EXPECT_EQ(a.pc.Item_name, b.pc.Item_name);
  EXPECT_EQ(a.pc.Open_name, b.pc.Open_name);
  EXPECT_EQ(a.pc.Pcm_name, b.pc.Pcm_name);
  EXPECT_EQ(a.pc.In_file.is_open(), b.pc.In_file.is_open());
  EXPECT_EQ(a.pc.Out_file.is_open(), b.pc.Out_file.is_open());
  for (const ControlSpec& c : control_table())
    EXPECT_TRUE(reset.form().snapshot(c.name) == fresh.form().snapshot(c.name)) << c.name;
  EXPECT_EQ(reset.form().timer_period(), fresh.form().timer_period());
  EXPECT_EQ(reset.form().timer_restarts(), fresh.form().timer_restarts());
  EXPECT_EQ(reset.outcome().handler, fresh.outcome().handler);
  EXPECT_EQ(reset.outcome().ok, fresh.outcome().ok);
  EXPECT_EQ(reset.outcome().failure, fresh.outcome().failure);
  EXPECT_TRUE(reset.ident().report() == fresh.ident().report());
  EXPECT_TRUE(reset.mount().report() == fresh.mount().report());
}

class SessionResetTest : public EmuSessionTest {
 protected:
  FatImage card() {
    return file_and_directory_card(path("card.img"));
  }
  // A Session of its own on the same card, as the program starts.
  std::unique_ptr<Session> fresh_session(const FatImage& img) {
    EmuConfig cfg;
    cfg.recorder.card.image = img.path();
    cfg.recorder.disk.image.clear();
    return std::make_unique<Session>(fresh_ui, std::make_unique<EmuDriver>(cfg));
  }
  ScriptedUi fresh_ui;
};

TEST_F(SessionResetTest, EveryByteAndControlIsAsInASessionBuiltAfresh) {
  FatImage img = card();
  start(img.path());
  // Presses that leave something in every part: a mount and its lists, a directory entered and
  // items selected, a directory made, a PC file open, a buffer image read, the WAV controls.
  const std::string pc_file = path("buffer.bin");
  std::ofstream(pc_file, std::ios::binary) << std::string(1000, 'x');
  ident(0);
  enter("MUSIC   .   ");
  form().set_text(ctl::Edit12, "NOWY");
  session->dispatch(ctl::Button11Click);
  ui.open_answers.push_back({pc_file});
  session->dispatch(ctl::Button9Click);
  ASSERT_TRUE(st().pc.In_file.is_open());
  form().set_item_index(ctl::ComboBox1, 3);
  session->dispatch(ctl::Button6Click);  // RD BUF/USB
  ASSERT_EQ(st().vol.Vol_mounted, 1);

  int heard = 0;
  form().observe([&heard](std::string_view) { ++heard; });
  session->reset();
  auto fresh = fresh_session(img);
  expect_same(*session, *fresh);
  form().set_text(ctl::Edit12, "X");
  EXPECT_EQ(heard, 0) << "an observer of the old form outlived the reset";
  form().set_text(ctl::Edit12, fresh->form().text(ctl::Edit12));

  // And both go on alike: the same presses show the same.
  for (Session* s : {session.get(), fresh.get()}) s->dispatch(ctl::Button18Click);
  EXPECT_EQ(form().items(ctl::ListBox1), fresh->form().items(ctl::ListBox1));
  EXPECT_EQ(form().items(ctl::ListBox1).size(), 2u);  // the root listed again
  expect_same(*session, *fresh);
}

// What the front end set on the Session's parts is its own, not a press's: the command line's
// Ctrl-C flag still stops the link after a reset, through the same Link it was given to.
TEST_F(SessionResetTest, TheFrontEndsInterruptFlagHoldsOn) {
  FatImage img = card();
  start(img.path());
  std::atomic<int> interrupt{0};
  Link& link = session->link();
  link.stop_on(&interrupt);
  session->reset();
  interrupt = 1;
  ident(0);
  EXPECT_EQ(st().vol.Vol_mounted, 0);
  EXPECT_EQ(link.failure(), Reason(Why::link_interrupted));
}

}  // namespace
}  // namespace vem::test
