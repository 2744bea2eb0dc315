// The run of a search: from the parsed name argument to the start directory,
// directory mask and drive list; the walk of each drive; the handling of
// every event and found item; and the final actions.
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "archive/archive_reader.h"
#include "cmdline/drive_selection.h"
#include "core/console.h"
#include "core/display_name.h"
#include "core/keys.h"
#include "core/path.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/text.h"
#include "driver/application.h"
#include "driver/file_command.h"
#include "driver/key_check.h"
#include "driver/slash_hint.h"
#include "driver/summary.h"
#include "filters/scan_ahead.h"
#include "filters/search_criteria.h"
#include "filters/text_filter.h"
#include "output/found_line.h"
#include "output/meter.h"
#include "platform/console_io.h"
#include "platform/dir_listing.h"
#include "platform/drive_types.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/listing_pool.h"
#include "platform/terminal.h"
#include "platform/text_file.h"

namespace {

// Directories are read ahead on helper threads, but not for a run that
// executes commands: a command may change a directory before the walk
// enters it. Set by QRYLISTERS, they read ahead from the start; else once
// the walk is seen to wait for the disk.
void setListingThreads(DirectorySearch& search, const Settings& settings) {
  const std::optional<std::string> setting = platform::getEnv("QRYLISTERS");
  search.setListingThreads(
      settings.executeCommands ? 0 : platform::ListingPool::threadCount(setting),
      setting.has_value());
}

// The index of the colon that ends the drive part: the last colon with no
// backslash before it; npos when there is none.
std::size_t driveColon(std::string_view text) { return text.substr(0, text.find('\\')).rfind(':'); }

void dropTrailingComma(std::string& list) {
  if (list.ends_with(',')) list.pop_back();
}

}  // namespace

bool Application::listingNeedsDetails() const {
  const Settings& s = settings_;
  if (!flags_.acceptAll && criteria_.chain().needsEntryDetails()) return true;
  // The meter shows how much of a file the content scan has read.
  if (s.textFilterGiven && s.showMeter && platform::stderrIsTerminal()) return true;
  if (s.showSummary || s.executeCommands) return true;
  if (s.showFiles) {
    for (char c : s.formatString) {
      const char u = upperAscii(c);
      if (u == 'S' || u == 'D' || u == 'T' || u == 'A') return true;
    }
  }
  return false;
}

bool Application::outputLost() {
  if (platform::outputState() == platform::OutputState::kOk) return false;
  state_.stopDrive = true;
  return true;
}

void Application::prepareStart(std::string& driveSpec, std::string& startPath) {
  const Settings& s = settings_;
  RunState& state = state_;

  std::string n = s.nameArgument;
  // A drive without a path after its colon means that drive's current
  // directory: "C:" and "C:*.TXT" read as "C:.\" and "C:.\*.TXT".
  const std::size_t colon = driveColon(n);
  if (colon != std::string::npos && n.find('\\', colon + 1) == std::string::npos) {
    n.insert(colon + 1, ".\\");
  }
  std::string start = drivePart(n);
  start += dirPart(n);
  if (colon == std::string::npos) {
    if (s.defaultDriveList) {
      start = *s.defaultDriveList + ":" + start;
    } else {
      start = setDrive(start);
    }
  } else if (colon == 0) {
    start = setDrive(start);
  }
  start = withTrailingBackslash(start);

  driveSpec = drivePart(start);
  startPath = dirPart(start);

  if (const std::size_t w = startPath.find_first_of("*?"); w != std::string::npos) {
    criteria_.setDirectoryMask(withTrailingBackslash(startPath));
    criteria_.enableDirectoryMask(true);
    flags_.recursive = true;
    state.directoryMask = startPath;
    // The start is the directory above the first wildcard component.
    const std::size_t lastBackslash = startPath.rfind('\\', w);
    startPath.resize(lastBackslash == std::string::npos ? 0 : lastBackslash + 1);
    startPath = withTrailingBackslash(startPath);
  }
  toUpperAscii(driveSpec);
  state.startDirectory = startPath;
  if (state.startDirectory.ends_with('\\')) state.startDirectory.pop_back();
}

