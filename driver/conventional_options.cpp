/*
 * Answers the conventional options before the program's own switches are parsed. A help request
 * writes the usage text and a version request writes a name-and-version line, each returning an
 * exit code. Colour switches are removed from the argument vector and parsed into a ColourMode. An
 * output failure becomes exit code 2, and an unknown colour value becomes 203.
 */
#include "driver/conventional_options.h"

#include <string>
#include <string_view>

#include "core/argument_list.h"
#include "core/console.h"
#include "platform/console_io.h"

namespace {

const char kUsage[] =
    "Usage: qry [DRIVE:][PATH\\]NAMEMASK[\\] [switches] [-- HOSTDIR...]\n"
    "       qry --help | -h | --version\n"
    "\n"
    "Finds the files whose names match NAMEMASK in PATH and below, on each\n"
    "DRIVE; a trailing '\\' finds directories instead.  Drives are host\n"
    "directories named in QRYDRIVES (\"C:=/;D:=/home/me\"; default C:=/).\n"
    "'\\' separates directories; '/' separates alternatives (\"*.c/*.h\").\n"
    "Without a PATH the search starts at the drive's root; .\\ is the\n"
    "working directory; HOSTDIRs after -- are searched instead of PATH.\n"
    "Switches begin with '/' or '-'; quote arguments.\n"
    "\n"
    "  /$TEXT    files containing TEXT        /aMASK  attributes (HSRAD)\n"
    "  /sRANGE   size (/s10K-1M)              /dRANGE date (/d7T- last 7 days)\n"
    "  /tRANGE   time of day                  /xMASK  exclude names\n"
    "  /eCMD     run CMD for each match       /f      output layout\n"
    "  /fh       host paths, one per line     /f0     host paths ended by NUL\n"
    "  /z        search inside archives       /r      not in subdirectories\n"
    "  /1        stop at the first match      /q      quiet\n"
    "  /p        pause each screen            /g      go to a match's directory\n"
    "  /h        hidden directories on/off    /b      beep\n"
    "  /:        drive settings               /!      no interrupt keys\n"
    "  /v        screen lines                 /?      full help pages\n"
    "\n"
    "  --color=WHEN  colour names and figures: auto (on a terminal unless\n"
    "                NO_COLOR is set), always or never\n"
    "\n"
    "Exit status: 0 nothing found, 1 found, 100 or 101 stopped by a key,\n"
    "2 error, 203 options rejected.  See qry(1) and qry /? for more.\n";

// Flushing before checking the output state makes a failed write, such as to a closed pipe, show
// up here and not pass silently.
bool writeAll(std::string_view text) {
  printOut(text);
  platform::flushOut();
  if (platform::outputState() != platform::OutputState::kFailed) return true;
  printErr("\nERROR! Output could not be written: " + platform::outputErrorText() + "\n");
  return false;
}

}  // namespace

const char* conventionalUsage() { return kUsage; }

std::optional<int> handleConventionalOption(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // -h counts only as the sole argument (argc 2), so in "qry *.c -h" it is left to the program's
    // own switches.
    const bool help = arg == "--help" || (arg == "-h" && argc == 2);
    // Arguments are scanned left to right, and the first help or version option found decides the
    // result.
    if (help) return writeAll(kUsage) ? 0 : 2;
    if (arg == "--version") {
      const std::string line = "Scoutrel " + ArgumentList::versionString() + "\n";
      return writeAll(line) ? 0 : 2;
    }
  }
  return std::nullopt;
}

std::optional<int> takeColourOption(std::vector<const char*>& args, ColourMode& mode) {
  std::vector<const char*> kept;
  bool ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A null entry is kept as it is and never parsed.
    const std::string_view arg = args[i] == nullptr ? std::string_view() : args[i];
    if (arg == "--") ended = true;
    // The program name, the "--" itself and every argument after it are copied through untouched.
    if (i == 0 || ended || args[i] == nullptr) {
      kept.push_back(args[i]);
      continue;
    }
    std::string_view value;
    if (arg == "--color" || arg == "--colour") {
      value = "always";
    } else if (arg.starts_with("--color=")) {
      // Eight characters skip "--color="; the "--colour=" branch below skips nine.
      value = arg.substr(8);
    } else if (arg.starts_with("--colour=")) {
      value = arg.substr(9);
    } else {
      kept.push_back(args[i]);
      continue;
    }
    // Each valid switch overwrites mode, so the last one wins. On the first invalid value the
    // function returns 203 before the swap, so args keeps its original contents.
    if (!parseColourMode(value, mode)) {
      printErr("ERROR! --color takes auto, always or never, not \"" + std::string(value) + "\".\n");
      return 203;
    }
  }
  args.swap(kept);
  return std::nullopt;
}
