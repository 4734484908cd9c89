// ">" and "<" over vememu on a pseudo-terminal at the real link's rate and latency (1 MB/s, 2 ms),
// on a volume with clusters of 2 KiB, mounted before any clock starts: 100 files of 4 KiB,
// 200 files of 64 KiB and one file of 10 MiB, each put and then got back. For each prints the
// fraction of the time the file bytes alone take at the pace, beside its target, and what the
// copy asked of the link: requests, turnarounds (the host waiting for an answer after writing)
// and bytes both ways.
//
// The protocol's ceiling for a copy is the time its own request sequence takes on a perfect
// link: every byte both ways at the pace, and two latencies for each turnaround (the last
// request's way there and the answer's way back). The 10 MiB file is judged against it.
//   paced_link_bench [DIR] [PACE_BYTES_PER_S] [LATENCY_MS]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/tty_driver.h"
#include "bench_support.h"
#include "model/form_model.h"
#include "support/mtools.h"
#include "support/pty_emu.h"
#include "support/request_log.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace {

namespace fs = std::filesystem;
using namespace vem::bench;

// Counts what crosses the link, in front of the logging driver.
class Tally : public vem::Driver {
 public:
  explicit Tally(std::unique_ptr<vem::Driver> inner) : inner_(std::move(inner)) {}
  std::uint32_t open() override { return inner_->open(); }
  std::uint32_t get_status(vem::QueueStatus& out) override { return inner_->get_status(out); }
  std::uint32_t read(std::uint8_t* dst, std::uint32_t count, std::uint32_t& got) override {
    const std::uint32_t rc = inner_->read(dst, count, got);
    received += got;
    if (got > 0) writing_ = false;
    return rc;
  }
  std::uint32_t write(const std::uint8_t* src, std::uint32_t count, std::uint32_t& put) override {
    if (!writing_) ++turnarounds;
    writing_ = true;
    const std::uint32_t rc = inner_->write(src, count, put);
    sent += put;
    return rc;
  }
  std::uint32_t close() override { return inner_->close(); }
  std::uint64_t await_status(std::uint32_t want, std::uint64_t max_queries, vem::QueueStatus& out,
                             std::uint32_t& last_status) override {
    return inner_->await_status(want, max_queries, out, last_status);
  }
  std::string last_error() const override { return inner_->last_error(); }

  std::uint64_t sent = 0, received = 0, turnarounds = 0;

 private:
  std::unique_ptr<vem::Driver> inner_;
  bool writing_ = false;
};

struct Load {
  const char* what;
  const char* folder;  // on the recorder
  int count;
  std::size_t size;
  double target;  // fraction of the pace's time; for the big file, of the ceiling's
  bool against_ceiling;
};

struct Counts {
  std::uint64_t sent, received, turnarounds, requests;
};

Counts counts_of(const Tally& t, const vem::test::LoggingDriver& log) {
  return {t.sent, t.received, t.turnarounds, log.requests.size()};
}

