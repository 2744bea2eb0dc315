#include "driver/application.h"

#include <cstdlib>
#include <new>
#include <string>

#include "cmdline/flex_buffer.h"
#include "driver/keys.h"
#include "output/console.h"
#include "platform/break_signal.h"
#include "platform/console_io.h"
#include "platform/drives.h"
#include "platform/stdin_line.h"
#include "platform/terminal.h"

namespace {

void outOfMemory() {
  platform::writeErr("\nERROR! Insufficient memory to continue.\n");
  std::exit(210);
}

}  // namespace

void installOutOfMemoryHandler() { std::set_new_handler(outOfMemory); }

Application::Application(int argc, const char* const* argv,
                         const LumString& defaultBaseName, const LumString& title)
    : ArgumentList(argc, argv, title, defaultBaseName) {
  installOutOfMemoryHandler();
  platform::ensureDriveMap();
  platform::installBreakHandler();
  if (firstName().isNull() && !hasSwitch('?')) askForParameters();
  if (!parseOptions()) rejectOptions();
}

Application::~Application() = default;

void Application::showTitleBanner() const {
  printErr(LumString("\n") + title() + " " + versionString() + "\n\n");
}

void Application::askForParameters() {
  const bool console = platform::stdinIsTerminal();
  if (console) showTitleBanner();
  FlexBuffer buffer(32767, 80);
  while (true) {
    if (console) {
      printErr(std::string_view(
          "\nEnter parameters then press <ENTER> to begin search\n"
          " - for Help enter /?\n"
          " - to exit now press <ENTER> then <ESC>\n\n"));
    }
    std::string line;
    if (platform::readStdinLine(buffer.size(), line) != platform::LineResult::Ok) {
      printErr(std::string_view("ERROR: Parameter string too long.\n"));
      askKey(LumString("Press a key..."));
      return;
    }
    if (line.rfind("/?", 0) == 0) {
      showTitleBanner();
      // The usage screen with its menu comes with the help screens.
      continue;
    }
    appendLine(LumString(line));
    return;
  }
}

bool Application::parseOptions() {
  // Until the option parser exists, only the presence of a name argument
  // decides whether a search can run.
  if (tokenCount() < 2) return false;
  if (hasSwitch('?')) return false;
  return !firstName().isNull();
}

void Application::rejectOptions() {
  showTitleBanner();
  showTitleBanner();
  exitBase_ = 200;
  exitAdd_ = 3;
  platform::flushOut();
  std::exit(exitCode());
}

void Application::run() {}
