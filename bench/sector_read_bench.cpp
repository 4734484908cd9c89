// Sector reads through vememu on a pseudo-terminal with the tty backend, via the sector layer
// (Read_n_sec of 1024-sector ranges), against the raw throughput of a pseudo-terminal measured in
// the same run (each the best of five rounds taken in turn, and the spread of each round's ratio);
// then the same on paced links, against the rate the pacing allows. Beside the rates, what the
// kernel counts exactly however busy the machine is: per 96-sector chunk, the read and write calls
// of each side and the times each went to sleep (each a wakeup), and the time the host waited
// between sending a packet and the first byte of its answer (the turnarounds, two per chunk: the
// sector request's reply and the buffer read's data).
//   sector_read_bench [MiB] [paced MiB]     (defaults 64 and 8)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/pty_emu.h"
#include "bench_support.h"
#include "support/scripted_ui.h"
#include "app/session.h"
#include "model/state.h"
#include "backends/tty_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace vem::bench;

constexpr std::uint32_t kRange = 1024;  // sectors per Read_n_sec
constexpr double kMB = 1e6;
constexpr int kRounds = 5;

// Times each turnaround of the driver below it: from a write to the first wait or query that
// finds bytes queued (a write that no answer follows, the acknowledgement, is timed from the next).
class AnswerClock : public vem::Driver {
 public:
  AnswerClock(std::unique_ptr<vem::Driver> inner, double& waited_s) : inner_(std::move(inner)), waited_s_(waited_s) {}
  std::uint32_t open() override { return inner_->open(); }
  std::uint32_t get_status(vem::QueueStatus& out) override { return answered(inner_->get_status(out), out); }
  std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) override {
    return inner_->read(dst, count, got);
  }
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override {
    const std::uint32_t st = inner_->write(src, count, put);
    sent_ = Clock::now();
    waiting_ = true;
    return st;
  }
  std::uint32_t close() override { return inner_->close(); }
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, vem::QueueStatus& out,
                             std::uint32_t& last_status) override {
    const std::uint64_t made = inner_->await_status(want, max_queries, out, last_status);
    answered(last_status, out);
    return made;
  }
  bool outlives_program() const override { return inner_->outlives_program(); }

 private:
  std::uint32_t answered(std::uint32_t st, const vem::QueueStatus& out) {
    if (waiting_ && out.rx > 0) {
      waited_s_ += seconds_since(sent_);
      waiting_ = false;
    }
    return st;
  }

  std::unique_ptr<vem::Driver> inner_;
  double& waited_s_;
  Clock::time_point sent_;
  bool waiting_ = false;
};

struct Result {
  double rate = 0;          // bytes per second
  double turnaround_us = 0; // per chunk, the host waiting for answers to begin
  double host_cpu_mb = 0;   // CPU seconds per MB, this process
  double emu_cpu_mb = 0;    // the same for vememu
  SysCounts host, emu;      // per chunk
  bool ok = false;
};

// Reads `mib` MiB of the card through vememu with `args`, by the sector layer.
Result sector_reads(const std::string& card, std::size_t mib, const std::vector<std::string>& args,
                    const std::vector<std::uint8_t>& first_range) {
  std::vector<std::string> all{"--card", card};
  all.insert(all.end(), args.begin(), args.end());
  vem::test::Vememu emu(all);
  Result r;
  if (emu.path().empty()) return r;
  vem::ScriptedUi ui;
  double waited_s = 0;
  vem::Session session(ui, std::make_unique<AnswerClock>(std::make_unique<vem::TtyDriver>(emu.path()), waited_s));
  vem::State& st = session.state();
  if (!st.link.Link_ok) return r;
  const std::uint32_t ranges = static_cast<std::uint32_t>(mib * 1024 * 1024 / (kRange * 512));
  const double cpu0 = cpu_self(), emu_cpu0 = cpu_of(emu.pid());
  const SysCounts host0 = sys_counts(getpid()), emu0 = sys_counts(emu.pid());
  waited_s = 0;
  const auto t0 = Clock::now();
  r.ok = true;
  for (std::uint32_t i = 0; i < ranges && r.ok; ++i) {
    st.sec.Act_drive = 0;
    st.sec.First_sec = i * kRange % (64 * 2048);
    st.sec.Last_sec = st.sec.First_sec + kRange - 1;
    session.sectors().Read_n_sec();
    r.ok = st.link.Link_error == 0 && st.sec.Sec_error == 0;
    if (r.ok && st.sec.First_sec == 0) r.ok = std::memcmp(st.Sec_buf.data(), first_range.data(), first_range.size()) == 0;
  }
  const double t = seconds_since(t0);
  const double mb = ranges * kRange * 512.0 / kMB;
  r.rate = mb * kMB / t;
  r.host_cpu_mb = (cpu_self() - cpu0) / mb;
  r.emu_cpu_mb = (cpu_of(emu.pid()) - emu_cpu0) / mb;
  const double chunks = static_cast<double>(ranges) * ((kRange + 95) / 96);  // 96 sectors and the rest
  r.host = (sys_counts(getpid()) - host0).per(chunks);
  r.emu = (sys_counts(emu.pid()) - emu0).per(chunks);
  r.turnaround_us = waited_s * 1e6 / chunks;
  return r;
}

