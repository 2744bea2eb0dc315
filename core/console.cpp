/*
 * Hands text to the platform writers for standard output or standard error; the block forms write
 * a stream's text in one call, then empty the stream.
 */
#include "core/console.h"

#include "platform/console_io.h"

void printOut(std::string_view text) { platform::writeOut(text); }

void printOutBlock(std::ostringstream& block) {
  platform::writeOut(block.view());
  block.str(std::string());
}

void printErr(std::string_view text) { platform::writeErr(text); }

void printErrBlock(std::ostringstream& block) {
  platform::writeErr(block.view());
  block.str(std::string());
}

void beep() { platform::writeErr("\a"); }
