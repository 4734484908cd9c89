// The emulator's paced link, both ways: whole transfer buffers read (recorder to PC, Read_Buf)
// and written (PC to recorder, Write_Buf) through vememu on a pseudo-terminal with the tty
// backend. Prints each direction's measured rate beside the pace and beside what the pace and
// the latency allow for one exchange.
//   pacing_bench [SECONDS]   (default 2: the time each figure is measured over, roughly)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "backends/tty_driver.h"
#include "bench_support.h"
#include "model/state.h"
#include "support/pty_emu.h"
#include "support/scripted_ui.h"

namespace {

namespace fs = std::filesystem;
using namespace vem::bench;

constexpr double kBlock = 96 * 512;  // one transfer buffer

struct Rates {
  double in = 0, out = 0;  // bytes per second: recorder to PC, PC to recorder
  bool ok = false;
};

// Moves `blocks` whole buffers each way through vememu with this pace and latency.
Rates measure(const std::string& card, std::uint64_t pace, int latency_ms, int blocks) {
  vem::test::Vememu emu({"--card", card, "--pace", std::to_string(pace), "--latency-ms", std::to_string(latency_ms)});
  Rates r;
  if (emu.path().empty()) return r;
  vem::ScriptedUi ui;
  vem::Session session(ui, std::make_unique<vem::TtyDriver>(emu.path()));
  vem::State& st = session.state();
  if (!st.link.Link_ok) return r;
  r.ok = true;
  auto t0 = Clock::now();
  for (int i = 0; i < blocks && r.ok; ++i) {
    session.buffers().Read_Buf(96);
    r.ok = st.link.Link_error == 0;
  }
  r.in = blocks * kBlock / seconds_since(t0);
  t0 = Clock::now();
  for (int i = 0; i < blocks && r.ok; ++i) {
    session.buffers().Write_Buf(96);
    r.ok = st.link.Link_error == 0;
  }
  r.out = blocks * kBlock / seconds_since(t0);
  return r;
}

// One exchange on the paced link: the request crosses (latency, 8 bytes), the answer comes back
// (latency, its bytes); a read's acknowledgement goes out alongside the next request.
double allowed_in(double pace, double latency_s) { return kBlock / (2 * latency_s + (8 + kBlock) / pace); }
double allowed_out(double pace, double latency_s) { return kBlock / (2 * latency_s + (8 + kBlock + 8) / pace); }

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 2.0;
  std::string dir = (fs::temp_directory_path() / "vem-pacing-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  const std::string card = dir + "/card.img";
  fs::resize_file((std::fclose(std::fopen(card.c_str(), "wb")), card), 1 << 20);

  std::printf("whole transfer buffers (49152 bytes) each way through vememu, tty backend\n");
  std::printf("%-26s %16s %16s %16s %16s\n", "link", "recorder->PC", "allowed", "PC->recorder", "allowed");
  bool ok = true;
  for (const std::uint64_t pace : {250000ull, 1000000ull}) {
    for (const int latency_ms : {0, 2}) {
      const int blocks = std::max(4, static_cast<int>(seconds * pace / kBlock));
      const Rates r = measure(card, pace, latency_ms, blocks);
      ok = ok && r.ok;
      const std::string what = "--pace " + std::to_string(pace) + " --latency-ms " + std::to_string(latency_ms);
      std::printf("%-26s %10.0f B/s %10.0f B/s %10.0f B/s %10.0f B/s%s\n", what.c_str(), r.in,
                  allowed_in(pace, latency_ms / 1e3), r.out, allowed_out(pace, latency_ms / 1e3),
                  r.ok ? "" : "  FAILED");
      std::printf("%-26s %14.2f   %16s %14.2f\n", "  ratio to the pace", r.in / pace, "", r.out / pace);
    }
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
