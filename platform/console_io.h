// Raw output to the two standard streams. Standard output goes through one
// 64 KiB buffer of our own (found lines can be many, and one write per line
// would dominate a fast search); standard error is unbuffered. The two are
// tied: standard output is flushed before anything reaches standard error,
// so prompts and messages appear after the lines that came before them even
// when both streams go to the same file or pipe.
//
// When standard output is a terminal every writeOut is flushed at once, so
// found lines show up while the search runs.
//
// A reader that goes away (EPIPE, e.g. "qry ... | head") is not an error to
// print: further output is dropped quietly and outputState() says so, so the
// caller may end the search early. SIGPIPE is caught by an empty handler
// rather than ignored, so child programs still get the default action.
//
// Owned by the platform layer; the state is process-wide. The buffer is
// flushed at exit.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Appends text to standard output.
void writeOut(std::string_view text);
// Writes out what is buffered. Call before starting a child program.
void flushOut();
// Flushes standard output, then writes text to standard error at once.
void writeErr(std::string_view text);
// The BEL character on standard error.
void beep();

enum class OutputState {
  kOk,
  kClosed,  // the reader went away (broken pipe); output is being dropped
  kFailed,  // another write error (e.g. the disk is full); output dropped
};
OutputState outputState();
// The system's text for the failure ("" while kOk), e.g. for a message.
std::string outputErrorText();

}  // namespace platform
