// The settings that the option parser writes and the rest of the program
// reads, with their initial values; and the flags of the directory search
// that the parser and the filter switches set before the walk starts. The
// Application owns one of each and hands them to the parts that use them.
// Once parsed, Settings are only read (const Settings&): what the user
// changes while the run goes lives in RunState (core/run_state.h).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

enum class MeterType { Path, Spinner };

// pauseOutput, beepDone and confirmCommands are where the run starts from:
// RunState holds the copies that keys and answers change while it goes.
struct Settings {
  bool helpRequested = false;
  char helpTopic = 0;
  bool showOverlayUse = false;

  // /:* and /:_ lists; std::nullopt when not given (or given empty).
  std::optional<std::string> wildcardDriveList;
  std::optional<std::string> defaultDriveList;
  bool wildFloppy = false;
  bool wildNetwork = true;
  bool wildCdrom = true;
  bool wildRamDrive = true;
  bool wildSubstitute = true;

  bool beepDone = false;
  bool beepPrompt = false;
  bool beepFound = false;
  bool beepError = false;

  char formatType = 'C';
  std::string formatString{"NSDTAPZ"};
  bool showSummary = true;
  bool showMeter = true;
  bool showFiles = true;
  bool showTitle = true;
  bool showExecuting = true;
  MeterType meterType = MeterType::Path;

  bool executeCommands = false;
  bool confirmCommands = true;
  std::string commandTemplate;

  bool pauseOutput = false;
  int pageLength = 24;
  bool waitAtExit = false;
  bool gotoMode = false;
  int gotoNth = 0;

  bool findOneOnly = false;
  bool onePerSet = false;
  bool onePerDrive = false;
  bool onePerDirectory = false;
  bool onePerArchive = false;

  bool archiveSwitchGiven = false;
  bool textFilterGiven = false;

  bool interruptsAllowed = true;
  bool quitKeyAllowed = true;
  bool skipKeyAllowed = true;
  bool gotoKeyAllowed = true;

  bool outputIsFile = false;
  // The name argument, trailing backslash removed; its drive and path keep
  // their case (only the mask is upper-cased).
  std::string nameArgument;
  std::string searchMask;
  // Directories mode: the name argument ended in a backslash.
  bool directoriesMode = false;

  // Descriptions for the summary; empty when the switch was not given. The
  // last two are printed even when empty, so they tell "not given" apart.
  std::string nameDescription;
  std::string sizeDescription;
  std::string dateDescription;
  std::string timeDescription;
  std::optional<std::string> attributeDescription;
  std::optional<std::string> textDescription;

  // When option parsing began; the summary measures the elapsed time from it.
  std::time_t startTime = 0;
};

// Fields of the directory search that the option parser and the filter
// switches set.
struct SearchFlags {
  bool recursive = true;
  bool searchArchives = false;
  bool onlyArchives = false;
  bool directoriesMode = false;
  bool searchHiddenDirectories = true;
  bool onlyHiddenDirectories = false;
  // The search mask handed to the directory listing already decides the
  // name match.
  bool maskHandledBySearch = true;
  // Every listed entry passes without asking the filter chain; cleared as
  // soon as any filter beyond a plain name mask is in force.
  bool acceptAll = true;
  std::string archiveExtensions;
  // Name masks (upper case) of directories the walk leaves out with all
  // below them: never entered, listed or counted (/x alternatives that end
  // in a backslash).
  std::vector<std::string> prunedDirectories;
};