void Application::run() {
  const Settings& s = settings_;
  RunState& state = state_;
  // What keys and answers change while the run goes starts as parsed.
  state = RunState(s);
  meter_.hideCursor();
  // Keys typed during the search are read one by one and not echoed.
  platform::enterKeyMode();
  if (s.showTitle && !hostPathLayout()) showTitleBanner();
  printErr(arguments_.warnings().text());
  warnOfSlashInName(arguments_.nameArgument().value_or(""));
  state.homeDirectory = normalized(".");
  const bool recursiveAtStart = flags_.recursive;

  if (arguments_.hostDirectoriesMarked() && !arguments_.hostDirectories().empty()) {
    search_.setListingDetails(listingNeedsDetails());
    setListingThreads(search_, settings_);
    startScanAhead();
    hostDirectoryLoop();
    stopScanAhead();
  } else {
    std::string driveSpec;
    std::string startPath;
    prepareStart(driveSpec, startPath);
    search_.setListingDetails(listingNeedsDetails());
    setListingThreads(search_, settings_);
    DriveSelection selection =
        selectDrives(driveSpec, startPath, recursiveAtStart, settings_, state.coveredDrives);
    if (workingDirectoryLost(selection.driveList, startPath)) {
      state.runFailed = true;
    } else {
      startScanAhead();
      driveLoop(selection);
      stopScanAhead();
    }
  }

  dropTrailingComma(state.searchedDrives);
  dropTrailingComma(state.inaccessibleDrives);
  dropTrailingComma(state.coveredDrives);
  finalActions();
}

// A start relative to the current directory of the current drive means the
// working directory; when no drive holds it, the current directory is only a
// stand-in (the root of the lowest drive), and searching that instead would
// answer a question nobody asked.
bool Application::workingDirectoryLost(const std::string& driveList, const std::string& startPath) {
  if (startPath.starts_with('\\')) return false;
  if (driveList.find(platform::currentDrive()) == std::string::npos) return false;
  const std::string cwd = platform::hostWorkingDirectory();
  if (!platform::toProgramPath(cwd).empty()) return false;
  printErr("ERROR! The working directory " + displayName(cwd) +
           " is on no drive, so a start relative to it names nothing to search. Name the " +
           "directory with its drive, put it after \"--\", or map it in QRYDRIVES.\n");
  return true;
}

// Host directories given after "--": each is searched as the start
// directory on the drive that holds it, with the name's mask and every
// filter; the name argument's drive and path play no part.
void Application::hostDirectoryLoop() {
  const Settings& s = settings_;
  RunState& state = state_;
  bool anyStart = false;
  for (const std::string& directory : arguments_.hostDirectories()) {
    if (state.stopDrive) break;
    const std::string host = platform::realPath(directory);
    if (host.empty() || !platform::isDirectory(host)) {
      printErr("ERROR! Directory " + displayName(directory) + " not found.\n");
      continue;
    }
    const std::string program = platform::toProgramPath(host);
    if (program.empty()) {
      printErr("ERROR! Directory " + displayName(directory) + " is on no drive of QRYDRIVES.\n");
      continue;
    }
    const char letter = upperAscii(program[0]);
    const std::string spec{letter, ':'};
    stats_.foundInDrive = 0;
    if (s.showSummary) stats_.clusterSize = platform::allocationUnit(letter);
    if (!search_.searchTree(withTrailingBackslash(program) + s.searchMask)) {
      printErr("ERROR! Directory " + displayName(directory) + " could not be read.\n");
      continue;
    }
    if (!anyStart) {
      std::string spelled = search_.startDirectory().substr(2);
      if (spelled.size() > 1) spelled.pop_back();
      state.startDirectory = spelled == "\\" ? "" : spelled;
    }
    anyStart = true;
    if (state.skipDrive) {
      state.skipDrive = false;
      state.stopDrive = false;
    }
    if (state.searchedDrives.find(spec + ",") == std::string::npos)
      state.searchedDrives += spec + ",";
  }
  if (!anyStart) state.runFailed = true;
  finishDirectoryCounts();
}

void Application::finishDirectoryCounts() {
  stats_.closeDirectoryCount();
  stats_.closeArchiveCount();
}

