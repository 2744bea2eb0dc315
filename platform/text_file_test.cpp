#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/testkit/fixture.h"

namespace {

using testkit::readFile;
using testkit::TempTree;

TEST(TextFile, WritesARegularFileWhole) {
  TempTree tree;
  const std::string path = tree.path("cwd");
  ASSERT_TRUE(platform::writeTextFile(path, "/a/long/directory"));
  ASSERT_TRUE(platform::writeTextFile(path, "/b"));
  EXPECT_EQ(readFile(path), "/b");
  EXPECT_FALSE(platform::writeTextFile(tree.path("missing/cwd"), "/b"));
}

// What another user may put in the file's place: nothing is followed,
// nothing waits, nothing but a regular file is written.
TEST(TextFile, RefusesLinksFifosAndDirectories) {
  TempTree tree;
  const std::string target = tree.file("target", "keep");
  tree.symlink("link", target);
  tree.symlink("dangling", tree.path("made"));
  tree.dir("dir");
  ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0644), 0);
  EXPECT_FALSE(platform::writeTextFile(tree.path("link"), "/x"));
  EXPECT_FALSE(platform::writeTextFile(tree.path("dangling"), "/x"));
  EXPECT_FALSE(platform::writeTextFile(tree.path("dir"), "/x"));
  // No reader: the open fails at once instead of waiting for one.
  EXPECT_FALSE(platform::writeTextFile(tree.path("fifo"), "/x"));
  // With a reader it opens, but a FIFO is no regular file.
  const int reader = open(tree.path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(platform::writeTextFile(tree.path("fifo"), "/x"));
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0);
  close(reader);
  EXPECT_EQ(readFile(target), "keep");
  EXPECT_EQ(access(tree.path("made").c_str(), F_OK), -1);
}

}  // namespace
