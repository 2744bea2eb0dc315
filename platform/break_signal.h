// The break key: Ctrl-C arrives as SIGINT. The handler only records that a
// break happened; the program goes on and treats the break as <ESC> at its
// next key check. While a child program runs the program itself ignores the
// break, so only the child reacts to it.
//
// Owned by the platform layer; everything here is process-wide state.
#pragma once

namespace platform {

// Installs the SIGINT handler (SA_RESTART, so interrupted system calls go
// on). Safe to call again. When the process was started with SIGINT ignored
// (a background job of a shell without job control), it stays ignored.
void installBreakHandler();

// True when a break arrived since the last clearBreak().
bool breakPressed();
void clearBreak();

// For the time a child program runs: breaks neither set the flag nor stop
// the program. A caught-but-empty handler is used instead of SIG_IGN because
// an ignored signal stays ignored across exec, which would make the child
// deaf to Ctrl-C; a caught one is reset to the default in the child.
void ignoreBreak();
// Back to the recording handler after the child has ended.
void restoreBreak();

}  // namespace platform
