// The key check made between entries while the search runs, the pager
// prompt, and the three requests a key can make (quit, go to, skip drive).
// Requests only set flags in the run state; the walk and the drive loop act
// on them at their next check, so the current entry is finished first.
#pragma once

#include <string>

class DirectorySearch;
class Meter;
struct RunState;
struct Settings;

class KeyCheck {
 public:
  // Reads which keys /! allows from settings; the requests and the pager
  // and beep choices go to state, the arrow keys to search; the pager
  // prompt clears meter first.
  KeyCheck(const Settings& settings, RunState& state, DirectorySearch& search, Meter& meter);

  // Each answers whether the request was made: /! can disable each of them.
  bool requestQuit();
  bool requestGoTo();
  bool requestSkip();

  // Reads a waiting key (if any) and acts on it. Nonzero tells a running
  // content scan to stop reading the current file; a request that /!
  // disabled does nothing, and so does not stop the scan either.
  int check();

  // "Press: <N>on-stop; <P>age; ..." and the answer's effect.
  void pagerPrompt();
  // The prompt text for the current settings.
  std::string pagerPromptText() const;

 private:
  const Settings& settings_;
  RunState& state_;
  DirectorySearch& search_;
  Meter& meter_;
};
