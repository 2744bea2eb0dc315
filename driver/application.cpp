#include "driver/application.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "cmdline/flex_buffer.h"
#include "cmdline/help_book.h"
#include "cmdline/option_parser.h"
#include "core/console.h"
#include "core/display_name.h"
#include "core/keys.h"
#include "driver/progress_sink.h"
#include "driver/unscanned_names.h"
#include "filters/or_string.h"
#include "filters/scan_ahead.h"
#include "platform/break_signal.h"
#include "platform/console_io.h"
#include "platform/drives.h"
#include "platform/stdin_line.h"
#include "platform/terminal.h"

namespace {

// May run on any thread, a scan worker's too: the process ends at once,
// without the exit-time cleanup that would run while the walk goes on.
void outOfMemory() { platform::exitAtOnce("\nERROR! Insufficient memory to continue.\n", 210); }

// The exit code of a run that does not start: options rejected, the help
// shown, or the prompt left.
constexpr int kNotStarted = 203;

}  // namespace

void installOutOfMemoryHandler() { std::set_new_handler(outOfMemory); }

int Application::exitCode() const {
  if (exitBase_ == 0 && state_.runFailed) return 2;
  return exitBase_ + exitAdd_;
}

Application::Application(int argc, const char* const* argv, std::string_view defaultBaseName,
                         std::string_view title, ColourMode colour)
    : arguments_(argc, argv, title, defaultBaseName), colours_(Colours::forStandardOutput(colour)) {
  installOutOfMemoryHandler();
  platform::ensureDriveMap();
  progressSink_ =
      std::make_unique<ProgressSink>(stats_, settings_, meter_, [this] { return keys_.check(); });
  unscannedNames_ = std::make_unique<UnscannedNames>(*progressSink_, settings_, meter_);
  criteria_.setScanObserver(unscannedNames_.get());
}

Application::Made Application::create(int argc, const char* const* argv,
                                      std::string_view defaultBaseName, std::string_view title,
                                      ColourMode colour) {
  std::unique_ptr<Application> app(new Application(argc, argv, defaultBaseName, title, colour));
  if (const int code = app->readOptions(); code != 0) return {nullptr, code};
  return {std::move(app), 0};
}

int Application::readOptions() {
  if (!arguments_.nameArgument() && !arguments_.hasSwitch('?')) {
    if (const int code = askForParameters(); code != 0) return code;
  }
  OptionParser parser(arguments_, settings_, flags_, criteria_);
  try {
    if (!parser.parse()) return rejectOptions();
  } catch (const TooManyAlternatives& refused) {
    return rejectAlternatives(refused.what());
  }
  setShellPrompt(arguments_.baseName());
  return 0;
}

Application::~Application() {
  // Nothing may reach the application while it is taken apart.
  inert_ = true;
  criteria_.setScanObserver(nullptr);
}

void Application::showTitleBanner() const {
  printErr("\n" + arguments_.title() + " " + ArgumentList::versionString() + "\n\n");
}

int Application::askForParameters() {
  const bool console = platform::stdinIsTerminal();
  if (console) showTitleBanner();
  FlexBuffer buffer(32767, 80);
  while (true) {
    if (console) {
      printErr(
          std::string_view("\nEnter parameters then press <ENTER> to begin search\n"
                           " - for Help enter /?\n"
                           " - to exit now press <ENTER> then <ESC>\n\n"));
    }
    std::string line;
    const platform::LineResult read = platform::readStdinLine(buffer.size(), line);
    if (read == platform::LineResult::Interrupted) {
      // Ctrl-C ends the prompt as <ESC> does, with no search; it must not
      // linger and stop the search typed next.
      platform::clearBreak();
      printErr(std::string_view("\n"));
      return kNotStarted;
    }
    if (read != platform::LineResult::Ok) {
      printErr(std::string_view("ERROR: Parameter string too long.\n"));
      askKey("Press a key...");
      return 0;
    }
    if (line.rfind("/?", 0) == 0) {
      showTitleBanner();
      showUsageHelp(arguments_.baseName());
      continue;
    }
    arguments_.appendLine(line);
    return 0;
  }
}

int Application::rejectAlternatives(std::string_view pattern) {
  // The pattern may be long and is the user's text: shown shortened, with
  // control bytes as '?'.
  constexpr std::size_t kShown = 60;
  std::string shown = displayName(pattern.substr(0, kShown));
  if (pattern.size() > kShown) shown += "...";
  platform::flushOut();
  printErr("ERROR! Too many alternatives in " + shown + "\n");
  return kNotStarted;
}

int Application::rejectOptions() {
  showHelp(arguments_.title(), ArgumentList::versionString(), arguments_.baseName(), settings_);
  // Said last, where it is seen: often the reason no name was found is a
  // word read as a switch ("~" as "/root").
  printErr(arguments_.warnings().text());
  return kNotStarted;
}
