// Scoutrel (qry): finds files and directories by extended wildcard masks and
// filters, on drives mapped onto the host's directory trees.
#include <string>
#include <string_view>
#include <vector>

#include "driver/application.h"
#include "driver/completion.h"
#include "driver/conventional_options.h"
#include "platform/break_signal.h"
#include "platform/console_io.h"

int main(int argc, char** argv) {
  // The shells' completion scripts ask before anything else is read, so a
  // --help among the words typed so far is only a word.
  if (argc >= 2 && std::string_view(argv[1]) == "--complete")
    return runCompletion(std::vector<std::string>(argv + 2, argv + argc));
  if (auto code = handleConventionalOption(argc, argv)) return *code;
  std::vector<const char*> args(argv, argv + argc);
  ColourMode colour = ColourMode::kAuto;
  if (auto code = takeColourOption(args, colour)) return *code;
  const int count = static_cast<int>(args.size());
  args.push_back(nullptr);  // argv's own end mark
  platform::installBreakHandler();
  int code = 0;
  {
    Application::Made made = Application::create(count, args.data(), "QRY", "Scoutrel", colour);
    if (made.app) {
      made.app->run();
      code = made.app->exitCode();
    } else {
      code = made.exitCode;
    }
  }
  platform::flushOut();
  return code;
}
