// The receive queue against a plain model of it: whatever mix of reads into reserved room, partial
// commits and takes, the bytes come out in the order they went in, none lost or repeated.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "backends/rx_queue.h"

namespace vem {
namespace {

TEST(RxQueueTest, BytesLeaveInTheOrderTheyCameThroughEveryMixOfReservesCommitsAndTakes) {
  std::mt19937 random(33);
  RxQueue queue;
  std::deque<std::uint8_t> model;
  std::uint8_t next = 0;
  for (int step = 0; step < 20000; ++step) {
    const unsigned what = random() % 4;
    if (what == 0) {  // a read into reserved room that fills part of it
      const std::size_t room = 1 + random() % 70000, kept = random() % (room + 1);
      std::uint8_t* at = queue.reserve(room);
      for (std::size_t i = 0; i < kept; ++i) model.push_back(at[i] = next++);
      queue.commit(kept);
    } else if (what == 1) {
      std::vector<std::uint8_t> bytes(random() % 5000);
      for (std::uint8_t& b : bytes) model.push_back(b = next++);
      queue.append(bytes.data(), bytes.size());
    } else {
      std::vector<std::uint8_t> out(random() % 60000);
      const std::size_t got = queue.take(out.data(), out.size());
      ASSERT_EQ(got, std::min(out.size(), model.size())) << step;
      for (std::size_t i = 0; i < got; ++i) {
        ASSERT_EQ(out[i], model.front()) << step << " byte " << i;
        model.pop_front();
      }
    }
    ASSERT_EQ(queue.size(), model.size()) << step;
    if (step % 5000 == 4999) {
      queue.clear();
      model.clear();
    }
  }
}

}  // namespace
}  // namespace vem
