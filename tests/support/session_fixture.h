#pragma once
// A Session on the counting fake driver with a scripted Ui, and a scripted recorder that answers
// every exchange the way the recorder does (sector requests with Rep_sec_ok, buffer reads with
// data, written blocks with Ack_wr).

#include <gtest/gtest.h>

#include <memory>

#include "support/scripted_ui.h"
#include "app/session.h"
#include "support/fake_driver.h"

namespace vem::test {

class FakeSessionTest : public ::testing::Test {
 protected:
  // Builds the session; configure runs on the driver before the start-up opens it.
  void start(const std::function<void(FakeDriver&)>& configure = {});
  // Answers like a recorder; reply_for_request picks the reply of each sector request.
  void answer_like_recorder(std::function<Packet(const Packet&)> reply_for_request = {});
  // Sector requests sent so far (bytes 0..7 of each 'r'/'w' request).
  std::vector<Packet> sector_requests() const;

  State& st() { return session->state(); }
  FormModel& form() { return session->form(); }

  ScriptedUi ui;
  FakeDriver* fake = nullptr;
  std::unique_ptr<Session> session;
  std::uint32_t pending_block = 0;  // bytes of a buffer write still to come
};

}  // namespace vem::test
