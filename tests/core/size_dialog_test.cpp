/*
 * Drives the size dialog's minus and plus buttons on a drive state whose current and largest sizes
 * start equal, then checks the sector count the clicks leave in that state and the text the dialog
 * shows.
 */
#include <gtest/gtest.h>

#include "model/state.h"
#include "disk/size_dialog.h"

namespace vem {
namespace {

struct SizeCase {
  std::uint32_t max;
  int minus, plus;
  std::uint32_t expect;
  const char* label;
};

class SizeDialogSteps : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeDialogSteps, StepsWithinTheBounds) {
  const SizeCase c = GetParam();
  DriveState d;
  d.Part_secs = d.Part_secs_max = c.max;
  SizeDialog dialog(d);
  dialog.FormShow();
  for (int i = 0; i < c.minus; ++i) dialog.Button4Click();
  for (int i = 0; i < c.plus; ++i) dialog.Button3Click();
  EXPECT_EQ(d.Part_secs, c.expect);
  EXPECT_EQ(dialog.label(), c.label);
}

// The expected sizes fall by an eighth of max, rounded down: 80000 loses 10000 a click, so six
// clicks give 20000. A further minus counts while more than two steps remain, which is why 80001
// still goes from 20001 to 10001. The label is the sector count divided by 2048, rounded down:
// 80000 gives 39.
INSTANTIATE_TEST_SUITE_P(Cases, SizeDialogSteps,
                         ::testing::Values(SizeCase{80000, 0, 0, 80000, "39MB Formatowac ?"},
                                           SizeCase{80000, 0, 1, 80000, "39MB Formatowac ?"},  // "+" at the top
                                           SizeCase{80000, 6, 0, 20000, "9MB Formatowac ?"},
                                           SizeCase{80000, 9, 0, 20000, "9MB Formatowac ?"},   // stops at two steps
                                           SizeCase{80001, 7, 0, 10001, "4MB Formatowac ?"},
                                           SizeCase{80001, 7, 7, 80001, "39MB Formatowac ?"},  // climbs back exactly
                                           SizeCase{32768, 6, 0, 8192, "4MB Formatowac ?"},
                                           SizeCase{2000, 0, 0, 2000, "0MB Formatowac ?"}));

}  // namespace
}  // namespace vem
