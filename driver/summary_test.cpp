/*
 * Checks the summary's wording with gtest: formatNumber against a table that includes both int64
 * limits, print() output for a table of set-ups, the time line for a range of elapsed times, and
 * lineCount as fields are added one at a time. The fixture holds the Settings, SearchFlags,
 * RunState and RunStatistics that its Summary reads by reference. A case changes those fields and
 * then prints. A fixed clock installed in SetUp sets the elapsed time.
 */
#include "driver/summary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/run_state.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/console_io.h"

namespace {

// Both the run's start time and the clock's reading, so the elapsed time is 0 unless a case moves
// the clock.
constexpr std::time_t kStart = 1700000000;

class SummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    platform::setClock(&clock_);
  }
  // Uninstalls the fixture's clock, which is destroyed along with the fixture.
  void TearDown() override { platform::setClock(nullptr); }

  // Assigns fresh values into the existing members rather than replacing them, because summary_
  // keeps references to these very objects; startTime is set again because Settings() starts
  // without kStart.
  void reset() {
    settings_ = Settings();
    flags_ = SearchFlags();
    state_ = RunState();
    stats_ = RunStatistics();
    settings_.startTime = kStart;
  }

  // Captures standard output around print(), flushing before the captured text is read.
  std::string printed() const {
    ::testing::internal::CaptureStdout();
    summary_.print();
    platform::flushOut();
    return ::testing::internal::GetCapturedStdout();
  }

  Settings settings_;
  SearchFlags flags_;
  RunState state_;
  RunStatistics stats_;
  // Uses the default Colours::none(), so the output holds no colour codes and the expected strings
  // are plain text.
  Summary summary_{settings_, flags_, state_, stats_};
  platform::FixedClock clock_{kStart};
};

