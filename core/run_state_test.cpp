#include "core/run_state.h"

#include <gtest/gtest.h>

namespace {

// Files occupy whole clusters; archive members share out the archive's own
// clusters and never more.
TEST(RunStatistics, FoundBytesAndTheSpaceTheyOccupy) {
  RunStatistics stats;
  stats.countFoundBytes(10, false);  // no cluster size known: the size itself
  EXPECT_EQ(stats.occupiedBytes, 10u);

  stats = RunStatistics();
  stats.clusterSize = 512;
  stats.countFoundBytes(1, false);
  stats.countFoundBytes(512, false);
  stats.countFoundBytes(0, false);
  EXPECT_EQ(stats.totalBytes, 513u);
  EXPECT_EQ(stats.occupiedBytes, 1024u);

  stats.openArchive(1000);  // two clusters, the last one partly used
  EXPECT_EQ(stats.archiveBudget, 1512u);
  stats.countFoundBytes(1000, true);
  stats.countFoundBytes(600, true);
  stats.countFoundBytes(5, true);
  EXPECT_EQ(stats.totalBytes, 513u + 1605u);
  EXPECT_EQ(stats.occupiedBytes, 1024u + 1512u);
  EXPECT_EQ(stats.archiveBudget, 0u);
}

// A directory or archive counts as having matches once, however many were
// found in it, and only when something was.
TEST(RunStatistics, DirectoriesAndArchivesWithMatches) {
  RunStatistics stats;
  stats.closeDirectoryCount();
  EXPECT_EQ(stats.directoriesWithMatches, 0u);
  stats.itemsFound = 3;
  stats.itemsFoundInArchives = 2;
  stats.closeDirectoryCount();
  stats.closeArchiveCount();
  stats.closeDirectoryCount();
  stats.closeArchiveCount();
  EXPECT_EQ(stats.directoriesWithMatches, 1u);
  EXPECT_EQ(stats.archivesWithMatches, 1u);
  ++stats.itemsFound;
  stats.closeDirectoryCount();
  stats.closeArchiveCount();
  EXPECT_EQ(stats.directoriesWithMatches, 2u);
  EXPECT_EQ(stats.archivesWithMatches, 1u);
}

}  // namespace
