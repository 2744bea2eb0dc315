#include "driver/key_check.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "core/settings.h"
#include "driver/directory_search.h"
#include "filters/search_criteria.h"
#include "output/meter.h"
#include "platform/break_signal.h"
#include "platform/keyboard.h"

namespace {

class NoReceiver : public SearchReceiver {
 public:
  WalkAnswer onEvent(WalkEvent, FoundItem&) override { return WalkAnswer::kContinue; }
  WalkAnswer onFound(FoundItem&) override { return WalkAnswer::kContinue; }
};

// A key answered nonzero stops a running content scan: only a request that
// was made may do that, else the file would silently miss from the results.
TEST(KeyCheck, DisabledRequestsDoNotInterruptAScan) {
  SearchCriteria criteria;
  NoReceiver receiver;
  Settings settings;
  SearchFlags flags;
  RunState state;
  DirectorySearch search(criteria, receiver, flags);
  Meter meter(settings);
  KeyCheck keys(settings, state, search, meter);
  static const struct {
    int key;
    bool Settings::*allowed;
  } cases[] = {
      {27, &Settings::quitKeyAllowed},
      {'G', &Settings::gotoKeyAllowed},
      {'s', &Settings::skipKeyAllowed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    for (bool allowed : {false, true}) {
      settings = Settings();
      state = RunState();
      settings.*c.allowed = allowed;
      platform::ScriptedKeyboard scripted(std::vector<int>{c.key});
      platform::setKeyboard(&scripted);
      EXPECT_EQ(allowed ? 1 : 0, keys.check());
      EXPECT_EQ(allowed, state.aborted);
      platform::setKeyboard(nullptr);
    }
  }
  // A break with /! is no quit either.
  settings = Settings();
  state = RunState();
  settings.quitKeyAllowed = false;
  platform::ScriptedKeyboard none;
  platform::setKeyboard(&none);
  platform::installBreakHandler();
  ASSERT_EQ(0, raise(SIGINT));
  ASSERT_TRUE(platform::breakPressed());
  EXPECT_EQ(0, keys.check());
  EXPECT_FALSE(state.aborted);
  platform::setKeyboard(nullptr);
}

// The choices a key changes while the run goes start as parsed and land in
// the run state: <B> asks for the closing beep, the pager's <N> and <P>
// switch pausing off and on.
TEST(KeyCheck, TogglesChangeTheRunState) {
  SearchCriteria criteria;
  NoReceiver receiver;
  Settings settings;
  settings.pauseOutput = true;
  SearchFlags flags;
  RunState state(settings);
  EXPECT_TRUE(state.pauseOutput);
  EXPECT_FALSE(state.beepDone);
  EXPECT_TRUE(state.confirmCommands);
  DirectorySearch search(criteria, receiver, flags);
  Meter meter(settings);
  KeyCheck keys(settings, state, search, meter);

  platform::ScriptedKeyboard scripted(std::string("bnxp"));
  platform::setKeyboard(&scripted);
  EXPECT_EQ(0, keys.check());
  EXPECT_TRUE(state.beepDone);
  keys.pagerPrompt();  // n
  EXPECT_FALSE(state.pauseOutput);
  keys.pagerPrompt();  // x: no change
  EXPECT_FALSE(state.pauseOutput);
  keys.pagerPrompt();  // p
  EXPECT_TRUE(state.pauseOutput);
  EXPECT_FALSE(state.aborted);
  platform::setKeyboard(nullptr);
}

}  // namespace
