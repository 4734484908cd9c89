// Wraps a 100 MB PCM file into a WAV file through the handlers (Open *.pcm, Write *.wav) and,
// in the same run, copies the same file with a plain block read/write loop; prints both times
// and their ratio. Usage: wav_bench [DIR] (default: $TMPDIR or /tmp).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/make_driver.h"
#include "support/scripted_ui.h"
#include "app/session.h"
#include "model/state.h"
#include "link/driver.h"

namespace {

// Each round times the two button handlers and then the block copy over the same PCM file,
// deleting the round's target before the clock starts so that neither figure includes removing the
// old file. The file dialogs are answered from queues in the scripted Ui, so each answer is pushed
// before the dispatch that asks for it. The medians over all rounds give the rates and the ratio;
// a result that fails its check ends the run with status 1.
constexpr std::size_t kPcmBytes = 100'000'000;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

bool make_pcm(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::vector<unsigned char> block(1 << 20);
  // The shifted term moves the pattern on by one every 256 bytes: byte 0 is 0, while byte 256 is
  // 3328 + 1, which is 1 in its low eight bits.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 13 + (i >> 8));
  bool ok = true;
  for (std::size_t left = kPcmBytes; left > 0 && ok;) {
    // The size is no multiple of the 1 MiB block: 95 full blocks leave 385,280 bytes for the last
    // write.
    const std::size_t n = std::min(left, block.size());
    ok = std::fwrite(block.data(), 1, n, f) == n;
    left -= n;
  }
  // fclose comes first so that the file is closed even after a failed write; it also flushes, so
  // its own failure counts.
  return std::fclose(f) == 0 && ok;
}

// What cp does: read a block, write it, until the end.
bool block_copy(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = in >= 0 && out >= 0;
  std::vector<char> block(1 << 17);
  while (ok) {
    const ssize_t n = ::read(in, block.data(), block.size());
    // Zero is the end of the file and keeps the result true; a negative count is a read error.
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = ::write(out, block.data(), static_cast<std::size_t>(n)) == n;
  }
  if (in >= 0) ::close(in);
  if (out >= 0 && ::close(out) != 0) ok = false;
  return ok;
}

// Takes a copy, so sorting leaves the caller's order alone. Five rounds give index 2, the third
// smallest; an empty vector is not allowed.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path dir = argc > 1 ? argv[1] : tmp && *tmp ? tmp : "/tmp";
  const std::string pcm = dir / "wav_bench.pcm", wav = dir / "wav_bench.wav", copy = dir / "wav_bench.copy";
  if (!make_pcm(pcm)) {
    std::fprintf(stderr, "wav_bench: cannot write %s\n", pcm.c_str());
    return 1;
  }

  vem::ScriptedUi ui;
  vem::Session session(ui, vem::make_driver("none"));  // no recorder: none is needed
  std::vector<double> handler_ms, copy_ms;
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::remove(wav);
    auto t0 = Clock::now();
    ui.open_answers.push_back({pcm});
    session.dispatch("Button5Click");
    ui.save_answers.push_back(wav);
    session.dispatch("Button2Click");
    // Closed inside the timed span, as block_copy closes its output too, and before the size is
    // checked below.
    session.state().pc.Out_file.close();
    handler_ms.push_back(ms_since(t0));
    // The 44 bytes are the WAV header before the samples, so a whole file has 100,000,044 bytes.
    if (session.form().text("Label1") != "Write OK" || std::filesystem::file_size(wav) != kPcmBytes + 44) {
      std::fprintf(stderr, "wav_bench: the WAV file was not written whole\n");
      return 1;
    }

    std::filesystem::remove(copy);
    t0 = Clock::now();
    if (!block_copy(pcm, copy)) {
      std::fprintf(stderr, "wav_bench: the block copy failed\n");
      return 1;
    }
    copy_ms.push_back(ms_since(t0));
  }

  const double h = median(handler_ms), c = median(copy_ms);
  const double mb = kPcmBytes / 1e6;
  std::printf("PCM file: %zu bytes in %s (median of %d rounds)\n", kPcmBytes, dir.c_str(), kRounds);
  std::printf("Open *.pcm + Write *.wav: %8.1f ms  %7.0f MB/s\n", h, mb / (h / 1000));
  std::printf("block copy (128 KiB):     %8.1f ms  %7.0f MB/s\n", c, mb / (c / 1000));
  std::printf("ratio handlers / block copy: %.2f\n", h / c);
  std::filesystem::remove(pcm);
  std::filesystem::remove(wav);
  std::filesystem::remove(copy);
  return 0;
}
