#include "cli/progress_line.h"

#include <cstdio>
#include <iostream>

#include "cli/console.h"
#include "cli/messages.h"

namespace vem::cli {
namespace {

constexpr auto kRedraw = std::chrono::milliseconds(200);

// Characters as a terminal counts them: the bytes that start a UTF-8 sequence.
std::size_t columns(std::string_view s) {
  std::size_t n = 0;
  for (const char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

// The name's end, when the whole does not fit: the end tells files of one folder apart.
std::string fitted(std::string_view name, std::size_t width) {
  if (columns(name) <= width) return std::string(name);
  if (width <= 3) return std::string(width, '.');
  // Counts back whole characters and stops on a start byte, so no UTF-8 sequence is cut:
  // 'RECORDING.WAV' in 10 columns becomes '...ING.WAV'.
  std::size_t keep = width - 3, at = name.size();
  while (at > 0 && keep > 0) {
    --at;
    if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80) --keep;
  }
  return "..." + std::string(name.substr(at));
}

}  // namespace

std::string amount(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB"};
  double v = static_cast<double>(bytes) / 1000;
  std::size_t u = 0;
  // From 999.95 on, one decimal would round up to 1000.0: 999960 bytes show as 1.0 MB, not 1000.0
  // kB.
  while (v >= 999.95 && u + 1 < std::size(kUnits)) {
    v /= 1000;
    ++u;
  }
  char out[32];
  std::snprintf(out, sizeof out, "%.1f %s", v, kUnits[u]);
  return out;
}

std::string clock_time(double seconds) {
  const auto s = static_cast<long long>(seconds + 0.5);
  char out[32];
  if (s >= 3600) {
    std::snprintf(out, sizeof out, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(out, sizeof out, "%lld:%02lld", s / 60, s % 60);
  }
  return out;
}

void ProgressLine::file(std::string_view shown_name, std::uint64_t done, std::uint64_t size,
                        std::optional<Whole> whole) {
  files_seen_ = true;
  if (!on_) return;
  const Clock::time_point now = Clock::now();
  if (!started_) started_ = now;
  if (shown_name != name_ || done < last_done_) {  // the next file
    before_ += last_done_;
    name_ = shown_name;
  }
  last_done_ = done;
  if (shown_ && done != size && now - drawn_ < kRedraw) return;
  drawn_ = now;

  const std::uint64_t all_done = whole ? whole->done : before_ + done;
  const std::uint64_t of_done = whole ? whole->done : done, of_total = whole ? whole->total : size;
  const double seconds = std::chrono::duration<double>(now - *started_).count();
  std::string tail = "  " + subst(_("%s of %s"), {amount(of_done), amount(of_total)});
  // The rate over the whole command: a file's first chunk alone says little.
  if (seconds >= 0.5 && all_done > 0) {
    const double rate = static_cast<double>(all_done) / seconds;
    tail += "  " + amount(static_cast<std::uint64_t>(rate)) + "/s  " +
            subst(_("%s left"), {clock_time(static_cast<double>(of_total > of_done ? of_total - of_done : 0) / rate)});
  }
  const std::size_t width = console_width() - 1;  // the last column would wrap on some terminals
  const std::size_t room = width > columns(tail) ? width - columns(tail) : 0;
  draw(fitted(shown_name, room) + tail);
}

void ProgressLine::text(const std::string& line) {
  if (on_) draw(fitted(line, console_width() - 1));
}

void ProgressLine::draw(const std::string& line) {
  std::cerr << erasure() << line << std::flush;
  shown_ = true;
  shown_columns_ = columns(line);
}

void ProgressLine::clear() {
  if (shown_) std::cerr << erasure() << std::flush;
  shown_ = false;
}

// Back to the line's start with nothing left on it: the escape that erases, or blanks over what
// was drawn where the console shows escapes as they are.
std::string ProgressLine::erasure() const {
  if (escapes_) return "\r\033[K";
  return shown_ ? "\r" + std::string(shown_columns_, ' ') + "\r" : "\r";
}

}  // namespace vem::cli
