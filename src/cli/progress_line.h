#pragma once
// The one progress line of a long command on a terminal: the file under way, bytes done of its
// size (or of the whole command's, when the command knows it), the rate and the time left,
// redrawn in place at most a few times a second and erased before anything else is written.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vem::cli {

// 1234 -> "1.2 kB", in decimal units as file managers show sizes.
std::string amount(std::uint64_t bytes);
// Seconds as "0:07", "12:34", "1:02:03".
std::string clock_time(double seconds);

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  struct Whole {  // what the command as a whole has done of what it will do
    std::uint64_t done, total;
  };

  // `escapes`: the terminal erases a line by its escape (else blanks do).
  explicit ProgressLine(bool on, bool escapes = true) : on_(on), escapes_(escapes) {}

  // A file's bytes done of its size; `whole`, when given, the command's.
  void file(std::string_view shown_name, std::uint64_t done, std::uint64_t size, std::optional<Whole> whole);
  // A line of the command's own (a count of sectors) where no file is under way.
  void text(const std::string& line);
  // Erases the line; the next report draws it again.
  void clear();
  bool files_seen() const { return files_seen_; }

 private:
  void draw(const std::string& line);
  std::string erasure() const;

  bool on_;
  bool escapes_;
  bool shown_ = false;
  std::size_t shown_columns_ = 0;
  bool files_seen_ = false;
  std::string name_;             // the file under way
  std::uint64_t before_ = 0;     // bytes of the files finished before it
  std::uint64_t last_done_ = 0;  // of the file under way
  std::optional<Clock::time_point> started_;
  Clock::time_point drawn_{};
};

}  // namespace vem::cli
