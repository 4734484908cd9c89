// demo DIR: the emulator's image files for trying the program without a recorder, made by the
// program's own operations: a card with a new partition and directories with long names, a disk
// with two partitions, and short WAV recordings made from generated tones. What is there
// already is kept.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <numbers>

#include "app/cp1250.h"
#include "app/session.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "link/backends/emu_driver.h"

namespace vem::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kCardSectors = 1000000;  // a 488 MiB card
constexpr std::uint32_t kDiskSectors = 4000000;  // a 1.9 GiB disk
constexpr const char* kHdd1Mib = "1000";         // HDD1 takes about half, HDD2 the rest
constexpr std::uint32_t kRate = 22050;
constexpr double kSeconds = 2.0;

struct Tone {
  const char* name;
  double hz;
};
// Directories of the card's root, with long names (UTF-8 here, Windows-1250 on the volume).
constexpr const char* kDirectories[] = {"Nagrania z próby", "Koncert w auli - 7 czerwca"};
constexpr Tone kTones[] = {
    {"Nagranie 1 - A 440 Hz", 440.0}, {"Nagranie 2 - E 659 Hz", 659.26}, {"Nagranie 3 - kamerton i oktawa", 880.0}};

// Runs another command of the table in the given context.
int run_command(Cli& c, std::string_view name, std::vector<std::string> args) {
  CommandTable t;
  add_disk_commands(t);
  add_wav_commands(t);
  for (const Command& cmd : t)
    if (cmd.name == name) return cmd.run(c, args);
  return 2;
}

// A few seconds of a sine tone, 16-bit mono, fading in and out so that it starts and ends quietly.
bool write_tone(const fs::path& path, double hz) {
  std::ofstream out(path, std::ios::binary);
  const auto n = static_cast<std::uint32_t>(kRate * kSeconds);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double fade = std::min({1.0, t / 0.05, (kSeconds - t) / 0.05});
    const auto v = static_cast<std::int16_t>(std::lround(12000.0 * fade * std::sin(2 * std::numbers::pi * hz * t)));
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    out.write(b, 2);
  }
  return static_cast<bool>(out);
}

// The recordings as WAV files, wrapped from raw PCM by Open *.pcm and Write *.wav.
bool make_recordings(Cli& c, const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (const Tone& tone : kTones) {
    const fs::path wav = dir / (std::string(tone.name) + ".wav");
    if (fs::exists(wav)) continue;
    const fs::path pcm = dir / (std::string(tone.name) + ".pcm");
    const bool ok = write_tone(pcm, tone.hz) && run_command(c, "wav",
                                                            {"make", pcm.string(), wav.string(), "--channels", "1",
                                                             "--rate", std::to_string(kRate), "--bits", "16"}) == 0;
    fs::remove(pcm, ec);
    if (!ok) return false;
  }
  return true;
}

// MD in the mounted volume's root: the name typed into Edit12, then the button.
bool make_directories(Cli& c) {
  for (const char* name : kDirectories) {
    const std::size_t messages = c.ui.messages.size();
    c.set_edit("Edit12", name);
    c.press("Button11Click");
    const auto items = c.session.form().items("ListBox1");
    const std::string item = from_utf8(name) + " / <D>";
    if (c.ui.messages.size() != messages || std::find(items.begin(), items.end(), item) == items.end()) return false;
  }
  return true;
}

// The partitions of the images this run makes, each by identification and the partition button,
// and the card's directories.
bool make_partitions(Cli& c, bool card, bool disk) {
  c.opt.yes = true;
  const auto mkpart = [&c](const char* drive, std::vector<std::string> args) {
    c.opt.drive = drive;
    return run_command(c, "mkpart", std::move(args)) == 0;
  };
  if (card && !(mkpart("pcc", {}) && make_directories(c))) return false;
  if (disk && !(mkpart("hdd1", {"--size-mb", kHdd1Mib}) && mkpart("hdd2", {}))) return false;
  return true;
}

bool make_images(const Cli& c, const fs::path& card, const fs::path& disk) {
  const bool new_card = !fs::exists(card), new_disk = !fs::exists(disk);
  if (!new_card && !new_disk) return true;
  EmuConfig cfg;
  cfg.recorder.card.image = card.string();
  cfg.recorder.card.create_sectors = kCardSectors;
  cfg.recorder.disk.image = disk.string();
  cfg.recorder.disk.create_sectors = kDiskSectors;
  ConsoleUi ui;
  bool ok = false;
  {
    Session session(ui, std::make_unique<EmuDriver>(cfg));
    ui.attach(session, c.opt.verbose);
    Cli emu(c.opt, ui, session);
    ok = session.state().link.Link_ok == 1 && make_partitions(emu, new_card, new_disk);
    ui.detach();
  }
  // A half-made image would be kept by the next run: it goes, and the next run tries again.
  std::error_code ec;
  if (!ok && new_card) fs::remove(card, ec);
  if (!ok && new_disk) fs::remove(disk, ec);
  return ok;
}

int demo(Cli& c, std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: vemctl demo DIR\n";
    return 2;
  }
  const fs::path dir = args[0];
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path card = dir / "card.img", disk = dir / "disk.img";
  if (!make_images(c, card, disk)) return c.fail("cannot make the demo images in " + dir.string());
  if (!make_recordings(c, dir / "recordings")) return c.fail("cannot make the demo recordings in " + dir.string());
  std::cout << "demo images: " << card.string() << ", " << disk.string() << "\n"
            << "recordings: " << (dir / "recordings").string() << "\n";
  return 0;
}

}  // namespace

void add_demo_commands(CommandTable& t) {
  t.push_back({"demo", "demo DIR",
               "make the emulator's demo images in DIR, each kept when present: a card with a new volume and "
               "directories, a disk with two volumes, and short WAV recordings",
               false, demo});
}

}  // namespace vem::cli
