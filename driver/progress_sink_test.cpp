#include "driver/progress_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "cmdline/settings.h"
#include "core/found_item.h"
#include "driver/run_state.h"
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
    int kind, code;
    std::uint64_t scanned, notScanned, notExtracted;
    int keyChecks;
  } cases[] = {
      {0, 0, 0, 1, 0, 0},  // a file failed to open
      {0, 1, 0, 0, 0, 0},
      {1, 0, 0, 1, 1, 0},  // a member failed to be extracted
      {1, 1, 0, 0, 0, 0},  // extracted
      {2, 0, 0, 1, 0, 1},  // the scan failed
      {2, 4, 0, 0, 0, 1},
      {2, 5, 0, 0, 0, 1},
      {2, 6, 1, 0, 0, 1},  // scanned to the end
      {3, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.code));
    stats = RunStatistics();
    sink.beginItem();
    keyChecks = 0;
    EXPECT_EQ(sink.notify(c.kind, c.code, item, 0), 0);
    EXPECT_EQ(stats.filesScanned, c.scanned);
    EXPECT_EQ(stats.filesNotScanned, c.notScanned);
    EXPECT_EQ(stats.filesNotExtracted, c.notExtracted);
    EXPECT_EQ(keyChecks, c.keyChecks);
  }
}

TEST_F(ProgressSinkTest, CountsEachEntryOnce) {
  // Two alternatives scan the same file, then one entry fails twice.
  sink.beginItem();
  sink.notify(2, 6, item, 50);
  sink.notify(2, 6, item, 50);
  sink.beginItem();
  sink.notify(2, 6, item, 50);
  sink.beginItem();
  sink.notify(1, 0, item, 0);
  sink.notify(1, 0, item, 0);
  sink.notify(2, 0, item, 0);
  EXPECT_EQ(stats.filesScanned, 2u);
  EXPECT_EQ(stats.filesNotScanned, 1u);
  EXPECT_EQ(stats.filesNotExtracted, 1u);
}

TEST_F(ProgressSinkTest, KeyCheckAnswersProgressOnly) {
  keyAnswer = 1;
  EXPECT_EQ(sink.notify(2, 5, item, 10), 1);
  EXPECT_EQ(sink.notify(2, 6, item, 0), 1);
  // The counting still happens when the key asks to stop.
  EXPECT_EQ(stats.filesScanned, 1u);
  EXPECT_EQ(sink.notify(0, 0, item, 0), 0);
  EXPECT_EQ(sink.notify(1, 0, item, 0), 0);
}

TEST_F(ProgressSinkTest, MeterFollowsTheScan) {
  sink.notify(2, 4, item, 0);
  EXPECT_EQ(meterText(), "C:\\DOCS\\REPORT.TXT   0%");
  sink.notify(2, 5, item, 50);
  EXPECT_EQ(meterText(), "C:\\DOCS\\REPORT.TXT 100%");
  sink.notify(2, 0, item, 0);
  sink.notify(0, 0, item, 0);
  sink.notify(1, 0, item, 0);
  EXPECT_EQ(meter.text, "");

  settings.showMeter = false;
  sink.notify(2, 5, item, 25);
  EXPECT_EQ(meter.text, "");
}

}  // namespace
