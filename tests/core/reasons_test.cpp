// The table of reasons: every code has its row, once, and both texts of a row stand for the same
// parts, so that the window and the command line tell the same thing.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "base/cp1250.h"
#include "model/reason.h"

namespace vem {
namespace {

std::string marks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%') out += text[++i];
  return out;
}

TEST(Reasons, EveryCodeHasOneRowWhoseTextsStandForTheSameParts) {
  std::set<Why> seen;
  for (const ReasonTexts& row : every_reason_text()) {
    SCOPED_TRACE(static_cast<int>(row.code));
    EXPECT_TRUE(seen.insert(row.code).second) << "a second row";
    if (row.code == Why::none) continue;
    ASSERT_NE(row.english, nullptr);
    EXPECT_FALSE(std::string_view(row.english).empty());
    if (row.window) {
      EXPECT_EQ(marks(row.window), marks(row.english)) << row.window << " / " << row.english;
    }
  }
  for (int code = 0; code < static_cast<int>(Why::count_); ++code)
    EXPECT_TRUE(seen.count(static_cast<Why>(code))) << "no row for code " << code;
}

TEST(Reasons, TheWindowsTextFillsItsPartsAndItsCauseInWindows1250) {
  EXPECT_EQ(Reason("Katalog obciety !").text(), "Katalog obciety !");
  const Reason inner("blad lacza");
  const Reason outer(Why::text, {w(w1250("żółw.wav"))});
  EXPECT_EQ(outer.text(), w1250("żółw.wav"));
  EXPECT_EQ(fill_reason("%s - %r (%s) 100%%", Reason(Why::text, {w("a"), pc("b")}, inner),
                        [](const ReasonArg& a) { return a.pc ? "[" + a.text + "]" : a.text; },
                        [](const Reason& r) { return r.text(); }),
            "a - blad lacza ([b]) 100%");
}

}  // namespace
}  // namespace vem
