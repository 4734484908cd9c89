// Puts and gets in process (the emulator on an image file, by the buttons) against mcopy on an
// identical image in the same run: 1000 files of 10 KiB with long names into a subdirectory and
// back, one file of 100 MB, and vemctl's get of the 1000 files by one wildcard against mcopy of
// the same wildcard, then of the same files named one by one, and get -r of the directory against
// mcopy -s and a sync. Prints each time beside mcopy's (or the wildcard's) and their ratio. Last,
// ">" of a tree of 20 folders of 1000 files of 1 KiB that mcopy wrote in a row, on clusters of
// 2 KiB: the sector requests it makes per file. Between them, costs that must grow with the count
// alone: put of 1000 names against 250, rm of 500 named files against mdel, ls of 1300 long names
// against mdir.
//   inprocess_bench [DIR] [COUNT] [tree|growth]   (default: the temp folder, 1000; or one part alone)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "backends/emu_driver.h"
#include "exchange/tree_copy.h"
#include "bench_support.h"
#include "model/form_model.h"
#include "support/mtools.h"
#include "support/request_log.h"
#include "support/tools.h"
#include "support/volume_session.h"

namespace {

namespace fs = std::filesystem;
using namespace vem::bench;
using vem::test::q;

constexpr int kTreeFolders = 20, kTreeFiles = 1000;

// Runs a command line; a failure is told with the start of what it said.
bool ran(const std::string& command) {
  const vem::test::Outcome o = vem::test::run(command);
  if (o.code != 0) std::fprintf(stderr, "failed (%d): %.300s\n", o.code, o.output.c_str());
  return o.code == 0;
}

// Best of three runs of a command line; false in `ok` when one failed.
double best_of_3(const std::string& command, bool& ok) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto t0 = Clock::now();
    ok = ran(command) && ok;
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

// Costs that must grow with the count alone, each best of three in this run: put of 1000 names
// against put of 250, rm of 500 against mdel, ls of 1300 long names against mdir.
bool growth(const std::string& dir) {
  vem::test::ToolVolume ours(dir + "growth.img", 400000, 8), tools(dir + "growth_m.img", 400000, 8);
  const std::string vemctl = vem::test::bin("vemctl") + " --device " + q("emu:" + ours.image());
  const std::string pc = dir + "growth_pc/";
  fs::create_directories(pc);
  std::vector<std::string> names;
  for (int i = 0; i < 1300; ++i) {
    names.push_back(pc + "Nagranie numer " + std::to_string(10000 + i) + ".wav");  // three entries each
    vem::test::make_pc_file(names.back(), 512, static_cast<unsigned>(i + 1));
  }
  auto quoted = [&](int from, int count, const std::string& prefix) {
    std::string out;
    for (int i = from; i < from + count; ++i) out += q(prefix + fs::path(names[i]).filename().string()) + " ";
    return out;
  };
  bool ok = true;
  // Each put goes into folders of its own, made fresh for each round.
  auto put_time = [&](int count) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      const std::string folder = "P" + std::to_string(count) + "_" + std::to_string(round);
      ok = ours.mkdir(folder) && ok;
      const auto t0 = Clock::now();
      ok = ran(vemctl + " put " + quoted(0, count, pc) + folder) && ok;
      best = std::min(best, seconds_since(t0));
    }
    return best;
  };
  const double put250 = put_time(250), put1000 = put_time(1000);
  std::printf("%-44s %8.3f s   put of 250 %8.3f s   ratio %5.2f (target <= 4.40)%s\n", "vemctl put of 1000 names",
              put1000, put250, put1000 / put250, ok ? "" : "  FAILED");

  // rm of 500 named files against mdel of the same, each on a folder filled afresh.
  double rm_o = 1e9, rm_m = 1e9;
  for (int round = 0; round < 3; ++round) {
    const std::string folder = "R" + std::to_string(round);
    std::vector<std::string> some(names.begin(), names.begin() + 500);
    ok = ours.mkdir(folder) && ours.put_files(some, folder) && tools.mkdir(folder) && tools.put_files(some, folder) && ok;
    auto t0 = Clock::now();
    ok = ran(vemctl + " rm " + quoted(0, 500, folder + "/")) && ok;
    rm_o = std::min(rm_o, seconds_since(t0));
    std::string on_tools;
    for (int i = 0; i < 500; ++i) on_tools += tools.on(folder + "/" + fs::path(names[i]).filename().string()) + " ";
    t0 = Clock::now();
    ok = tools.sh("mdel " + on_tools).code == 0 && ok;
    rm_m = std::min(rm_m, seconds_since(t0));
  }
  std::printf("%-44s %8.3f s   mdel %8.3f s   ratio %5.2f (target <= 1.50)%s\n", "vemctl rm of 500 named files",
              rm_o, rm_m, rm_o / rm_m, ok ? "" : "  FAILED");

  ok = ours.mkdir("L") && ours.put_files(names, "L") && tools.mkdir("L") && tools.put_files(names, "L") && ok;
  const double ls_o = best_of_3(vemctl + " ls L >/dev/null", ok);
  double mdir_best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto t0 = Clock::now();
    ok = tools.mdir("L").code == 0 && ok;
    mdir_best = std::min(mdir_best, seconds_since(t0));
  }
  std::printf("%-44s %8.3f s   mdir %8.3f s   ratio %5.2f (target <= 1.20)%s\n", "vemctl ls of 1300 long names", ls_o,
              mdir_best, ls_o / mdir_best, ok ? "" : "  FAILED");
  return ok;
}

