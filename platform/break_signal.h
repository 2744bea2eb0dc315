// The break key: Ctrl-C arrives as SIGINT. The handler only records that a
// break happened; the program goes on and treats the break as <ESC> at its
// next key check. While a child program runs the break is still recorded
// (the child, in the same foreground process group, gets it too), so the
// search stops when the child returns; only an interactive shell started
// for the user has the break ignored (ignoreBreak) while it runs.
//
// Owned by the platform layer; everything here is process-wide state.
#pragma once

#include <signal.h>

namespace platform {

// Installs the SIGINT handler (SA_RESTART, so interrupted system calls go
// on). Safe to call again. When the process was started with SIGINT ignored
// (a background job of a shell without job control), it stays ignored.
void installBreakHandler();

// True when a break arrived since the last clearBreak().
bool breakPressed();
void clearBreak();

// For the time an interactive shell runs: breaks neither set the flag nor stop
// the program. A caught-but-empty handler is used instead of SIG_IGN because
// an ignored signal stays ignored across exec, which would make the child
// deaf to Ctrl-C; a caught one is reset to the default in the child.
void ignoreBreak();
// Back to the recording handler after the child has ended.
void restoreBreak();

// While one lives, every signal that can be blocked is blocked in the
// calling thread; its previous mask comes back when it ends. Helper threads
// are created under one: a thread starts with its creator's mask, so breaks,
// terminal and end signals reach only the program's main thread, whose
// handlers expect to run there, from a helper's very first instruction on.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked();
  ~AllSignalsBlocked();
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace platform
