#include "driver/application.h"

#include <cstdlib>
#include <new>
#include <string>

#include "cmdline/flex_buffer.h"
#include "cmdline/help_book.h"
#include "cmdline/option_parser.h"
#include "cmdline/settings.h"
#include "driver/keys.h"
#include "driver/key_check.h"
#include "driver/progress_sink.h"
#include "driver/run_state.h"
#include "driver/search_criteria.h"
#include "exec/file_command.h"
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

int Application::exitCode() const {
  if (exitBase_ == 0 && runState().runFailed) return 2;
  return exitBase_ + exitAdd_;
}

Application::Application(int argc, const char* const* argv,
                         const LumString& defaultBaseName, const LumString& title)
    : ArgumentList(argc, argv, title, defaultBaseName) {
  installOutOfMemoryHandler();
  platform::ensureDriveMap();
  search_ = std::make_unique<DirectorySearch>(searchCriteria(),
                                              static_cast<SearchReceiver&>(*this),
                                              searchFlags());
  platform::installBreakHandler();
  progressSink_ = std::make_unique<ProgressSink>([this] { return checkKeys(*search_); });
  searchCriteria().setScanObserver(progressSink_.get());
  if (firstName().isNull() && !hasSwitch('?')) askForParameters();
  OptionParser parser(*this);
  if (!parser.parse()) rejectOptions();
  setShellPrompt(baseName());
}

Application::~Application() {
  // Nothing may reach the application while it is taken apart.
  inert_ = true;
  searchCriteria().setScanObserver(nullptr);
}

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
      showUsageHelp(baseName());
      continue;
    }
    appendLine(LumString(line));
    return;
  }
}

void Application::rejectOptions() {
  showHelp(title(), versionString(), baseName());
  exitBase_ = 200;
  exitAdd_ = 3;
  platform::flushOut();
  std::exit(exitCode());
}
