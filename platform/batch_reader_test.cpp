#include "platform/batch_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/testkit/fixture.h"

namespace {

constexpr std::size_t kWant = 64;

struct Outcome {
  bool open = false;
  std::int64_t got = 0;
  std::string first;
  std::uint64_t size = 0;
  // What a further readFull finds after the first chunk.
  std::string rest;
};

std::size_t openDescriptors() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

std::string restOf(platform::InputFile& file) {
  std::string rest(4096, '\0');
  const std::int64_t n = file.readFull(rest.data(), rest.size());
  rest.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return rest;
}

// A batch read either way leaves each file as InputFile::openAt followed by
// readFull would: the same files open, the same first bytes (or read
// error), and the file positioned after them.
class BatchReaderWay : public ::testing::TestWithParam<bool> {};

TEST_P(BatchReaderWay, LeavesEachFileAsAnOpenAndAWholeReadWould) {
  testkit::TempTree tree;
  tree.file("empty");
  tree.file("small", "hello");
  tree.file("exact", std::string(kWant, 'e'));
  std::string counting;
  for (int i = 0; i < 300; ++i) counting += std::to_string(i) + ",";
  tree.file("long", counting);
  tree.symlink("link", "small");
  tree.symlink("dangling", "nowhere");
  tree.dir("dir");
  ASSERT_EQ(0, ::mkfifo(tree.path("fifo").c_str(), 0644));
  const int dirFd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The program's own memory opens as a regular file and fails its first
  // read (nothing is mapped at address 0).
  const int procFd = ::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirFd, 0);
  ASSERT_GE(procFd, 0);

  struct Case {
    int directoryFd;
    std::string name;
    bool knownRegular;
  };
  // A name typed regular by the listing that is something else by now (a
  // link, a FIFO, a directory) is looked at as the plain open does.
  const std::vector<Case> cases = {
      {dirFd, "empty", true},    {dirFd, "small", true},   {dirFd, "exact", true},
      {dirFd, "long", true},     {dirFd, "link", true},    {dirFd, "link", false},
      {dirFd, "dangling", true}, {dirFd, "dir", true},     {dirFd, "fifo", true},
      {dirFd, "fifo", false},    {dirFd, "missing", true}, {dirFd, "small", false},
      {procFd, "mem", true},
  };
  ASSERT_LE(cases.size(), platform::BatchReader::kMostFiles);

  std::vector<Outcome> expected(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    platform::InputFile file;
    Outcome& e = expected[i];
    e.open = file.openAt(cases[i].directoryFd, cases[i].name, cases[i].knownRegular);
    if (!e.open) continue;
    e.size = file.size();
    e.first.assign(kWant, '\0');
    e.got = file.readFull(e.first.data(), kWant);
    e.first.resize(e.got < 0 ? 0 : static_cast<std::size_t>(e.got));
    e.rest = restOf(file);
  }

  const std::size_t descriptors = openDescriptors();
  std::optional<platform::BatchReader> ring(std::in_place, GetParam());
  platform::BatchReader& reader = *ring;
  std::vector<platform::BatchFile> files(cases.size());
  std::vector<std::string> buffers(cases.size(), std::string(kWant, '\0'));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    files[i].directoryFd = cases[i].directoryFd;
    files[i].name = &cases[i].name;
    files[i].knownRegular = cases[i].knownRegular;
    files[i].buffer = buffers[i].data();
    files[i].want = kWant;
  }
  reader.read(files);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name + (cases[i].knownRegular ? " typed regular" : ""));
    const Outcome& e = expected[i];
    platform::BatchFile& file = files[i];
    ASSERT_EQ(e.open, file.file.isOpen());
    if (!e.open) continue;
    EXPECT_EQ(e.size, file.file.size());
    EXPECT_EQ(e.got, file.got);
    if (file.got >= 0) {
      EXPECT_EQ(e.first, buffers[i].substr(0, static_cast<std::size_t>(file.got)));
    }
    EXPECT_EQ(e.rest, restOf(file.file));
  }
  // The batch closes every file it opened; a second batch reads as well.
  reader.close(files);
  for (const platform::BatchFile& file : files) EXPECT_FALSE(file.file.isOpen());
  platform::BatchFile again;
  again.directoryFd = dirFd;
  again.name = &cases[1].name;
  again.knownRegular = true;
  again.buffer = buffers[0].data();
  again.want = 3;
  reader.read({&again, 1});
  ASSERT_TRUE(again.file.isOpen());
  EXPECT_EQ(3, again.got);
  EXPECT_EQ("hel", buffers[0].substr(0, 3));
  EXPECT_EQ("lo", restOf(again.file));
  reader.close({&again, 1});
  // Every descriptor is closed by the time the reader ends.
  ring.reset();
  EXPECT_EQ(descriptors, openDescriptors());
  ::close(dirFd);
  ::close(procFd);
}

INSTANTIATE_TEST_SUITE_P(RingAndPlain, BatchReaderWay, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& way) {
                           return way.param ? "Ring" : "Plain";
                         });

}  // namespace