// Content scans run ahead on worker threads, but not for a run that executes
// commands: a command may change files the workers would already have read.
void Application::startScanAhead() {
  constexpr std::size_t kMostContentFilters = 8;
  const unsigned threads =
      ScanAhead::threadCount(std::thread::hardware_concurrency(), platform::getEnv("QRYTHREADS"));
  if (threads <= 1 || settings_.executeCommands) return;
  std::vector<TextValueFilter*> filters = ScanAhead::contentFilters(criteria_.chain());
  if (filters.empty() || filters.size() > kMostContentFilters) return;
  // The walk's thread is one of the threads: it lists, prints, and scans
  // what no worker has begun, or a batch further ahead rather than wait.
  // Woken per batch, the workers need a window of a few dozen files each.
  scanAhead_ = std::make_unique<ScanAhead>(std::move(filters), threads - 1, 32 * threads);
  criteria_.setScanAhead(scanAhead_.get());
}

void Application::stopScanAhead() {
  criteria_.setScanAhead(nullptr);
  scanAhead_.reset();
}

void Application::driveLoop(const DriveSelection& selection) {
  const Settings& s = settings_;
  RunState& state = state_;
  const std::string& list = selection.driveList;
  bool anyStart = false;
  bool startSpelled = false;
  for (std::size_t i = 0; i < list.size() && !state.stopDrive; ++i) {
    const char letter = list[i];
    const std::string spec{letter, ':'};
    stats_.foundInDrive = 0;
    if (s.showSummary) stats_.clusterSize = platform::allocationUnit(letter);
    const DriveItem* item = selection.item(letter);
    if (item == nullptr || !platform::driveExists(letter)) {
      state.inaccessibleDrives += spec + ",";
      // Named on standard error too: a quiet layout prints no summary, and
      // a failed run must say why.
      printErr("ERROR! Drive " + displayName(spec) + " could not be accessed.\n");
      continue;
    }
    // An absolute start path keeps its backslash, so only ".\" and "..\"
    // starts are taken from the drive's current directory.
    if (!search_.searchTree(spec + item->startPath + s.searchMask)) {
      std::string missing = search_.startDirectory();
      if (missing.size() > 3) missing.pop_back();
      printErr("ERROR! Directory " + displayName(missing) + " not found.\n");
      continue;
    }
    anyStart = true;
    if (!startSpelled && item->startPath.starts_with('\\')) {
      // The summary names the start directory as the host spells it.
      startSpelled = true;
      std::string spelled = search_.startDirectory().substr(2);
      if (spelled.size() > 1) spelled.pop_back();
      state.startDirectory = spelled == "\\" ? "" : spelled;
    }
    if (state.skipDrive) {
      state.skipDrive = false;
      state.stopDrive = false;
      state.searchedDrives += "*";
    }
    state.searchedDrives += spec + ",";
  }
  if (!anyStart && !list.empty()) state.runFailed = true;
  finishDirectoryCounts();
}

WalkAnswer Application::onEvent(WalkEvent event, FoundItem& item) {
  if (inert_) return WalkAnswer::kContinue;
  const Settings& s = settings_;
  RunState& state = state_;
  RunStatistics& stats = stats_;
  keys_.check();
  if (outputLost()) return WalkAnswer::kStop;
  if (event == WalkEvent::kUnreadable) {
    // A pipeline reads no summary: what was left out is named here.
    if (hostPathLayout()) {
      if (s.showMeter) meter_.clear();
      printErr("ERROR! Directory " + displayName(item.hostDirectory) + " could not be read.\n");
    }
    return state.stopDrive ? WalkAnswer::kStop : WalkAnswer::kContinue;
  }
  if (event == WalkEvent::kDirectory) {
    state.insideArchive = false;
    if (s.showMeter) meter_.show(item.directoryPath);
    if (s.showSummary) {
      ++stats.directoriesSearched;
      stats.foundInDirectory = 0;
      stats.closeDirectoryCount();
      stats.closeArchiveCount();
    }
  } else if (event == WalkEvent::kArchive) {
    state.insideArchive = true;
    if (s.showMeter) meter_.show(item.directoryPath + "[" + item.archiveName + "]");
    stats.foundInArchive = 0;
    if (s.showSummary) {
      stats.openArchive(item.container != nullptr ? item.container->candidate().size : 0);
      ++stats.archivesSearched;
      stats.closeArchiveCount();
    }
  }
  return state.stopDrive ? WalkAnswer::kStop : WalkAnswer::kContinue;
}

