#include "driver/key_check.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "cmdline/settings.h"
#include "driver/directory_search.h"
#include "driver/run_state.h"
#include "driver/search_criteria.h"
#include "platform/break_signal.h"
#include "platform/keyboard.h"

namespace {

class NoReceiver : public SearchReceiver {
 public:
  int onEvent(int, FoundItem&) override { return 0; }
  int onFound(FoundItem&) override { return 0; }
};

// A key answered nonzero stops a running content scan: only a request that
// was made may do that, else the file would silently miss from the results.
TEST(KeyCheck, DisabledRequestsDoNotInterruptAScan) {
  SearchCriteria criteria;
  NoReceiver receiver;
  DirectorySearch search(criteria, receiver, searchFlags());
  static const struct {
    int key;
    bool* allowed;
  } cases[] = {
      {27, &settings().quitKeyAllowed},
      {'G', &settings().gotoKeyAllowed},
      {'s', &settings().skipKeyAllowed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    for (bool allowed : {false, true}) {
      resetSettings();
      resetRunState();
      *c.allowed = allowed;
      platform::ScriptedKeyboard keys(std::vector<int>{c.key});
      platform::setKeyboard(&keys);
      EXPECT_EQ(allowed ? 1 : 0, checkKeys(search));
      EXPECT_EQ(allowed, runState().aborted);
      platform::setKeyboard(nullptr);
    }
  }
  // A break with /! is no quit either.
  resetSettings();
  resetRunState();
  settings().quitKeyAllowed = false;
  platform::ScriptedKeyboard none;
  platform::setKeyboard(&none);
  platform::installBreakHandler();
  raise(SIGINT);
  ASSERT_TRUE(platform::breakPressed());
  EXPECT_EQ(0, checkKeys(search));
  EXPECT_FALSE(runState().aborted);
  platform::setKeyboard(nullptr);
  resetSettings();
  resetRunState();
}

}  // namespace
