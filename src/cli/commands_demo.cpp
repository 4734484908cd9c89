// demo DIR: the emulator's image files for trying the program without a recorder.

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "cli/cli.h"

namespace vem::cli {
namespace {

constexpr std::uint64_t kCardSectors = 1000000;  // a 488 MiB card
constexpr std::uint64_t kDiskSectors = 4000000;  // a 1.9 GiB disk

// Creates a sparse image of that many sectors unless the file exists.
bool ensure_image(const std::filesystem::path& path, std::uint64_t sectors) {
  if (std::filesystem::exists(path)) return true;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::ftruncate(fd, static_cast<off_t>(sectors * 512)) == 0;
  ::close(fd);
  return ok;
}

int demo(Cli& c, std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: vemctl demo DIR\n";
    return 2;
  }
  const std::filesystem::path dir = args[0];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ensure_image(dir / "card.img", kCardSectors) || !ensure_image(dir / "disk.img", kDiskSectors))
    return c.fail("cannot create the demo images in " + dir.string());
  std::cout << "demo images: " << (dir / "card.img").string() << ", " << (dir / "disk.img").string() << "\n";
  return 0;
}

}  // namespace

void add_demo_commands(CommandTable& t) {
  t.push_back({"demo", "demo DIR", "create the emulator's demo images in DIR (kept when present)", false, demo});
}

}  // namespace vem::cli