WalkAnswer Application::onFound(FoundItem& item) {
  if (inert_) return WalkAnswer::kContinue;
  const Settings& s = settings_;
  RunState& state = state_;
  RunStatistics& stats = stats_;
  ++stats.itemsFound;
  ++stats.foundInDrive;
  ++stats.foundInDirectory;
  if (state.insideArchive) ++stats.foundInArchive;

  state.lastFoundPath = item.directoryPath;
  if (s.directoriesMode) state.lastFoundPath += item.name + "\\";
  if (s.beepFound) beep();

  if (s.showFiles || s.executeCommands) {
    if (s.showMeter && !s.outputIsFile) meter_.clear();
    if (s.executeCommands) {
      command_.executeFor(item);
    } else {
      lines_.writeLine(item);
      ++state.linesSincePause;
    }
    if (s.archiveSwitchGiven && s.showFiles && !s.outputIsFile && s.showMeter) {
      if (item.inArchive())
        meter_.show(item.directoryPath + "[" + item.archiveName + "]");
      else
        meter_.show(item.directoryPath);
    }
  }

  if (s.showSummary) {
    if (state.insideArchive) ++stats.itemsFoundInArchives;
    stats.countFoundBytes(item.size, state.insideArchive);
  }

  if (state.pauseOutput && state.linesSincePause >= static_cast<std::uint64_t>(s.pageLength))
    keys_.pagerPrompt();
  if (s.gotoMode && stats.itemsFound == static_cast<std::uint64_t>(s.gotoNth))
    state.gotoTriggered = true;
  keys_.check();
  bool skipFiles = false;
  bool skipArchive = false;
  if (s.onePerSet) {
    if (s.onePerDrive && stats.foundInDrive >= 1) {
      state.stopDrive = true;
      state.skipDrive = true;
    }
    skipFiles = s.onePerDirectory && stats.foundInDirectory >= 1;
    skipArchive = s.onePerArchive && stats.foundInArchive >= 1;
  }
  if (s.findOneOnly || state.gotoTriggered) state.stopDrive = true;
  if (outputLost() || state.stopDrive) return WalkAnswer::kStop;
  if (skipFiles && skipArchive) return WalkAnswer::kSkipDirectory;
  if (skipFiles) return WalkAnswer::kSkipFiles;
  return skipArchive ? WalkAnswer::kSkipArchive : WalkAnswer::kContinue;
}

void Application::finalActions() {
  const Settings& s = settings_;
  RunState& state = state_;
  RunStatistics& stats = stats_;
  if (s.showMeter) meter_.clear();
  if (state.pauseOutput && !state.gotoTriggered && !state.aborted) {
    std::uint64_t summaryLines = s.showSummary ? summary_.lineCount() : 0;
    if (summaryLines + state.linesSincePause >= static_cast<std::uint64_t>(s.pageLength))
      keys_.pagerPrompt();
  }
  if (state.aborted) {
    exitBase_ = 100;
    const std::string stars(79, '*');
    printErr(stars + "\n" +
             "* Search aborted before complete.  More matching files may exist than "
             "shown.  *\n" +
             stars + "\n");
  }
  if (s.showSummary) summary_.print();
  if (state.gotoTriggered) goToLastFound();
  if (stats.itemsFound != 0) exitAdd_ = 1;
  if (state.beepDone) beep();
  meter_.showCursor();
  if (s.waitAtExit) {
    meter_.clear();
    askKey("Press any key to exit...");
  }
  platform::restoreTerminal();
  platform::flushOut();
  // A full disk or a failing device must not pass as a good run; a reader
  // that went away (| head) is no error to print, but the run is not whole.
  if (platform::outputState() != platform::OutputState::kOk) state.runFailed = true;
  if (platform::outputState() == platform::OutputState::kFailed)
    printErr("\nERROR! Output could not be written: " + platform::outputErrorText() + "\n");
}

void Application::goToLastFound() {
  RunState& state = state_;
  if (state.lastFoundPath.empty()) return;
  goToDirectory(state.lastFoundPath);
  // A process cannot change its parent shell's directory; a shell function
  // reads the directory from this file and changes there itself.
  if (auto file = platform::getEnv("QRYCWDFILE"); file && !file->empty()) {
    std::string target = state.lastFoundPath;
    if (target.size() > 3 && target.ends_with('\\')) target.pop_back();
    if (!platform::writeTextFile(*file, platform::toHostPath(target))) {
      // Not a regular file of ours (a link, a FIFO, a device) or not
      // writable: the shell would change to a stale directory.
      state.runFailed = true;
      printErr("\nERROR! Cannot write the go-to directory to " + displayName(*file) + ".\n");
    }
  }
}
