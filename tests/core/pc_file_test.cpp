// New PC files under names from outside: never through a link, never over a name taken
// meanwhile, and a temporary name beside the destination until the file is whole.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "base/pc_file.h"
#include "support/tools.h"

namespace vem::test {
namespace {

namespace fs = std::filesystem;

TEST(PcFile, ANewFileIsNeverCreatedThroughALinkNorOverATakenName) {
  const std::string dir = fresh_dir("pc_file_new");
  const std::string outside = dir + "outside.txt";
  fs::create_symlink(outside, dir + "dangling");
  std::ofstream(dir + "taken") << "kept";
  fs::create_symlink(dir + "taken", dir + "to_taken");
  PcFile f;
  for (const char* name : {"dangling", "taken", "to_taken"}) {
    EXPECT_FALSE(f.create_new(dir + name)) << name;
    EXPECT_EQ(f.error(), EEXIST) << name;
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << "the link's target was created";
  EXPECT_EQ(slurp(dir + "taken"), "kept");
  ASSERT_TRUE(f.create_new(dir + "fresh"));
  EXPECT_EQ(f.write("abc", 3), 3u);
  EXPECT_TRUE(f.flush());
  f.close();
  EXPECT_EQ(slurp(dir + "fresh"), "abc");
  EXPECT_EQ(sync_folder(dir), 0);
  EXPECT_EQ(sync_folder(dir + "no_such_folder"), ENOENT);
}

// Whether the descriptor this program holds on the file at path goes to a program it starts.
bool inherited(const std::string& path) {
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(fd.path(), ec) != fs::path(path)) continue;
    const int flags = ::fcntl(std::stoi(fd.path().filename().string()), F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) == 0;
  }
  ADD_FAILURE() << path << " is not open";
  return false;
}

// A program the command starts never holds a PC file open.
TEST(PcFile, NoOpenFileIsInheritedByAProgramThisOneStarts) {
  const std::string dir = fresh_dir("pc_file_inherit");
  std::ofstream(dir + "in") << "x";
  for (const char* mode : {"rb", "wb", "ab"}) {
    PcFile f;
    ASSERT_TRUE(f.open(dir + "in", mode)) << mode;
    EXPECT_FALSE(inherited(dir + "in")) << mode;
  }
  PcFile made, temp;
  ASSERT_TRUE(made.create_new(dir + "new"));
  EXPECT_FALSE(inherited(dir + "new"));
  ASSERT_TRUE(temp.create_temp_beside(dir + "new"));
  EXPECT_FALSE(inherited(temp.path()));
}

TEST(PcFile, ATemporaryFileLiesBesideItsDestinationUnderANameThatSaysSo) {
  const std::string dir = fresh_dir("pc_file_temp");
  PcFile a, b;
  ASSERT_TRUE(a.create_temp_beside(dir + "Song.wav"));
  ASSERT_TRUE(b.create_temp_beside(dir + "Song.wav"));
  EXPECT_NE(a.path(), b.path());
  for (const PcFile* f : {&a, &b}) {
    EXPECT_EQ(fs::path(f->path()).parent_path(), fs::path(dir + "Song.wav").parent_path());
    EXPECT_TRUE(fs::path(f->path()).filename().string().starts_with("Song.wav.")) << f->path();
    EXPECT_TRUE(f->path().ends_with(".part")) << f->path();
  }
  // A name at the longest a folder takes still leaves room for the temporary ending.
  const std::string longest(255, 'n');
  PcFile c;
  ASSERT_TRUE(c.create_temp_beside(dir + longest)) << errno_text(c.error());
  EXPECT_LE(fs::path(c.path()).filename().string().size(), 255u);
  EXPECT_FALSE(PcFile().create_temp_beside(dir + "no_such_folder/x"));
}

TEST(PcFile, RenamingIntoPlaceReplacesALinkItselfOrRefusesATakenName) {
  const std::string dir = fresh_dir("pc_file_rename");
  const std::string outside = dir + "outside.txt";
  std::ofstream(outside) << "outside";
  auto temp_with = [&](const std::string& text) {
    PcFile f;
    EXPECT_TRUE(f.create_temp_beside(dir + "x"));
    f.write(text.data(), text.size());
    f.flush();
    const std::string path = f.path();
    f.close();
    return path;
  };
  // Replacing: the link gives way, its target stays.
  fs::create_symlink(outside, dir + "link");
  EXPECT_EQ(pc_rename(temp_with("new"), dir + "link", true), 0);
  EXPECT_FALSE(fs::is_symlink(dir + "link"));
  EXPECT_EQ(slurp(dir + "link"), "new");
  EXPECT_EQ(slurp(outside), "outside");
  // Not replacing: a link or a file that took the name meanwhile stays as it was.
  fs::create_symlink(outside, dir + "late_link");
  std::ofstream(dir + "late_file") << "late";
  for (const char* name : {"late_link", "late_file"}) {
    const std::string temp = temp_with("new");
    EXPECT_EQ(pc_rename(temp, dir + name, false), EEXIST) << name;
    EXPECT_TRUE(fs::exists(temp)) << name;
  }
  EXPECT_TRUE(fs::is_symlink(dir + "late_link"));
  EXPECT_EQ(slurp(outside), "outside");
  EXPECT_EQ(slurp(dir + "late_file"), "late");
  EXPECT_EQ(pc_rename(temp_with("free"), dir + "free", false), 0);
  EXPECT_EQ(slurp(dir + "free"), "free");
}

}  // namespace
}  // namespace vem::test
