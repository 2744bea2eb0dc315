// Application: the one object that holds every component of a run. Its
// ArgumentList base is the command-line source; construction reads and
// checks the options (asking for parameters at a prompt when there is no
// name argument) and ends the process with exit code 203 when they are
// rejected. run() performs the search, the summary and the final actions.
#pragma once

#include "cmdline/argument_list.h"
#include "core/lum_string.h"

class Application : public ArgumentList {
 public:
  Application(int argc, const char* const* argv, const LumString& defaultBaseName,
              const LumString& title);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  void run();
  // Exit base (0, 100 or 200) plus exit add (0, 1 or 3).
  int exitCode() const { return exitBase_ + exitAdd_; }

  // "\n" title " " version "\n\n" on standard error.
  void showTitleBanner() const;

 private:
  void askForParameters();
  bool parseOptions();
  [[noreturn]] void rejectOptions();

  int exitBase_ = 0;
  int exitAdd_ = 0;
};

// Installs the handler that ends the program with exit code 210 when an
// allocation fails.
void installOutOfMemoryHandler();
