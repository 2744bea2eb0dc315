/*
 * Tests ProgressSink's counting, key check and meter against a MeterCapture that records what the
 * meter draws. The fixture's key check lambda counts its calls and returns keyAnswer, so a test
 * sets the answer and then reads how often the check ran. Tests call beginItem before each new
 * entry because the sink's once-per-entry flags persist until then.
 */
#include "driver/progress_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "core/found_item.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "output/meter.h"

namespace {

class ProgressSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    item.directoryPath = "C:\\DOCS\\";
    item.name = "REPORT.TXT";
    item.size = 50;
  }
  // What the meter drew since the last call, up to its backspaces.
  std::string meterText() {
    std::string text = meter.text;
    meter.text.clear();
    // Only the text before the first '\b' is compared; with no backspace, npos keeps the whole
    // string.
    return text.substr(0, text.find('\b'));
  }

  Settings settings;
  RunStatistics stats;
  MeterCapture meter;
  Meter meterLine{settings, &meter};
  FoundItem item;
  int keyAnswer = 0;
  int keyChecks = 0;
  ProgressSink sink{stats, settings, meterLine, [this] {
                      ++keyChecks;
                      return keyAnswer;
                    }};
};

TEST_F(ProgressSinkTest, Counters) {
  static const struct {
    ScanEvent event;
    std::uint64_t scanned, notScanned, notExtracted;
    int keyChecks;
  } cases[] = {
      {ScanEvent::kOpenFailed, 0, 1, 0, 1}, {ScanEvent::kBegun, 0, 0, 0, 1},
      {ScanEvent::kChunk, 0, 0, 0, 1},      {ScanEvent::kReadFailed, 0, 1, 0, 1},
      {ScanEvent::kEnded, 1, 0, 0, 1},      {ScanEvent::kMemberNotExtracted, 0, 1, 1, 0},
  };
  // Stats and the entry flags are reset per case, so each event is seen alone: kMemberNotExtracted
  // counts both not extracted and not scanned, yet runs no key check.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.event));
    stats = RunStatistics();
    sink.beginItem();
    keyChecks = 0;
    EXPECT_EQ(sink.notify(c.event, item, 0), 0);
    EXPECT_EQ(stats.filesScanned, c.scanned);
    EXPECT_EQ(stats.filesNotScanned, c.notScanned);
    EXPECT_EQ(stats.filesNotExtracted, c.notExtracted);
    EXPECT_EQ(keyChecks, c.keyChecks);
  }
}

TEST_F(ProgressSinkTest, CountsEachEntryOnce) {
  // Two alternatives scan the same file, then one entry fails twice.
  sink.beginItem();
  // The repeat within one entry adds nothing; the next beginItem lets the third report count,
  // which gives 2.
  sink.notify(ScanEvent::kEnded, item, 50);
  sink.notify(ScanEvent::kEnded, item, 50);
  sink.beginItem();
  sink.notify(ScanEvent::kEnded, item, 50);
  sink.beginItem();
  sink.notify(ScanEvent::kMemberNotExtracted, item, 0);
  sink.notify(ScanEvent::kMemberNotExtracted, item, 0);
  // This adds no second not-scanned count, since countNotScanned already ran for this entry.
  sink.notify(ScanEvent::kOpenFailed, item, 0);
  EXPECT_EQ(stats.filesScanned, 2u);
  EXPECT_EQ(stats.filesNotScanned, 1u);
  EXPECT_EQ(stats.filesNotExtracted, 1u);
}

// One alternative reads the file to its limit, another meets a read error
// further on: the file could not be scanned, whichever comes first.
TEST_F(ProgressSinkTest, AReadErrorOutweighsAScanOfTheSameFile) {
  for (bool failedFirst : {false, true}) {
    SCOPED_TRACE(failedFirst);
    stats = RunStatistics();
    sink.beginItem();
    if (failedFirst) sink.notify(ScanEvent::kReadFailed, item, 0);
    sink.notify(ScanEvent::kEnded, item, 0);
    // A read error after kEnded takes back the scanned count, so both orders end with 0 scanned
    // and 1 not scanned.
    if (!failedFirst) sink.notify(ScanEvent::kReadFailed, item, 0);
    EXPECT_EQ(stats.filesScanned, 0u);
    EXPECT_EQ(stats.filesNotScanned, 1u);
  }
}

TEST_F(ProgressSinkTest, KeyCheckAnswersProgressOnly) {
  keyAnswer = 1;
  EXPECT_EQ(sink.notify(ScanEvent::kChunk, item, 10), 1);
  EXPECT_EQ(sink.notify(ScanEvent::kEnded, item, 0), 1);
  // The counting still happens when the key asks to stop.
  EXPECT_EQ(stats.filesScanned, 1u);
  // Member reports skip the key check, so they answer 0 even when keyAnswer is 1.
  EXPECT_EQ(sink.notify(ScanEvent::kMemberNotExtracted, item, 0), 0);
}

TEST_F(ProgressSinkTest, MeterFollowsTheScan) {
  sink.notify(ScanEvent::kBegun, item, 0);
  EXPECT_EQ(meterText(), "C:\\DOCS\\REPORT.TXT   0%");
  sink.notify(ScanEvent::kChunk, item, 50);
  EXPECT_EQ(meterText(), "C:\\DOCS\\REPORT.TXT 100%");
  sink.notify(ScanEvent::kOpenFailed, item, 0);
  sink.notify(ScanEvent::kReadFailed, item, 0);
  sink.notify(ScanEvent::kMemberNotExtracted, item, 0);
  // Failure and member reports are not progress events, so nothing is drawn.
  EXPECT_EQ(meter.text, "");

  settings.showMeter = false;
  sink.notify(ScanEvent::kChunk, item, 25);
  // The sink holds settings by reference, so turning the meter off after construction takes
  // effect.
  EXPECT_EQ(meter.text, "");
}

}  // namespace
