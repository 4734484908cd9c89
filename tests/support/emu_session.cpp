#include "support/emu_session.h"

#include <stdlib.h>

#include <filesystem>

#include "link/backends/emu_driver.h"

namespace vem::test {

void EmuSessionTest::SetUp() {
  std::string t = (std::filesystem::temp_directory_path() / "vem-fat-XXXXXX").string();
  ASSERT_NE(::mkdtemp(t.data()), nullptr);
  dir_ = t;
}

void EmuSessionTest::TearDown() {
  session.reset();
  std::filesystem::remove_all(dir_);
}

void EmuSessionTest::start(const std::string& card, const std::string& disk, emu::Faults faults) {
  EmuConfig cfg;
  cfg.recorder.card.image = card;
  cfg.recorder.disk.image = disk;
  cfg.recorder.faults = faults;
  session = std::make_unique<Session>(ui, std::make_unique<EmuDriver>(cfg));
  ASSERT_EQ(st().link.Link_ok, 1) << session->driver().last_error();
}

void EmuSessionTest::ident(int drive) {
  session->dispatch(drive == 0 ? "Button18Click" : "Button" + std::to_string(26 + drive) + "Click");
}

int EmuSessionTest::find_item(const std::string& name) {
  const auto all = items();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].size() >= 6 && all[i].substr(0, all[i].size() - 6) == name) return static_cast<int>(i);
  return -1;
}

void EmuSessionTest::click_item(const std::string& name, bool add) {
  const int i = find_item(name);
  ASSERT_GE(i, 0) << name;
  if (!add)
    for (int j = 0; j < form().item_count("ListBox1"); ++j) form().set_selected("ListBox1", j, false);
  form().set_item_index("ListBox1", i);
  form().set_selected("ListBox1", i, true);
  session->dispatch("ListBox1Click");
}

}  // namespace vem::test
