#include <gtest/gtest.h>

#include "base/cp1250.h"
#include "model/form_model.h"
#include "model/handlers.h"

namespace vem {
namespace {

TEST(FormModel, HoldsTheControlTableWithDesignTexts) {
  FormModel form;
  EXPECT_EQ(form.text("Button6"), "RD BUF/USB");
  EXPECT_EQ(form.spec("Button6").place.left, 608);
  EXPECT_TRUE(form.spec("Button3").bold);
  EXPECT_EQ(form.spec("Button6").handlers.at(0).name, "Button6Click");
  EXPECT_EQ(form.spec("Edit12").handlers.at(0).name, "Button11Click");
  EXPECT_EQ(form.text("ComboBox1"), "2");
  EXPECT_EQ(form.item_count("ComboBox1"), 8);
  EXPECT_EQ(form.item_index("ComboBox2"), 0);
  EXPECT_EQ(form.text("SaveDialog1"), "ZAPIS");
  EXPECT_EQ(form.timer_period(), 1000);
}

TEST(FormModel, SortedListInsertsCaseInsensitivelyAndPlainInsertDoesNotSort) {
  FormModel form;
  for (const char* s : {"b.txt", "A.TXT", "c.txt", "B0"}) form.add_item("ListBox1", s);
  EXPECT_EQ(form.items("ListBox1"), (std::vector<std::string>{"A.TXT", "b.txt", "B0", "c.txt"}));
  form.insert_item("ListBox1", 0, "zzz");
  EXPECT_EQ(form.item("ListBox1", 0), "zzz");
  // Polish letters fold and sort right after their base letter.
  FormModel f2;
  for (const char* s : {"\xB3" "a", "ma", "La", "lz"}) f2.add_item("ListBox2", s);  // "ła"
  EXPECT_EQ(f2.items("ListBox2"), (std::vector<std::string>{"La", "lz", "\xB3" "a", "ma"}));
}

// Many items at once end where one add_item after another puts them, selections and the data of
// the items already there included; texts that compare equal keep the order they came in.
TEST(FormModel, AddingItemsAtOnceEndsAsAddingThemOneByOne) {
  const std::vector<std::string> texts = {"b.txt", "A.TXT", "abc", "c.txt", "ABC", "\xB3" "a", "B0", "Abc", "la", ""};
  for (const char* list : {"ListBox1", "ComboBox1"}) {  // sorted, and not
    for (bool filled : {false, true}) {
      SCOPED_TRACE(std::string(list) + (filled ? " filled" : " empty"));
      FormModel one, all;
      for (FormModel* f : {&one, &all}) {
        f->clear_items(list);
        if (!filled) continue;
        f->add_item(list, "ab", "kept data");
        f->add_item(list, "zz");
        f->set_selected(list, 1, true);
      }
      for (const std::string& t : texts) one.add_item(list, t);
      all.add_items(list, texts);
      EXPECT_EQ(all.items(list), one.items(list));
      for (int i = 0; i < one.item_count(list); ++i) {
        EXPECT_EQ(all.selected(list, i), one.selected(list, i)) << i;
        EXPECT_EQ(all.item_data(list, i), one.item_data(list, i)) << i;
      }
    }
  }
}

TEST(FormModel, TimerRestartsOnlyWhenThePeriodChanges) {
  FormModel form;
  form.set_timer_period(1000);
  EXPECT_EQ(form.timer_restarts(), 0u);
  form.set_timer_period(20000);
  form.set_timer_period(20000);
  EXPECT_EQ(form.timer_restarts(), 1u);
  EXPECT_EQ(form.timer_period(), 20000);
}

TEST(FormModel, ProgressStepStartsOverPastTheMaximum) {
  FormModel form;
  form.set_position("ProgressBar1", 99);
  form.step_it("ProgressBar1");
  EXPECT_EQ(form.position("ProgressBar1"), 100);
  form.step_it("ProgressBar1");
  EXPECT_EQ(form.position("ProgressBar1"), 1);
}

// Two subsystems wiring one name is a fault found at start-up, not a silent win of the later one.
TEST(HandlerTable, ASecondRegistrationOfOneNameIsRefusedAndTheFirstStays) {
  HandlerTable table;
  int first = 0, second = 0;
  table.add("Button24Click", [&] { ++first; });
  try {
    table.add("Button24Click", [&] { ++second; });
    ADD_FAILURE() << "the second registration was taken";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("Button24Click"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(table.run("Button24Click"));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  table.add("Button25Click", [&] { ++second; });  // another name is welcome
  EXPECT_TRUE(table.run("Button25Click"));
  EXPECT_EQ(second, 1);
}

TEST(Cp1250, PolishLettersRoundTripAndUnmappableBecomesUnderscore) {
  const std::string pl = "ĄąĆćĘęŁłŃńÓóŚśŹźŻż";
  EXPECT_EQ(from_utf8(pl), "\xA5\xB9\xC6\xE6\xCA\xEA\xA3\xB3\xD1\xF1\xD3\xF3\x8C\x9C\x8F\x9F\xAF\xBF");
  EXPECT_EQ(to_utf8(from_utf8(pl)), pl);
  bool lossy = false;
  EXPECT_EQ(from_utf8("a\xE2\x98\x83z", &lossy), "a_z");  // a snowman has no Windows-1250 form
  EXPECT_TRUE(lossy);
}

}  // namespace
}  // namespace vem
