/*
 * Turns a key pressed during the search into changes of the run state or a steer of the directory
 * walk. check() looks at the break signal first, then at a waiting key. The three requests share
 * one pattern: when the setting forbids them they change nothing and answer false; otherwise they
 * set stopDrive and aborted plus their own flag. The pager prompt uses the same requests and also
 * switches pausing on or off.
 */
#include "driver/key_check.h"

#include <string>

#include "core/console.h"
#include "core/keys.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "driver/directory_search.h"
#include "output/meter.h"
#include "platform/break_signal.h"

KeyCheck::KeyCheck(const Settings& settings, RunState& state, DirectorySearch& search, Meter& meter)
    : settings_(settings), state_(state), search_(search), meter_(meter) {}

bool KeyCheck::requestQuit() {
  if (!settings_.quitKeyAllowed) return false;
  state_.stopDrive = true;
  state_.aborted = true;
  return true;
}

bool KeyCheck::requestGoTo() {
  if (!settings_.gotoKeyAllowed) return false;
  state_.gotoTriggered = true;
  state_.stopDrive = true;
  state_.aborted = true;
  return true;
}

bool KeyCheck::requestSkip() {
  if (!settings_.skipKeyAllowed) return false;
  state_.skipDrive = true;
  state_.stopDrive = true;
  state_.aborted = true;
  return true;
}

int KeyCheck::check() {
  if (platform::breakPressed()) {
    // The break is cleared before the quit request, so one interrupt is answered once even when
    // quitting is not allowed.
    platform::clearBreak();
    return requestQuit() ? 1 : 0;
  }
  // Once a stop is pending, no further key is read or acted on.
  if (state_.stopDrive) return 0;
  int key = keyIfAvailable();
  switch (key) {
    case 0:
      return 0;
    case kKeyEsc:
      return requestQuit() ? 1 : 0;
    case 'B':
    case 'b':
      state_.beepDone = true;
      return 0;
    case 'G':
    case 'g':
      return requestGoTo() ? 1 : 0;
    case 'S':
    case 's':
      return requestSkip() ? 1 : 0;
    case kKeyUp:
    case kKeyLeft:
      // Arrow keys steer the walk and always answer 1, so a running content scan of the current
      // file stops.
      search_.steer(WalkAnswer::kSkipSubtree);
      return 1;
    case kKeyDown:
      search_.steer(WalkAnswer::kSkipDirectory);
      return 1;
    case kKeyRight:
      return 1;
    default:
      // Any unlisted key opens the pager prompt; check() still answers 0, even when the prompt's
      // answer makes a request.
      pagerPrompt();
      return 0;
  }
}

std::string KeyCheck::pagerPromptText() const {
  std::string text = "Press: <N>on-stop; <P>age; ";
  if (settings_.gotoKeyAllowed) text += "<G>o To; ";
  if (settings_.skipKeyAllowed) text += "<S>kip Drive; ";
  if (settings_.quitKeyAllowed) text += "<ESC> quit; ";
  text += "other to continue";
  return text;
}

void KeyCheck::pagerPrompt() {
  meter_.clear();
  state_.linesSincePause = 0;
  const std::string prompt = pagerPromptText();
  if (settings_.beepPrompt) beep();
  int key = askKey(prompt);
  switch (key) {
    case kKeyEsc:
      requestQuit();
      break;
    case 'G':
    case 'g':
      requestGoTo();
      break;
    case 'N':
    case 'n':
      state_.pauseOutput = false;
      break;
    case 'P':
    case 'p':
      state_.pauseOutput = true;
      break;
    case 'S':
    case 's':
      requestSkip();
      break;
    default:
      break;
  }
}
