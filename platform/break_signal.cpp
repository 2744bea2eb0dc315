#include "platform/break_signal.h"

#include <pthread.h>
#include <signal.h>

namespace platform {
namespace {

volatile sig_atomic_t gBreakFlag = 0;

// Decided at the first installation and kept: an inherited SIG_IGN means the
// invoking shell does not want this process interrupted from the terminal.
bool gInstalled = false;
bool gInheritedIgnore = false;

extern "C" void onBreak(int) { gBreakFlag = 1; }

extern "C" void onBreakWhileChildRuns(int) {}

void setHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void installBreakHandler() {
  if (!gInstalled) {
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    gInheritedIgnore = current.sa_handler == SIG_IGN;
    gInstalled = true;
  }
  if (!gInheritedIgnore) setHandler(onBreak);
}

bool breakPressed() { return gBreakFlag != 0; }

void clearBreak() { gBreakFlag = 0; }

void ignoreBreak() {
  if (gInstalled && gInheritedIgnore) return;
  setHandler(onBreakWhileChildRuns);
}

void restoreBreak() {
  if (gInstalled && gInheritedIgnore) return;
  setHandler(onBreak);
}

AllSignalsBlocked::AllSignalsBlocked() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous_);
}

AllSignalsBlocked::~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace platform