// Selects every file item of the recorder list and clicks the last, as a person does.
void select_files(vem::test::VolumeSession& vs) {
  vem::FormModel& form = vs.form();
  int last = -1;
  for (int i = 0; i < form.item_count("ListBox1"); ++i) {
    const bool file = form.item("ListBox1", i).back() != '>';
    form.set_selected("ListBox1", i, file);
    if (file) last = i;
  }
  form.set_item_index("ListBox1", last);
  vs.s().dispatch("ListBox1Click");
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const std::string pace = argc > 2 ? argv[2] : "1000000";
  const std::string latency = argc > 3 ? argv[3] : "2";
  const double rate = std::atof(pace.c_str()), lat = std::atof(latency.c_str()) / 1000;
  std::string dir = (base / "vem-paced-link-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";

  const std::vector<Load> loads{{"100 files of 4 KiB", "SMALL", 100, 4096, 0.5, false},
                                {"200 files of 64 KiB", "MEDIUM", 200, 64 * 1024, 0.8, false},
                                {"one file of 10 MiB", "BIG", 1, 10u << 20, 0.95, true}};
  vem::test::ToolVolume image(dir + "card.img", 100000, 4);  // clusters of 2 KiB
  for (const Load& l : loads)
    if (!image.mkdir(l.folder)) return 1;
  vem::test::Vememu emu({"--card", image.image(), "--pace", pace, "--latency-ms", latency});
  auto tally_owned = std::make_unique<Tally>(std::make_unique<vem::TtyDriver>(emu.path()));
  Tally& tally = *tally_owned;
  auto logging = std::make_unique<vem::test::LoggingDriver>(std::move(tally_owned));
  vem::test::LoggingDriver& log = *logging;
  vem::test::VolumeSession vs(std::move(logging));
  if (emu.path().empty() || !vs.mount()) {
    std::fprintf(stderr, "paced_link_bench: no volume through vememu\n");
    return 1;
  }
  std::printf("vememu --pace %s --latency-ms %s, tty backend, clusters of 2 KiB, the mount's time left out\n",
              pace.c_str(), latency.c_str());
  std::printf("%-22s %-4s %8s %9s %9s %8s %7s %8s %8s %8s\n", "", "", "time s", "pace's s", "fraction", "target",
              "reqs", "turns", "KB out", "KB in");
  bool ok = true;
  for (const Load& load : loads) {
    const std::string in = dir + load.folder + "_in/", out = dir + load.folder + "_out/";
    fs::create_directories(in);
    fs::create_directories(out);
    std::vector<std::string> paths;
    for (int i = 0; i < load.count; ++i) {
      paths.push_back(in + "N" + std::to_string(load.count * 100 + i) + " nagranie.wav");
      vem::test::make_pc_file(paths.back(), load.size, static_cast<unsigned>(i + 1));
    }
    const double data = static_cast<double>(load.count) * static_cast<double>(load.size);
    auto report = [&](const char* way, double t, const Counts& before, bool done) {
      const Counts now = counts_of(tally, log);
      const double sent = static_cast<double>(now.sent - before.sent),
                   received = static_cast<double>(now.received - before.received);
      const double turns = static_cast<double>(now.turnarounds - before.turnarounds);
      const double fraction = data / rate / t;
      const double ceiling = data / rate / ((sent + received) / rate + 2 * lat * turns);
      const double judged = load.against_ceiling ? fraction / ceiling : fraction;
      std::printf("%-22s %-4s %8.3f %9.3f %9.3f %s%5.2f %7llu %8.0f %8.0f %8.0f%s\n", load.what, way, t, data / rate,
                  fraction, load.against_ceiling ? "c" : " ", load.target,
                  static_cast<unsigned long long>(now.requests - before.requests), turns, sent / 1000, received / 1000,
                  done ? "" : "  FAILED");
      if (load.against_ceiling)
        std::printf("%-22s %-4s ceiling of the request sequence: fraction %5.3f; reached %5.3f of it (target %.2f)\n",
                    "", way, ceiling, judged, load.target);
      ok = ok && done;
    };

    if (!vs.enter(load.folder)) return 1;
    vs.open_pc_files(paths);
    vs.select_pc();
    Counts before = counts_of(tally, log);
    auto t0 = Clock::now();
    vs.copy_to_rec();
    double t = seconds_since(t0);
    report("put", t, before, vs.s().copy_to_rec().report().copied == load.count);

    const std::string marker = out + "marker";
    if (std::FILE* f = std::fopen(marker.c_str(), "w")) std::fclose(f);
    vs.open_pc_files({marker});
    before = counts_of(tally, log);
    t0 = Clock::now();
    select_files(vs);
    vs.copy_to_pc();
    t = seconds_since(t0);
    report("get", t, before, vs.s().copy_to_pc().report().copied == load.count);
    if (!vs.enter("..")) return 1;
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
