#pragma once
// What the last press of a button did, as a record beside the texts it showed: what was asked,
// how much was done, and why it stopped. The front ends judge by this record, never by label
// texts, so a status text can change without changing an exit code.

#include <cstdint>
#include <string>
#include <string_view>

namespace vem {

struct Outcome {
  std::string handler;       // the handler that was run ("Button19Click")
  bool ok = true;            // false when it did less than asked or failed
  std::uint64_t asked = 0;   // units asked for (sectors, bytes, items), where it counts them
  std::uint64_t done = 0;    // units done before it stopped
  std::string failure;       // why it failed, in plain words (empty while ok)

  // Records a failure; the first reason is kept, as it is the cause of the rest.
  void fail(std::string why) {
    ok = false;
    if (failure.empty()) failure = std::move(why);
  }
};

}  // namespace vem