// What a paced link allows: per 96-sector chunk, two requests and their answers, each crossing
// after the latency, and every byte of them (the acknowledgement too) at the pace.
double paced_limit(double bytes_per_s, double latency_s) {
  const double chunk = 96 * 512;
  return chunk / (4 * latency_s + (chunk + 5 * 8) / bytes_per_s);
}

void print(const char* what, const Result& r) {
  std::printf("%-34s %8.2f MB/s  host %.4f CPU s/MB  vememu %.4f CPU s/MB%s\n", what, r.rate / kMB, r.host_cpu_mb,
              r.emu_cpu_mb, r.ok ? "" : "  FAILED");
  std::printf("%-34s host %.1f reads %.1f writes %.1f sleeps, vememu %.1f reads %.1f writes %.1f sleeps\n",
              "  per chunk", r.host.reads, r.host.writes, r.host.sleeps, r.emu.reads, r.emu.writes, r.emu.sleeps);
  const double chunk_us = 96 * 512 / r.rate * 1e6;
  std::printf("%-34s %.0f us of the chunk's %.0f us (%.2f)\n", "  turnarounds per chunk", r.turnaround_us, chunk_us,
              r.turnaround_us / chunk_us);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const std::size_t paced_mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 8;
  std::string dir = (fs::temp_directory_path() / "vem-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  const std::string card = dir + "/card.img";
  std::vector<std::uint8_t> image(64u * 1024 * 1024);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13 + i / 512);
  std::ofstream(card, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  const std::vector<std::uint8_t> first_range(image.begin(), image.begin() + kRange * 512);

  // A busy machine moves both figures from run to run: each is the best of rounds taken in turn.
  double raw = 0;
  Result plain;
  std::vector<double> ratios;  // each round's, raw and link side by side
  for (int round = 0; round < kRounds; ++round) {
    const double raw_now = raw_pty_rate(mib * 1024 * 1024);
    raw = std::max(raw, raw_now);
    const Result r = sector_reads(card, mib, {}, first_range);
    if (raw_now > 0) ratios.push_back(r.rate / raw_now);
    if (round == 0 || !r.ok || r.rate > plain.rate) plain = r;
    if (!plain.ok) break;
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("%zu MiB in Read_n_sec ranges of %u sectors, tty backend, vememu on a pseudo-terminal, best of %d\n",
              mib, kRange, kRounds);
  std::printf("%-34s %8.2f MB/s\n", "raw pseudo-terminal", raw / kMB);
  print("sector reads", plain);
  std::printf("%-34s %8.2f\n", "ratio (target >= 0.8)", raw > 0 ? plain.rate / raw : 0);
  if (!ratios.empty())
    std::printf("%-34s %8.2f  (rounds %.2f to %.2f)\n", "  median of the rounds' ratios", ratios[ratios.size() / 2],
                ratios.front(), ratios.back());

  std::printf("\n%zu MiB on paced links\n", paced_mib);
  for (int latency_ms : {16, 2}) {
    const Result r = sector_reads(card, paced_mib, {"--pace", "1000000", "--latency-ms", std::to_string(latency_ms)},
                                  first_range);
    const std::string what = "--pace 1000000 --latency-ms " + std::to_string(latency_ms);
    print(what.c_str(), r);
    std::printf("%-34s %8.2f MB/s  ratio %.2f\n", "  pacing allows", paced_limit(1e6, latency_ms / 1e3) / kMB,
                r.rate / paced_limit(1e6, latency_ms / 1e3));
  }
  fs::remove_all(dir);
  return plain.ok ? 0 : 1;
}
