// demo DIR: the emulator's image files for trying the program without a recorder, made by the
// program's own operations: WAV recordings wrapped from generated tones, a card with a new
// partition holding some of them and directories with long names, a disk with two partitions.
// What is there already is kept.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <numbers>

#include "app/session.h"
#include "cli/cli.h"
#include "cli/console_ui.h"
#include "cli/messages.h"
#include "backends/emu_driver.h"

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
// Directories of the card's root, with long names.
constexpr const char* kDirectories[] = {"Nagrania z próby", "Koncert w auli - 7 czerwca"};
constexpr Tone kTones[] = {
    {"Nagranie 1 - A 440 Hz", 440.0}, {"Nagranie 2 - E 659 Hz", 659.26}, {"Nagranie 3 - kamerton i oktawa", 880.0}};

// Runs another command of the table in the given context.
int run_command(Cli& c, std::string_view name, std::vector<std::string> args) {
  CommandTable t;
  add_disk_commands(t);
  add_wav_commands(t);
  add_file_commands(t);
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
    if (fs::exists(wav, ec)) continue;
    const fs::path pcm = dir / (std::string(tone.name) + ".pcm");
    const bool ok = write_tone(pcm, tone.hz) && run_command(c, "wav",
                                                            {"make", pcm.string(), wav.string(), "--channels", "1",
                                                             "--rate", std::to_string(kRate), "--bits", "16"}) == 0;
    fs::remove(pcm, ec);
    if (!ok) return false;
  }
  return true;
}

// The recordings' PC paths.
std::vector<std::string> recordings(const fs::path& dir) {
  std::vector<std::string> out;
  for (const Tone& tone : kTones) out.push_back((dir / (std::string(tone.name) + ".wav")).string());
  return out;
}

// The content of the images this run makes, each step a command of its own: the partition by
// identification and the partition button, the card's directories by MD, the recordings by "<".
bool fill_images(Cli& c, bool card, bool disk, const std::vector<std::string>& wavs) {
  c.opt.yes = true;
  const auto step = [&c](const char* drive, std::string_view command, std::vector<std::string> args) {
    c.opt.drive = drive;
    return run_command(c, command, std::move(args)) == 0;
  };
  const std::vector<std::string> two(wavs.begin(), wavs.begin() + 2);
  std::vector<std::string> into_dir = two;
  into_dir.push_back(kDirectories[0]);
  if (card && !(step("pcc", "mkpart", {}) && step("pcc", "mkdir", {kDirectories[0]}) &&
                step("pcc", "mkdir", {kDirectories[1]}) && step("pcc", "put", wavs) && step("pcc", "put", into_dir)))
    return false;
  if (disk && !(step("hdd1", "mkpart", {"--size-mb", kHdd1Mib}) && step("hdd1", "put", {wavs.back()}) &&
                step("hdd2", "mkpart", {})))
    return false;
  return true;
}

bool make_images(const Cli& c, const fs::path& card, const fs::path& disk, const std::vector<std::string>& wavs) {
  std::error_code ec;
  const bool new_card = !fs::exists(card, ec), new_disk = !fs::exists(disk, ec);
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
    ok = session.state().link.Link_ok == 1 && fill_images(emu, new_card, new_disk, wavs);
    ui.detach();
  }
  // A half-made image would be kept by the next run: it goes, and the next run tries again.
  if (!ok && new_card) fs::remove(card, ec);
  if (!ok && new_disk) fs::remove(disk, ec);
  return ok;
}

int demo(Cli& c, std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << _("usage: vemctl ") << "demo DIR\n";
    return 2;
  }
  const fs::path dir = args[0];
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path card = dir / "card.img", disk = dir / "disk.img";
  const fs::path wav_dir = dir / "recordings";
  if (!make_recordings(c, wav_dir)) return c.fail(subst(_("cannot make the demo recordings in %s"), {dir.string()}));
  if (!make_images(c, card, disk, recordings(wav_dir)))
    return c.fail(subst(_("cannot make the demo images in %s"), {dir.string()}));
  std::cout << _("demo images: ") << card.string() << ", " << disk.string() << "\n"
            << _("recordings: ") << (dir / "recordings").string() << "\n";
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
