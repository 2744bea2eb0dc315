#include "driver/key_check.h"

#include <gtest/gtest.h>

#include <csignal>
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

}  // namespace
