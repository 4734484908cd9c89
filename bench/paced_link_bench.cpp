// ">" and "<" over vememu on a pseudo-terminal at the real link's rate and latency (1 MB/s, 2 ms),
// each volume mounted before any clock starts. On clusters of 2 KiB: 100 files of 4 KiB, 200
// files of 64 KiB and one file of 10 MiB; on a 512 MiB volume with clusters of 32 KiB (what
// mkfs.fat gives volumes of 1-2 GiB): 200 files of 4 KiB and one file of 10 MiB; each put and
// then got back. For each prints the fraction of the time the file bytes alone take at the
// pace, beside its target, and what the copy asked of the link: requests, turnarounds (the host
// waiting for an answer after writing) and bytes both ways. For the 512 MiB volume also the
// sectors its mount read beside those it needs (partition table, boot sector, FAT 1, root).
//
// The protocol's ceiling for a copy is the time its own request sequence takes on a perfect
// link: every byte both ways at the pace, and two latencies for each turnaround (the last
// request's way there and the answer's way back). The 10 MiB file on 2 KiB clusters is judged
// against it.
//   paced_link_bench [DIR] [PACE_BYTES_PER_S] [LATENCY_MS]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/tty_driver.h"
#include "base/bytes.h"
#include "records/first_sectors.h"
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
  vem::Reason last_error() const override { return inner_->last_error(); }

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

struct VolumeLoads {
  const char* what;
  std::uint32_t sectors;
  int sec_per_clus;
  std::vector<Load> loads;
  bool mount_figure;
};

struct Bench {
  std::string dir, pace, latency;
  double rate, lat;
};

std::uint64_t sectors_read(const vem::test::LoggingDriver& log, std::size_t from) {
  std::uint64_t n = 0;
  for (std::size_t i = from; i < log.requests.size(); ++i)
    if (log.requests[i].op == 'r') n += log.requests[i].count;
  return n;
}

// The mount of the volume, and what it read beside what it needs.
bool mount_and_tell(vem::test::VolumeSession& vs, const vem::test::LoggingDriver& log, bool tell) {
  const std::size_t before = log.requests.size();
  if (!vs.mount()) return false;
  if (!tell) return true;
  const vem::State& st = vs.st();
  const std::uint64_t fat = vem::ld16(st.Boot_sec.data() + vem::boot_sec::fat_secs);
  const std::uint64_t needed = 1 + 1 + fat + st.vol.Root_secs;
  const std::uint64_t read = sectors_read(log, before);
  std::printf("mount: %llu sectors read in %zu requests; table + boot + FAT 1 + root = %llu; ratio %5.3f (target <= 1.10)\n",
              static_cast<unsigned long long>(read), log.requests.size() - before,
              static_cast<unsigned long long>(needed), static_cast<double>(read) / static_cast<double>(needed));
  return true;
}

bool run_volume(const Bench& b, const VolumeLoads& v) {
  const std::string dir = b.dir + std::to_string(v.sec_per_clus) + "/";
  fs::create_directories(dir);
  vem::test::ToolVolume image(dir + "card.img", v.sectors, v.sec_per_clus);
  for (const Load& l : v.loads)
    if (!image.mkdir(l.folder)) return false;
  vem::test::Vememu emu({"--card", image.image(), "--pace", b.pace, "--latency-ms", b.latency});
  auto tally_owned = std::make_unique<Tally>(std::make_unique<vem::TtyDriver>(emu.path()));
  Tally& tally = *tally_owned;
  auto logging = std::make_unique<vem::test::LoggingDriver>(std::move(tally_owned));
  vem::test::LoggingDriver& log = *logging;
  vem::test::VolumeSession vs(std::move(logging));
  std::printf("\nvememu --pace %s --latency-ms %s, tty backend, %s, the mount's time left out\n", b.pace.c_str(),
              b.latency.c_str(), v.what);
  if (emu.path().empty() || !mount_and_tell(vs, log, v.mount_figure)) {
    std::fprintf(stderr, "paced_link_bench: no volume through vememu\n");
    return false;
  }
  std::printf("%-22s %-4s %8s %9s %9s %8s %7s %8s %8s %8s\n", "", "", "time s", "pace's s", "fraction", "target",
              "reqs", "turns", "KB out", "KB in");
  bool ok = true;
  for (const Load& load : v.loads) {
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
      const double fraction = data / b.rate / t;
      const double ceiling = data / b.rate / ((sent + received) / b.rate + 2 * b.lat * turns);
      const double judged = load.against_ceiling ? fraction / ceiling : fraction;
      std::printf("%-22s %-4s %8.3f %9.3f %9.3f %s%5.2f %7llu %8.0f %8.0f %8.0f%s\n", load.what, way, t, data / b.rate,
                  fraction, load.against_ceiling ? "c" : " ", load.target,
                  static_cast<unsigned long long>(now.requests - before.requests), turns, sent / 1000, received / 1000,
                  done ? "" : "  FAILED");
      if (load.against_ceiling)
        std::printf("%-22s %-4s ceiling of the request sequence: fraction %5.3f; reached %5.3f of it (target %.2f)\n",
                    "", way, ceiling, judged, load.target);
      ok = ok && done;
    };

    if (!vs.enter(load.folder)) return false;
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
    vs.select_all_files();
    vs.copy_to_pc();
    t = seconds_since(t0);
    report("get", t, before, vs.s().copy_to_pc().report().copied == load.count);
    if (!vs.enter("..")) return false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  Bench b;
  b.pace = argc > 2 ? argv[2] : "1000000";
  b.latency = argc > 3 ? argv[3] : "2";
  b.rate = std::atof(b.pace.c_str());
  b.lat = std::atof(b.latency.c_str()) / 1000;
  std::string dir = (base / "vem-paced-link-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  b.dir = dir + "/";

  const std::vector<VolumeLoads> volumes{
      {"clusters of 2 KiB",
       100000,
       4,
       {{"100 files of 4 KiB", "SMALL", 100, 4096, 0.5, false},
        {"200 files of 64 KiB", "MEDIUM", 200, 64 * 1024, 0.8, false},
        {"one file of 10 MiB", "BIG", 1, 10u << 20, 0.95, true}},
       false},
      {"512 MiB, clusters of 32 KiB",
       1048576,
       64,
       {{"200 files of 4 KiB", "SMALL", 200, 4096, 0.30, false},
        {"one file of 10 MiB", "BIG", 1, 10u << 20, 0.84, false}},
       true}};
  bool ok = true;
  for (const VolumeLoads& v : volumes) ok = run_volume(b, v) && ok;
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