// ">" of the tree TREE, every folder of it written in a row by mcopy: the requests per file.
bool tree_requests(const std::string& dir) {
  vem::test::ToolVolume volume(dir + "tree.img", 200000, 4);
  if (!volume.mkdir("TREE")) return false;
  const std::string pc = dir + "tree_pc/";
  fs::create_directories(pc);
  std::vector<std::string> paths;
  for (int i = 0; i < kTreeFiles; ++i) {
    paths.push_back(pc + "F" + std::to_string(1000 + i) + ".BIN");
    vem::test::make_pc_file(paths.back(), 1024, static_cast<unsigned>(i + 1));
  }
  for (int f = 0; f < kTreeFolders; ++f) {
    const std::string folder = "TREE/D" + std::to_string(10 + f);
    if (!volume.mkdir(folder) || !volume.put_files(paths, folder)) return false;
  }
  vem::EmuConfig cfg;
  cfg.recorder.card.image = volume.image();
  auto logging = std::make_unique<vem::test::LoggingDriver>(std::make_unique<vem::EmuDriver>(cfg));
  vem::test::LoggingDriver& log = *logging;
  vem::test::VolumeSession vs(std::move(logging));
  if (!vs.mount()) return false;
  const std::string out = dir + "tree_out/";
  fs::create_directories(out);
  const int item = vs.rec_item("TREE");
  if (item < 0) return false;
  const std::string text = vs.form().item("ListBox1", item);
  log.requests.clear();
  vs.ui.yes_no.push_back(true);  // "... KOPIOWAC ?"
  const auto t0 = Clock::now();
  vs.s().run("get -r", [&] { vs.s().tree_copy().get_entries({text}, out); });
  const double t = seconds_since(t0);
  std::size_t reads = 0;
  for (const vem::test::SectorRequest& r : log.requests) reads += r.op == 'r';
  const int files = kTreeFolders * kTreeFiles;
  std::size_t got = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) got += e.is_regular_file();
  std::printf("%-44s %8.3f s   %zu read requests: %5.3f per file (target <= 0.10)%s\n",
              "> of a tree of 20 x 1000 files of 1 KiB", t, reads, static_cast<double>(reads) / files,
              static_cast<int>(got) == files ? "" : "  FAILED");
  return static_cast<int>(got) == files;
}

constexpr std::size_t kSmall = 10 * 1024;
constexpr std::size_t kBig = 100 * 1000 * 1000;

template <class Fn>
double timed(Fn fn, bool& ok) {
  const auto t0 = Clock::now();
  ok = fn() && ok;
  return seconds_since(t0);
}

void print(const char* what, double ours, double mcopy, bool ok) {
  std::printf("%-44s %8.3f s   mcopy %8.3f s   ratio %5.2f%s\n", what, ours, mcopy, ours / mcopy, ok ? "" : "  FAILED");
}

