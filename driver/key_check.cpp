#include "driver/key_check.h"

#include <string>

#include "cmdline/settings.h"
#include "driver/directory_search.h"
#include "driver/keys.h"
#include "driver/run_state.h"
#include "output/console.h"
#include "output/meter.h"
#include "platform/break_signal.h"

bool requestQuit() {
  if (!settings().quitKeyAllowed) return false;
  runState().stopDrive = true;
  runState().aborted = true;
  return true;
}

bool requestGoTo() {
  if (!settings().gotoKeyAllowed) return false;
  settings().gotoMode = true;
  runState().gotoTriggered = true;
  runState().stopDrive = true;
  runState().aborted = true;
  return true;
}

bool requestSkip() {
  if (!settings().skipKeyAllowed) return false;
  runState().skipDrive = true;
  runState().stopDrive = true;
  runState().aborted = true;
  return true;
}

int checkKeys(DirectorySearch& search) {
  if (platform::breakPressed()) {
    platform::clearBreak();
    return requestQuit() ? 1 : 0;
  }
  if (runState().stopDrive) return 0;
  int key = keyIfAvailable();
  switch (key) {
    case 0:
      return 0;
    case kKeyEsc:
      return requestQuit() ? 1 : 0;
    case 'B':
    case 'b':
      settings().beepDone = true;
      return 0;
    case 'G':
    case 'g':
      return requestGoTo() ? 1 : 0;
    case 'S':
    case 's':
      return requestSkip() ? 1 : 0;
    case kKeyUp:
    case kKeyLeft:
      search.stopDirectory = search.stopArchive = search.stopSubdirectories = true;
      return 1;
    case kKeyDown:
      search.stopDirectory = search.stopArchive = true;
      return 1;
    case kKeyRight:
      return 1;
    default:
      pagerPrompt();
      return 0;
  }
}

const char* pagerPromptText() {
  static std::string text;
  text = "Press: <N>on-stop; <P>age; ";
  if (settings().gotoKeyAllowed) text += "<G>o To; ";
  if (settings().skipKeyAllowed) text += "<S>kip Drive; ";
  if (settings().quitKeyAllowed) text += "<ESC> quit; ";
  text += "other to continue";
  return text.c_str();
}

void pagerPrompt() {
  meterClear();
  runState().linesSincePause = 0;
  const std::string prompt(pagerPromptText());
  if (settings().beepPrompt) beep();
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
      settings().pauseOutput = false;
      break;
    case 'P':
    case 'p':
      settings().pauseOutput = true;
      break;
    case 'S':
    case 's':
      requestSkip();
      break;
    default:
      break;
  }
}
