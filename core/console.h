// The console's output operations. Found-item lines, the summary and command
// echoes go to standard output; the title, prompts, help, the meter, the
// "Search aborted" box and every message go to standard error, which is
// unbuffered and tied to standard output (standard output is flushed before
// anything is written to standard error).
#pragma once

#include <sstream>
#include <string>
#include <string_view>

void printOut(std::string_view text);
// Prints the stream's text as one string and empties the stream, so one
// stream can collect and flush several blocks.
void printOutBlock(std::ostringstream& block);
void printErr(std::string_view text);
void printErrBlock(std::ostringstream& block);
// BEL on standard error.
void beep();