// The minimum case checks the unsigned magnitude path: casting INT64_MIN to uint64 and subtracting
// from 0 gives 2^63, which has no signed counterpart.
TEST(FormatNumber, GroupsOfThree) {
  static const struct {
    std::int64_t n;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {2048, "2,048"},
      {100000, "100,000"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {-999, "-999"},
      {-100000, "-100,000"},
      {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(formatNumber(c.n), c.expected);
  }
}

// Each case resets the fixture, runs its set-up function on the four inputs and compares the whole
// printed summary; the capture-free lambdas convert to the function-pointer member.
TEST_F(SummaryTest, Blocks) {
  static const struct {
    const char* name;
    void (*setUp)(RunStatistics& stats, RunState& state, Settings& s, SearchFlags& f);
    const char* expected;
  } cases[] = {
      {"nothing found", [](RunStatistics&, RunState&, Settings&, SearchFlags&) {},
       "No files found.\n"
       "0 directories searched.\n"
       "Search completed in 0 seconds.\n"},
      {"nothing found in directories mode",
       [](RunStatistics& st, RunState&, Settings& s, SearchFlags&) {
         s.directoriesMode = true;
         st.directoriesSearched = 1;
       },
       "No directories found.\n"
       "1 directory searched.\n"
       "Search completed in 0 seconds.\n"},
      {"one file on one drive",
       [](RunStatistics& st, RunState& rs, Settings&, SearchFlags&) {
         st.itemsFound = 1;
         st.totalBytes = 100;
         // 2048 shows the grouping comma, while the 100-byte total has too few digits for one.
         st.occupiedBytes = 2048;
         st.directoriesSearched = 1;
         st.directoriesWithMatches = 1;
         rs.searchedDrives = "C:";
       },
       "1 file found totaling 100 bytes; occupying 2,048 bytes.\n"
       "1 directory searched.  Matching files found in 1 directory.\n"
       "Drive C: was searched.\n"
       "Search completed in 0 seconds.\n"},
      {"directories mode leaves out the bytes",
       [](RunStatistics& st, RunState&, Settings& s, SearchFlags&) {
         // Byte totals are set on purpose here to show that directories mode leaves them out.
         s.directoriesMode = true;
         st.itemsFound = 3;
         st.totalBytes = 12288;
         st.occupiedBytes = 12288;
         st.directoriesSearched = 40;
         st.directoriesWithMatches = 2;
       },
       "3 directories found.\n"
       "40 directories searched.  Matching directories found in 2 directories.\n"
       "Search completed in 0 seconds.\n"},
      {"large figures",
       [](RunStatistics& st, RunState&, Settings&, SearchFlags&) {
         st.itemsFound = 1234567;
         // Items and bytes are grouped with commas; the directory counts 70000 and 65536 are
         // printed ungrouped.
         st.totalBytes = 5000000000ULL;
         st.occupiedBytes = 5368709120ULL;
         st.directoriesSearched = 70000;
         st.directoriesWithMatches = 65536;
       },
       "1,234,567 files found totaling 5,000,000,000 bytes; occupying 5,368,709,120 bytes.\n"
       "70000 directories searched.  Matching files found in 65536 directories.\n"
       "Search completed in 0 seconds.\n"},
      {"start directory and directory mask",
       [](RunStatistics&, RunState& rs, Settings&, SearchFlags&) {
         rs.startDirectory = "\\DOC";
         rs.directoryMask = "\\WIN*\\";
       },
       "No files found.\n"
       "Start Dir: \\DOC\n"
       "Dir Mask:  \\WIN*\\\n"
       "0 directories searched.\n"
       "Search completed in 0 seconds.\n"},
      {"archives with matches and failed extractions",
       [](RunStatistics& st, RunState&, Settings&, SearchFlags& f) {
         f.searchArchives = true;
         st.itemsFound = 1;
         st.itemsFoundInArchives = 1;
         st.totalBytes = 10;
         st.occupiedBytes = 10;
         st.directoriesSearched = 2;
         st.archivesSearched = 1;
         st.archivesWithMatches = 1;
         // Two failures make the plural "files" on the extraction line, which follows the archive
         // line.
         st.filesNotExtracted = 2;
       },
       "1 file found totaling 10 bytes; occupying 10 bytes.\n"
       "2 directories searched.\n"
       "1 archive file searched.  1 file found in 1 archive file.\n"
       "2 files could not be extracted from archives.  \n"
       "Search completed in 0 seconds.\n"},
      {"archives without matches",
       [](RunStatistics& st, RunState&, Settings&, SearchFlags& f) {
         f.searchArchives = true;
         st.archivesSearched = 3;
         // No archive matched, yet the searched line keeps its two trailing spaces.
         st.filesNotExtracted = 1;
       },
       "No files found.\n"
       "0 directories searched.\n"
       "3 archive files searched.  \n"
       "1 file could not be extracted from archives.  \n"
       "Search completed in 0 seconds.\n"},
      {"archives with several matches",
       [](RunStatistics& st, RunState&, Settings&, SearchFlags& f) {
         f.searchArchives = true;
         st.itemsFound = 1500;
         st.itemsFoundInArchives = 1200;
         st.archivesSearched = 7;
         st.archivesWithMatches = 2;
       },
       "1,500 files found totaling 0 bytes; occupying 0 bytes.\n"
       "0 directories searched.\n"
       "7 archive files searched.  1,200 files found in 2 archive files.\n"
       "Search completed in 0 seconds.\n"},
      {"one file scanned",
       [](RunStatistics& st, RunState&, Settings& s, SearchFlags&) {
         s.textFilterGiven = true;
         // Exactly one scanned file gives the singular " file. " form.
         st.filesScanned = 1;
       },
       "No files found.\n"
       "0 directories searched.\n"
       "Scanned contents of 1 file. \n"
       "Search completed in 0 seconds.\n"},
      {"several scanned, one not",
       [](RunStatistics& st, RunState&, Settings& s, SearchFlags&) {
         s.textFilterGiven = true;
         st.filesScanned = 5;
         st.filesNotScanned = 1;
       },
       "No files found.\n"
       "0 directories searched.\n"
       "Scanned contents of 5 files. 1 file could not be scanned.  \n"
       "Search completed in 0 seconds.\n"},
      {"nothing scanned",
       [](RunStatistics& st, RunState&, Settings& s, SearchFlags&) {
         s.textFilterGiven = true;
         // With nothing scanned, the "No files had contents scanned." clause still comes before
         // the not-scanned count.
         st.filesNotScanned = 3;
       },
       "No files found.\n"
       "0 directories searched.\n"
       "No files had contents scanned. 3 files could not be scanned.  \n"
       "Search completed in 0 seconds.\n"},
      {"scan counts without a text filter are not shown",
       [](RunStatistics& st, RunState&, Settings&, SearchFlags&) { st.filesNotScanned = 3; },
       "No files found.\n"
       "0 directories searched.\n"
       "Search completed in 0 seconds.\n"},
      {"drive lists",
       [](RunStatistics&, RunState& rs, Settings&, SearchFlags&) {
         // "C:,*D:" is 6 characters, at least 4, so it is plural; "Q:" is 2, below 3, so singular;
         // the covered list has no verb.
         rs.searchedDrives = "C:,*D:";
         rs.inaccessibleDrives = "Q:";
         rs.coveredDrives = "D:,E:";
       },
       "No files found.\n"
       "0 directories searched.\n"
       "Drives C:,*D: were searched.\n"
       " Asterisk (*) indicates drive search was interrupted by user.\n"
       "Drive Q: was specified, but could not be accessed.\n"
       "Drives D:,E: skipped since covered by other drives.\n"
       "Search completed in 0 seconds.\n"},
      {"one interrupted drive is singular",
       [](RunStatistics&, RunState& rs, Settings&, SearchFlags&) {
         // "*C:" is 3 characters, below the 4 used for interrupted lists, so it is singular; "X"
         // is one character, so no covered line is printed.
         rs.searchedDrives = "*C:";
         rs.inaccessibleDrives = "P:,Q:";
         rs.coveredDrives = "X";  // one character: no line
       },
       "No files found.\n"
       "0 directories searched.\n"
       "Drive *C: was searched.\n"
       " Asterisk (*) indicates drive search was interrupted by user.\n"
       "Drives P:,Q: were specified, but could not be accessed.\n"
       "Search completed in 0 seconds.\n"},
      {"overlay line",
       [](RunStatistics&, RunState&, Settings& s, SearchFlags&) { s.showOverlayUse = true; },
       "No files found.\n"
       "0 directories searched.\n"
       "Search completed in 0 seconds.\n"
       "Overlays used 0 KB buffer.\n"},
      {"descriptions in order, empty ones left out unless always shown",
       [](RunStatistics&, RunState& rs, Settings& s, SearchFlags&) {
         s.nameDescription = "Names: *.TXT\n";
         s.sizeDescription = "";
         s.dateDescription = "Dates: after 1-1-92\n";
         s.timeDescription = "Times: any\n";
         // An empty optional still counts as given, but prints nothing visible; the empty
         // sizeDescription is skipped.
         s.attributeDescription = "";
         s.textDescription = "Text: \"budget\"\n";
         rs.startDirectory = "\\DOC";
       },
       "No files found.\n"
       "Names: *.TXT\n"
       "Dates: after 1-1-92\n"
       "Times: any\n"
       "Text: \"budget\"\n"
       "Start Dir: \\DOC\n"
       "0 directories searched.\n"
       "Search completed in 0 seconds.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.setUp(stats_, state_, settings_, flags_);
    EXPECT_EQ(printed(), c.expected);
  }
}

// Moves the fixed clock by each case's elapsed time and compares from "Search completed" to the
// end, which is the last line because the overlay line is off.
TEST_F(SummaryTest, TimeLine) {
  static const struct {
    std::time_t elapsed;
    const char* expected;
  } cases[] = {
      {0, "Search completed in 0 seconds.\n"},
      {1, "Search completed in 1 second.\n"},
      {59, "Search completed in 59 seconds.\n"},
      {60, "Search completed in 1 minute 0 seconds.\n"},
      {121, "Search completed in 2 minutes 1 second.\n"},
      {3600, "Search completed in 1 hour 0 seconds.\n"},
      {3725, "Search completed in 1 hour 2 minutes 5 seconds.\n"},
      {7322, "Search completed in 2 hours 2 minutes 2 seconds.\n"},
      {-5, "Search completed in 0 seconds.\n"},  // the clock was set back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed);
    clock_.set(kStart + c.elapsed);
    std::string text = printed();
    std::size_t line = text.find("Search completed");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(text.substr(line), c.expected);
  }
}

// The running total is 5 at first. The name line feed adds 1 and the text's two add 2, giving 8.
// The displayed start directory adds none. The inaccessible, covered and asterisk lines give 11.
// Archives give 12, and 13 with a failed extraction. Scanning and the overlay line give 15.
TEST_F(SummaryTest, LineCount) {
  EXPECT_EQ(summary_.lineCount(), 5);
  settings_.nameDescription = "Names: *.TXT\n";
  settings_.textDescription = "Text: \"a\" or\n      \"b\"\n";
  state_.startDirectory = "\\DOC";  // no line feed of its own
  EXPECT_EQ(summary_.lineCount(), 8);
  // displayName replaces the line feed, so the start directory still adds no line.
  state_.startDirectory = "\\A\nB";  // shown as \A?B, still one line
  EXPECT_EQ(summary_.lineCount(), 8);
  state_.inaccessibleDrives = "Q:";
  state_.coveredDrives = "D:";
  state_.searchedDrives = "C:,*E:";
  EXPECT_EQ(summary_.lineCount(), 11);
  flags_.searchArchives = true;
  EXPECT_EQ(summary_.lineCount(), 12);
  stats_.filesNotExtracted = 1;
  EXPECT_EQ(summary_.lineCount(), 13);
  stats_.filesScanned = 1;
  settings_.showOverlayUse = true;
  EXPECT_EQ(summary_.lineCount(), 15);
}

}  // namespace