// A get ends by waiting for the PC's disk (one sync of the folder's file system); mcopy leaves
// its files in the page cache. Beside the plain figure, mcopy followed by the same wait.
void print_synced(double ours, double mcopy_synced) {
  std::printf("%-44s %8.3f s   mcopy %8.3f s   ratio %5.2f\n", "  the same against mcopy + sync -f", ours, mcopy_synced,
              ours / mcopy_synced);
}

// Selects every file item of the recorder list and clicks the last, then ">".
bool get_all(vem::test::VolumeSession& vs, std::size_t expected) {
  vs.select_all_files();
  vs.copy_to_pc();
  return vs.s().copy_to_pc().report().copied == static_cast<int>(expected);
}

bool put(vem::test::VolumeSession& vs, const std::vector<std::string>& paths) {
  vs.open_pc_files(paths);
  vs.select_pc();
  vs.copy_to_rec();
  return vs.s().copy_to_rec().report().copied == static_cast<int>(paths.size());
}

// Open Files on a marker file makes `folder` the PC folder ">" writes into.
void choose_pc_folder(vem::test::VolumeSession& vs, const std::string& folder) {
  const std::string marker = folder + "marker";
  if (std::FILE* f = std::fopen(marker.c_str(), "w")) std::fclose(f);
  vs.open_pc_files({marker});
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
  std::string dir = (base / "vem-inprocess-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  dir += "/";
  if (argc > 3 && std::string(argv[3]) == "tree") {  // the tree alone
    const bool tree_ok = tree_requests(dir);
    fs::remove_all(dir);
    return tree_ok ? 0 : 1;
  }
  if (argc > 3 && std::string(argv[3]) == "growth") {  // the growth pairs alone
    const bool growth_ok = growth(dir);
    fs::remove_all(dir);
    return growth_ok ? 0 : 1;
  }
  for (const char* d : {"pc_in", "pc_in_big", "ours_out", "mcopy_out", "ours_wild", "mcopy_wild", "big_out"})
    fs::create_directories(dir + d);

  // Two identical volumes of 195 MiB with clusters of 4 KiB, each with an empty subdirectory.
  vem::test::ToolVolume ours(dir + "ours.img", 400000, 8), mtools(dir + "mcopy.img", 400000, 8);
  for (const vem::test::ToolVolume* v : {&ours, &mtools})
    if (!v->mkdir("SMALL") || !v->mkdir("BIG")) return 1;
  std::vector<std::string> small;
  for (int i = 0; i < count; ++i) {
    // Long names whose aliases differ ("N10000NA.WAV"): numeric tails are not what is measured.
    small.push_back(dir + "pc_in/N" + std::to_string(10000 + i) + " nagranie.wav");
    vem::test::make_pc_file(small.back(), kSmall, static_cast<unsigned>(i + 1));
  }
  const std::string big = dir + "pc_in_big/Duzy plik.bin";
  vem::test::make_pc_file(big, kBig, 7);

  auto vs_owned = std::make_unique<vem::test::VolumeSession>(ours.image());
  vem::test::VolumeSession& vs = *vs_owned;
  if (!vs.mount()) return 1;
  std::printf("in process on an image against mcopy on an identical one, clusters of 4 KiB\n");
  auto mcopy_synced = [&](const std::string& pattern, const std::string& folder) {
    fs::create_directories(dir + folder);
    return mtools.sh("mcopy -n " + mtools.on(pattern) + " " + q(dir + folder) + " && sync -f " + q(dir + folder))
               .code == 0;
  };
  bool ok = true, ok_m = true;
  char label[96];

  const double put_m = timed([&] { return mtools.put_files(small, "SMALL"); }, ok_m);
  const double put_o = timed([&] { return vs.enter("SMALL") && put(vs, small); }, ok);
  std::snprintf(label, sizeof label, "put %d files of 10 KiB", count);
  print(label, put_o, put_m, ok && ok_m);

  const double get_m =
      timed([&] { return mtools.sh("mcopy -n " + mtools.on("SMALL/*") + " " + q(dir + "mcopy_out")).code == 0; }, ok_m);
  choose_pc_folder(vs, dir + "ours_out/");
  const double get_o = timed([&] { return get_all(vs, small.size()); }, ok);
  std::snprintf(label, sizeof label, "get %d files of 10 KiB", count);
  print(label, get_o, get_m, ok && ok_m);
  print_synced(get_o, timed([&] { return mcopy_synced("SMALL/*", "mcopy_synced"); }, ok_m));

  const double big_put_m = timed([&] { return mtools.put_file(big, "BIG/Duzy plik.bin"); }, ok_m);
  const double big_put_o = timed([&] { return vs.enter("..") && vs.enter("BIG") && put(vs, {big}); }, ok);
  print("put one file of 100 MB", big_put_o, big_put_m, ok && ok_m);

  const double big_get_m =
      timed([&] { return mtools.sh("mcopy -n " + mtools.on("BIG/*") + " " + q(dir + "mcopy_out")).code == 0; }, ok_m);
  choose_pc_folder(vs, dir + "big_out/");
  const double big_get_o = timed([&] { return get_all(vs, 1); }, ok);
  print("get one file of 100 MB", big_get_o, big_get_m, ok && ok_m);
  print_synced(big_get_o, timed([&] { return mcopy_synced("BIG/*", "mcopy_synced_big"); }, ok_m));

  // vemctl opens the image itself: the session in this process lets it go first.
  vs_owned.reset();
  const double wild_m = timed(
      [&] { return mtools.sh("mcopy -n " + mtools.on("SMALL/*") + " " + q(dir + "mcopy_wild")).code == 0; }, ok_m);
  const std::string vemctl = vem::test::bin("vemctl") + " --device " + q("emu:" + ours.image());
  const double wild_o =
      timed([&] { return vem::test::run(vemctl + " get " + q("SMALL/*") + " " + q(dir + "ours_wild")).code == 0; }, ok);
  std::snprintf(label, sizeof label, "vemctl get SMALL/* (%d files)", count);
  print(label, wild_o, wild_m, ok && ok_m);

  // The same files named one by one cost no more than the wildcard (target: at most 1.5 times).
  std::string named;
  for (const std::string& f : small) named += q("SMALL/" + fs::path(f).filename().string()) + " ";
  fs::create_directories(dir + "ours_named");
  const double named_o =
      timed([&] { return vem::test::run(vemctl + " get " + named + q(dir + "ours_named")).code == 0; }, ok);
  std::snprintf(label, sizeof label, "vemctl get of %d named paths", count);
  std::printf("%-44s %8.3f s   by wildcard %8.3f s   ratio %5.2f (target <= 1.50)%s\n", label, named_o, wild_o,
              named_o / wild_o, ok ? "" : "  FAILED");

  // A tree: one wait for the PC's disk for the command (target: at most 1.5 times mcopy -s + sync).
  double tree_o = 1e9, tree_m = 1e9;
  for (int round = 0; round < 3; ++round) {
    const std::string ours_tree = dir + "ours_tree" + std::to_string(round),
                      m_tree = dir + "m_tree" + std::to_string(round);
    fs::create_directories(ours_tree);
    fs::create_directories(m_tree);
    tree_o =
        std::min(tree_o, timed([&] { return vem::test::run(vemctl + " get -r SMALL " + q(ours_tree)).code == 0; }, ok));
    tree_m = std::min(
        tree_m, timed(
                    [&] {
                      return mtools
                                 .sh("mcopy -s -n " + mtools.on("SMALL") + " " + q(m_tree) + " && sync -f " + q(m_tree))
                                 .code == 0;
                    },
                    ok_m));
  }
  std::snprintf(label, sizeof label, "vemctl get -r SMALL (%d files), best of 3", count);
  std::printf("%-44s %8.3f s   mcopy -s + sync -f %8.3f s   ratio %5.2f (target <= 1.50)%s\n", label, tree_o, tree_m,
              tree_o / tree_m, ok && ok_m ? "" : "  FAILED");

  ok = growth(dir) && ok;
  ok = tree_requests(dir) && ok;

  fs::remove_all(dir);
  return ok && ok_m ? 0 : 1;
}
