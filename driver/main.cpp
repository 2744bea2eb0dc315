// Scoutrel (qry): finds files and directories by extended wildcard masks and
// filters, on drives mapped onto the host's directory trees.
#include "driver/application.h"
#include "driver/conventional_options.h"
#include "platform/break_signal.h"
#include "platform/console_io.h"

int main(int argc, char** argv) {
  if (auto code = handleConventionalOption(argc, argv)) return *code;
  platform::installBreakHandler();
  int code = 0;
  {
    Application application(argc, argv, "QRY", "Scoutrel");
    application.run();
    code = application.exitCode();
  }
  platform::flushOut();
  return code;
}
