// Application: the one object that holds every component of a run and the
// state they share (the argument list, settings, search flags, run state and
// statistics, the search criteria, the meter), handing each component the
// pieces it uses. create() reads and checks the options (asking for
// parameters at a prompt when there is no name argument) and answers either
// the application or the exit code of a run that cannot start (203 for
// rejected options, the help, a prompt left with Ctrl-C). Once parsed, the
// settings are only read; run() performs the search over the selected
// drives, the summary and the final actions; as the walk's SearchReceiver
// it counts, prints and decides when the walk stops.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cmdline/drive_selection.h"
#include "core/argument_list.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "driver/directory_search.h"
#include "driver/file_command.h"
#include "driver/key_check.h"
#include "driver/summary.h"
#include "exec/command_runner.h"
#include "filters/search_criteria.h"
#include "output/colour.h"
#include "output/found_line.h"
#include "output/meter.h"

class ProgressSink;
class UnscannedNames;
class ScanAhead;

class Application : private SearchReceiver {
 public:
  // The application ready to run, or no application and the exit code.
  struct Made {
    std::unique_ptr<Application> app;
    int exitCode = 0;
  };
  // colour: --color's choice, decided against the terminal and NO_COLOR.
  static Made create(int argc, const char* const* argv, std::string_view defaultBaseName,
                     std::string_view title, ColourMode colour = ColourMode::kAuto);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  void run();
  // Exit base (0, 100 or 200) plus exit add (0, 1 or 3); 2 for a run that
  // was not aborted but could not do what was asked.
  int exitCode() const;

  // "\n" title " " version "\n\n" on standard error.
  void showTitleBanner() const;

 private:
  Application(int argc, const char* const* argv, std::string_view defaultBaseName,
              std::string_view title, ColourMode colour);

  // The prompt (when there is no name argument) and the option parser; 0
  // when the run can start, else the exit code.
  int readOptions();
  // 0, or the exit code when the prompt was left with Ctrl-C.
  int askForParameters();
  // The help and the warnings; answers the exit code.
  int rejectOptions();
  // A pattern that stands for too many alternatives: the error; answers the
  // exit code.
  int rejectAlternatives(std::string_view pattern);

  // The run, from the name argument to the final actions.
  void prepareStart(std::string& driveSpec, std::string& startPath);
  void driveLoop(const DriveSelection& selection);
  // The search of the host directories given after "--".
  void hostDirectoryLoop();
  void finishDirectoryCounts();
  // True, with the error line, when the start is relative to a working
  // directory that no drive holds.
  bool workingDirectoryLost(const std::string& driveList, const std::string& startPath);
  void finalActions();
  void goToLastFound();
  // Starts the content-scan workers when the criteria scan contents.
  void startScanAhead();
  void stopScanAhead();
  // Whether any entry needs its size, date, time or read-only bit, so the
  // listing must stat every entry.
  bool listingNeedsDetails() const;
  // Output that can no longer be written ends the walk at once: what
  // follows would be lost.
  bool outputLost();
  // /fh or /f0: lines for other programs; standard error stays quiet but
  // for what could not be searched.
  bool hostPathLayout() const { return settings_.formatType == 'H' || settings_.formatType == '0'; }

  WalkAnswer onEvent(WalkEvent event, FoundItem& item) override;
  WalkAnswer onFound(FoundItem& item) override;

  // Declared in the order they are built: each part gets only parts above it.
  ArgumentList arguments_;
  // Written by the option parser only; every component reads it through a
  // const reference.
  Settings settings_;
  SearchFlags flags_;
  RunState state_;
  RunStatistics stats_;
  SearchCriteria criteria_;
  Meter meter_{settings_};
  Colours colours_;
  FoundLines lines_{settings_, state_, colours_};
  Summary summary_{settings_, flags_, state_, stats_, colours_};
  DirectorySearch search_{criteria_, *this, flags_};
  KeyCheck keys_{settings_, state_, search_, meter_};
  CommandRunner runner_;
  FileCommand command_{settings_, state_, lines_, keys_, meter_, runner_};
  std::unique_ptr<ProgressSink> progressSink_;
  std::unique_ptr<UnscannedNames> unscannedNames_;
  std::unique_ptr<ScanAhead> scanAhead_;
  bool inert_ = false;  // set while being taken apart: events are ignored
  int exitBase_ = 0;
  int exitAdd_ = 0;
};

// Installs the handler that ends the program with exit code 210 when an
// allocation fails.
void installOutOfMemoryHandler();
