/*
 * Puts a Session on a FakeDriver and, when asked, hooks the driver's writes so that the packets it
 * knows are answered from within the write. The hook tells block data from packets by
 * pending_block alone, which a buffer write request sets and the data after it counts down.
 */
#include "support/session_fixture.h"

#include <algorithm>

namespace vem::test {

void FakeSessionTest::start(const std::function<void(FakeDriver&)>& configure) {
  auto driver = std::make_unique<FakeDriver>();
  // Ownership goes to the session below; this raw pointer keeps the driver within the test's
  // reach.
  fake = driver.get();
  if (configure) configure(*fake);
  session = std::make_unique<Session>(ui, std::move(driver));
}

void FakeSessionTest::answer_like_recorder(std::function<Packet(const Packet&)> reply_for_request) {
  fake->on_write = [this, reply_for_request](const FakeDriver::Bytes& w) {
    if (pending_block) {
      // The min keeps the unsigned count from wrapping when a write is longer than what is left. A
      // request for 2 sectors waits for 1024 bytes before its single Ack_wr.
      pending_block -= std::min<std::uint32_t>(pending_block, static_cast<std::uint32_t>(w.size()));
      if (pending_block == 0) fake->send({Ack_wr.begin(), Ack_wr.end()});
      return;
    }
    if (w.size() != 8 || w[0] != '1') return;
    Packet p;
    std::copy(w.begin(), w.end(), p.begin());
    if (p[1] == 'r' || p[1] == 'w') {
      const Packet reply = reply_for_request ? reply_for_request(p) : Rep_sec_ok;
      fake->send({reply.begin(), reply.end()});
    } else if (p[1] == '2' && p[7] == 'W') {
      FakeDriver::Bytes data(p[2] * 512u);
      for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
      fake->send(data);
    } else if (p[1] == '2' && p[7] == 'R') {
      pending_block = p[2] * 512u;
    }
  };
}

std::vector<Packet> FakeSessionTest::sector_requests() const {
  std::vector<Packet> out;
  for (const auto& w : fake->written)
    if (w.size() == 8 && w[0] == '1' && (w[1] == 'r' || w[1] == 'w') && w[7] == 'Y') {
      Packet p;
      std::copy(w.begin(), w.end(), p.begin());
      out.push_back(p);
    }
  return out;
}

}  // namespace vem::test
