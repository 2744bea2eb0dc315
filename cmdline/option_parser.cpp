/*
 * Turns the command-line switches held by an ArgumentList into Settings, SearchFlags and
 * SearchCriteria, and reports anything it could not read through the argument list's warnings.
 * parse() runs one step per switch letter in a fixed order, and each step reads every value given
 * for its letter. The order matters: later steps read fields that earlier ones set, such as
 * formatType, confirmCommands, showFiles and pageLength. The terminal is injected for screen size
 * and output checks, with a built-in one that forwards to the platform. Filter switches and the
 * name argument add their lists to the search criteria and their descriptions to the settings.
 */
#include "cmdline/option_parser.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cmdline/filter_switches.h"
#include "core/argument_list.h"
#include "core/path.h"
#include "core/settings.h"
#include "core/text.h"
#include "filters/name_filter.h"
#include "filters/search_criteria.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/file_system.h"
#include "platform/terminal.h"

namespace {

// Default terminal: each call forwards straight to the platform; the constructor creates one only
// when no terminal is passed in.
class RealTerminal : public ParserTerminal {
 public:
  int screenRows() override { return platform::screenRows(); }
  void requestScreenRows(int n) override { platform::requestScreenRows(n); }
  bool stdoutIsFile() override { return platform::stdoutIsFile(); }
};

// The decimal number at the start of a value, 0 when there is none. A
// number too large for the field saturates instead of wrapping.
int leadingNumber(std::string_view value) {
  // Clamps rather than narrows: a value of "5000000000" gives 2147483647, not a wrapped negative
  // count.
  long long n = readLongLong(value);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

// The character at index i of a value, NUL past its end.
char at(std::string_view value, std::size_t i) { return i < value.size() ? value[i] : '\0'; }

// Because at() yields NUL past the end, an empty value never matches a letter test such as
// first(v) == '!'.
char first(std::string_view value) { return at(value, 0); }

// Searching for NUL finds nothing in a plain literal, so has("245", first("")) is false.
bool has(std::string_view value, char c) { return value.find(c) != std::string_view::npos; }

// The switch word as the warnings quote it.
std::string switchWord(char letter, std::string_view value) {
  // For example, letter 'f' with value "sx" gives "/fsx".
  return "/" + std::string(1, letter) + std::string(value);
}

// Every letter a step of the parser asks for; the filter switches' letters
// included.
constexpr std::string_view kKnownLetters = "?`:BRFEHQVPG1Z$DTASX!";

// Case-insensitive, so "/b" and "/B" are both known; checkWords uses it on the second character of
// each switch word.
bool isKnownLetter(char c) { return has(kKnownLetters, upperAscii(c)); }

// Maps an empty list to "no list", so "/:*" or "/:_" clears an earlier list instead of storing an
// empty one.
std::optional<std::string> listOrNothing(std::string list) {
  if (list.empty()) return std::nullopt;
  return list;
}

}  // namespace

// When terminal is null, the parser owns a RealTerminal and terminal_ refers to it; otherwise
// terminal_ refers to the caller's object, which must outlive the parser.
OptionParser::OptionParser(ArgumentList& arguments, Settings& settings, SearchFlags& flags,
                           SearchCriteria& criteria, ParserTerminal* terminal,
                           const FilterSwitches* switches)
    : args_(arguments),
      settings_(settings),
      flags_(flags),
      criteria_(criteria),
      realTerminal_(terminal != nullptr ? nullptr : std::make_unique<RealTerminal>()),
      terminal_(terminal != nullptr ? *terminal : *realTerminal_),
      switches_(switches != nullptr ? *switches : FilterSwitches()) {}

bool OptionParser::parse() {
  Settings& s = settings_;
  // With only the first token there is nothing to parse, so no setting is touched and the caller
  // gets false.
  if (args_.tokenCount() < 2) return false;
  s.outputIsFile = terminal_.stdoutIsFile();

  // Help stops everything else, including checkWords; the topic is the first letter of the value,
  // upper-cased, or NUL for a bare "/?".
  if (std::optional<std::string> help = args_.switchValue('?')) {
    s.helpRequested = true;
    s.helpTopic = first(upperAscii(*help));
    return false;
  }

  s.startTime = platform::clock().now();
  checkHostPaths();
  // The backtick switch takes no value, so any text after it is reported as unread.
  for (const std::string& v : args_.switchValues('`')) {
    warnUnread('`', v, 0);
    s.showOverlayUse = true;
  }

  parseDriveSettings();
  parseBeep();
  parseRecursion();
  parseFormat();
  parseExecute();
  parseHidden();
  parseQuiet();
  parseVideoLines();
  parsePause();
  parseGoto();
  parseOneMatch();
  parseArchives();
  // The exclusion text is kept so that parseNameArgument can append it to the name description.
  const std::string exclusionDescription = buildFilterSwitches();
  parseInterrupts();
  // Must come after the video, pause, goto, quiet and execute steps, because it reads the page
  // length and output flags they set.
  applyPagingRule();
  const bool named = parseNameArgument(exclusionDescription);
  checkWords();
  return named;
}

// Each unknown letter is listed once, in the case the user typed, while known letters are compared
// upper-cased. Example: "/bxfx" against "FPDE" reports only "x".
void OptionParser::warnUnknownLetters(char letter, std::string_view value, std::string_view known) {
  std::string unknown;
  for (char c : value)
    if (!has(known, upperAscii(c)) && !has(unknown, c)) unknown.push_back(c);
  if (unknown.empty()) return;
  const std::string word = switchWord(letter, value);
  args_.warnings().add(word, "In " + quoted(word) + " the letter" +
                                 (unknown.size() > 1 ? "s " : " ") + quoted(unknown) +
                                 (unknown.size() > 1 ? " are" : " is") + " not known and ignored.");
}

// readLength is how many leading characters the step consumed. For "2x" with readLength 1, "x" is
// reported; a fully read value gives no warning.
void OptionParser::warnUnread(char letter, std::string_view value, std::size_t readLength) {
  if (readLength >= value.size()) return;
  const std::string word = switchWord(letter, value);
  args_.warnings().add(
      word, "In " + quoted(word) + " " + quoted(value.substr(readLength)) + " was not read.");
}

// A value with no leading digits matches leadingNumber returning 0. Otherwise only the text after
// the digits is reported, so "12ab" reports "ab".
void OptionParser::warnNumber(char letter, std::string_view value) {
  const std::size_t length = numberLength(value);
  if (length == 0) {
    const std::string word = switchWord(letter, value);
    args_.warnings().add(
        word, "In " + quoted(word) + " " + quoted(value) + " holds no number and was read as 0.");
    return;
  }
  warnUnread(letter, value, length);
}

// Only words longer than two characters that start with '/' and exist on the host are flagged; a
// bare "/x" is never tested against the file system.
void OptionParser::checkHostPaths() {
  // The file part of the name, for the form that searches a directory.
  std::string mask = "*";
  if (auto name = args_.nameArgument()) {
    std::string part = namePart(*name);
    if (!part.empty()) mask = part;
  }
  for (int i = 1; i < args_.tokenCount(); ++i) {
    const std::string& word = args_.token(i);
    // A host path the shell handed over ("/tmp/proj", "~" as "/root") is
    // read as a switch, which the user hardly meant. Said once for the
    // word: what its letter made of the rest is beside the point.
    if (word.size() <= 2 || word[0] != '/' || !platform::pathExists(word)) continue;
    std::string form;
    // The ready-to-type form is offered only for directories that map to a non-empty program path,
    // joined with the name's file part or "*".
    if (platform::isDirectory(word)) {
      const std::string program = platform::toProgramPath(platform::realPath(word));
      if (!program.empty())
        form = "write " + quoted(withTrailingBackslash(program) + mask) + " or ";
    }
    args_.warnings().addAndSilence(
        word, quoted(word) + " was read as the switch /" + std::string(1, word[1]) +
                  ", not as a path; to search it, " + form + "put it after \"--\".");
  }
}

// Checks the second character of each word starting with '/' or '-'; a lone "/" or "-" gets its
// own message.
void OptionParser::checkWords() {
  Warnings& warnings = args_.warnings();
  for (int i = 1; i < args_.tokenCount(); ++i) {
    const std::string& word = args_.token(i);
    if (word.empty() || (word[0] != '/' && word[0] != '-')) continue;
    if (word.size() < 2) {
      warnings.add(word, "The switch " + quoted(word) + " has no letter and was ignored.");
    } else if (!isKnownLetter(word[1])) {
      warnings.add(word, "The switch " + quoted(word) + " is not known and was ignored.");
    }
  }
  if (args_.droppedTokens() > 0)
    warnings.add("", "Only " + std::to_string(ArgumentList::kCapacity - 2) + " words are read; " +
                         std::to_string(args_.droppedTokens()) +
                         " more were ignored (a mask the shell expanded? quote it).");
  const std::vector<std::string> names = args_.nameArguments();
  // "--" was given but no directory followed it.
  if (args_.hostDirectoriesMarked() && args_.hostDirectories().empty())
    warnings.add("--", "No directory follows \"--\"; it was ignored.");
  if (!args_.hostDirectories().empty() && !names.empty() &&
      (!drivePart(names[0]).empty() || !dirPart(names[0]).empty()))
    warnings.add(names[0], "With directories after \"--\" only the mask of " + quoted(names[0]) +
                               " is used, not its drive and path.");
  // Gives one warning per extra name. The suggested alternatives are built from all names, so they
  // are the same in every warning. Example: "*.c" and "*.h" give "*.[c,h]"; any name whose file
  // part is not "*.EXT" falls back to the fixed example.
  for (std::size_t i = 1; i < names.size(); ++i) {
    std::string alternatives = "*.[c,md]";
    // Masks of the form *.EXT combine into one set of alternatives.
    bool extensionsOnly = true;
    std::string extensions;
    for (const std::string& n : names) {
      const std::string part = namePart(n);
      if (!part.starts_with("*.") || part.find_first_of("*?[],/", 2) != std::string::npos) {
        extensionsOnly = false;
        break;
      }
      if (!extensions.empty()) extensions += ",";
      extensions += part.substr(2);
    }
    if (extensionsOnly) alternatives = "*.[" + extensions + "]";
    warnings.add(names[i], "The name " + quoted(names[i]) + " is ANDed with " + quoted(names[0]) +
                               ": only files matching both are found. For either one, " +
                               "give one name with alternatives, such as " + quoted(alternatives) +
                               ", and quote it so the shell " + "does not expand it.");
  }
}

// An empty value restores the defaults: no drive lists, and all wildcard drive types on except
// floppy.
void OptionParser::parseDriveSettings() {
  Settings& s = settings_;
  for (std::string& v : args_.switchValues(':')) {
    if (v.empty()) {
      s.wildcardDriveList.reset();
      s.defaultDriveList.reset();
      s.wildNetwork = s.wildCdrom = s.wildRamDrive = s.wildSubstitute = true;
      s.wildFloppy = false;
      continue;
    }
    const std::string typed = v;
    toUpperAscii(v);
    // Prefix '*' sets the wildcard drive list and '_' sets the default list; both are compared
    // after upper-casing.
    if (first(v) == '*') {
      // An empty list ("/:*") takes back an earlier one.
      s.wildcardDriveList = listOrNothing(v.substr(1));
    } else if (first(v) == '_') {
      s.defaultDriveList = listOrNothing(v.substr(1));
    } else {
      // The warning quotes the text as typed, while the letters are matched upper-cased.
      warnUnknownLetters(':', typed, "!CFNRS");
      // A leading '!' turns the listed types off: "/:!cf" clears CD-ROM and floppy, while "/:nr"
      // sets network and RAM drive. A '!' anywhere else does nothing.
      const bool on = first(v) != '!';
      for (char c : v) {
        switch (c) {
          case 'C':
            s.wildCdrom = on;
            break;
          case 'F':
            s.wildFloppy = on;
            break;
          case 'N':
            s.wildNetwork = on;
            break;
          case 'R':
            s.wildRamDrive = on;
            break;
          case 'S':
            s.wildSubstitute = on;
            break;
          default:
            break;
        }
      }
    }
  }
}

// A bare "/b" turns all four beeps on. With letters, each beep is on only if its letter is listed,
// so "/bf" leaves just beepFound.
void OptionParser::parseBeep() {
  Settings& s = settings_;
  for (std::string& v : args_.switchValues('b')) {
    if (v.empty()) {
      s.beepDone = s.beepPrompt = s.beepFound = s.beepError = true;
      continue;
    }
    warnUnknownLetters('b', v, "FPDE");
    toUpperAscii(v);
    s.beepFound = has(v, 'F');
    s.beepPrompt = has(v, 'P');
    s.beepDone = has(v, 'D');
    s.beepError = has(v, 'E');
  }
}

// Values are never read. Each /r flips recursion, so only an odd count changes it and "/r /r"
// cancels out.
void OptionParser::parseRecursion() {
  SearchFlags& f = flags_;
  const std::vector<std::string> values = args_.switchValues('r');
  for (const std::string& v : values) warnUnread('r', v, 0);
  if (values.size() % 2 == 1) f.recursive = !f.recursive;
}

void OptionParser::parseFormat() {
  Settings& s = settings_;
  // The first /f given alone ends the reading of /f: later ones are ignored.
  bool ended = false;
  for (std::string& v : args_.switchValues('f')) {
    if (ended) {
      const std::string word = switchWord('f', v);
      args_.warnings().add(word, quoted(word) + " was not read: an earlier \"/f\" alone ends " +
                                     "the reading of /f.");
      continue;
    }
    if (v.empty()) {
      ended = true;
      continue;
    }
    const std::string raw = v;
    toUpperAscii(v);
    const char kind = first(v);
    // Layouts S and M check only their second character; an unknown one lists the letters found,
    // otherwise anything from the third character on is reported.
    if (kind == 'S' || kind == 'M') {
      const std::string_view known = kind == 'S' ? "!." : "!PS";
      if (v.size() > 1 && !has(known, v[1]))
        warnUnknownLetters('f', raw, std::string("SM") + std::string(known));
      else
        warnUnread('f', raw, 2);
    } else if (kind == 'H' || kind == '0') {
      warnUnread('f', raw, 1);
    } else if (kind != 'B' && kind != 'C' && kind != 'P' && kind != ',') {
      const std::string word = switchWord('f', raw);
      args_.warnings().add(word, "In " + quoted(word) + " the layout " + quoted(raw.substr(0, 1)) +
                                     " is not known; the column layout is used.");
    }
    // "/fs!" turns the summary off, "/fs." shows only the summary and hides files, and a plain
    // "/fs" toggles it.
    if (kind == 'S') {
      switch (at(v, 1)) {
        case '!':
          s.showSummary = false;
          break;
        case '.':
          s.showSummary = true;
          s.showFiles = false;
          break;
        default:
          s.showSummary = !s.showSummary;
          break;
      }
      continue;
    }
    if (kind == 'M') {
      switch (at(v, 1)) {
        case '!':
          s.showMeter = false;
          break;
        case 'P':
          s.meterType = MeterType::Path;
          s.showMeter = true;
          break;
        case 'S':
          s.meterType = MeterType::Spinner;
          s.showMeter = true;
          break;
        default:
          // Without a mode letter, "/fm" swaps the meter type but leaves showMeter as it is.
          s.meterType = s.meterType == MeterType::Path ? MeterType::Spinner : MeterType::Path;
          break;
      }
      continue;
    }
    if (kind == 'H' || kind == '0') {
      setHostPathLayout(kind);
      continue;
    }
    std::string text;
    // The rest of the value becomes the format string, already upper-cased, so "/fpn" sets layout
    // 'P' with "N". An unknown layout falls back to 'C' with the default columns.
    if (kind == 'B' || kind == 'C' || kind == 'P' || kind == ',') {
      s.formatType = kind;
      text = v.substr(1);
    } else {
      s.formatType = 'C';
    }
    if (!text.empty()) {
      s.formatString = text;
    } else if (s.formatType == 'B') {
      s.showSummary = false;
      s.formatString = "1_P\\N_2_3_4_5_6_7_8_9";
    } else if (s.formatType == 'P') {
      s.formatString = "P\\N";
    } else {
      s.formatString = "NSDTAPZ";
    }
  }
}

// /fh and /f0: host paths for other programs to read, so no summary on
// standard output. The format string is not used by these layouts; "P\N"
// asks for nothing that would make the listing look at every entry's
// details.
void OptionParser::setHostPathLayout(char kind) {
  Settings& s = settings_;
  s.formatType = kind;
  s.formatString = "P\\N";
  s.showSummary = false;
}

void OptionParser::parseExecute() {
  Settings& s = settings_;
  // Only the first /e counts: one in the option variable wins.
  const std::vector<std::string> all = args_.switchValues('e');
  // Warns about every /e after the first; the value used is the one switchValue returns.
  for (std::size_t i = 1; i < all.size(); ++i) {
    const std::string word = switchWord('e', all[i]);
    args_.warnings().add(word, quoted(word) + " was not read: only the first /e counts.");
  }
  const std::optional<std::string> v = args_.switchValue('e');
  if (!v) return;
  s.executeCommands = true;
  // A leading '!' runs commands without confirming, and an empty template becomes "%N". For
  // example, "/e!" gives no confirmation and "%N".
  if (first(*v) == '!') {
    s.confirmCommands = false;
    s.commandTemplate = v->substr(1);
  } else {
    s.commandTemplate = *v;
  }
  if (s.commandTemplate.empty()) s.commandTemplate = "%N";
}

void OptionParser::parseHidden() {
  SearchFlags& f = flags_;
  for (const std::string& v : args_.switchValues('h')) {
    // "/h." forces both flags on, and anything after the dot is reported. A plain /h clears the
    // only-hidden flag and toggles searching hidden directories.
    warnUnread('h', v, first(v) == '.' ? 1 : 0);
    if (first(v) == '.') {
      f.onlyHiddenDirectories = true;
      f.searchHiddenDirectories = true;
    } else {
      f.onlyHiddenDirectories = false;
      f.searchHiddenDirectories = !f.searchHiddenDirectories;
    }
  }
}

void OptionParser::parseQuiet() {
  Settings& s = settings_;
  for (std::string& v : args_.switchValues('q')) {
    if (v.empty()) {
      // A bare "/q" silences all five outputs.
      s.showExecuting = s.showFiles = s.showMeter = s.showSummary = s.showTitle = false;
      continue;
    }
    warnUnknownLetters('q', v, "FMST");
    toUpperAscii(v);
    // With letters, each listed output turns on and the rest turn off, so "/qf" shows only files.
    // showExecuting copies confirmCommands, so parseExecute must run first.
    s.showExecuting = s.confirmCommands;
    s.showFiles = has(v, 'F');
    s.showMeter = has(v, 'M');
    s.showSummary = has(v, 'S');
    s.showTitle = has(v, 'T');
  }
}

void OptionParser::parseVideoLines() {
  int lines = 0;
  for (const std::string& v : args_.switchValues('v')) {
    // The screen as it is now decides, not a pending count, so two /v
    // alone do not cancel out.
    if (v.empty()) {
      lines = terminal_.screenRows() > 25 ? 25 : 50;
      continue;
    }
    // Only the first character is read. A first character other than 2, 4 or 5 is reported as
    // unknown, and the rest is not checked.
    if (has("245", first(v)))
      warnUnread('v', v, 1);
    else
      warnUnknownLetters('v', v.substr(0, 1), "245");
    switch (first(v)) {
      case '2':
        lines = 25;
        break;
      case '4':
        lines = 43;
        break;
      case '5':
        lines = 50;
        break;
      default:
        break;
    }
  }
  // Rows are requested only if some /v chose a count. The page length is then read back from the
  // terminal, so a failed request leaves the old size.
  if (lines != 0) terminal_.requestScreenRows(lines);
  // Overwrites any earlier page length; parsePause runs next, so a number given with /p still
  // wins.
  settings_.pageLength = terminal_.screenRows() - 1;
}

void OptionParser::parsePause() {
  Settings& s = settings_;
  for (std::string& v : args_.switchValues('p')) {
    // "/pd" toggles waiting at exit and reads one character. Any other non-empty value must start
    // with a number.
    if (upperAscii(first(v)) == 'D')
      warnUnread('p', v, 1);
    else if (!v.empty())
      warnNumber('p', v);
    toUpperAscii(v);
    if (first(v) == 'D') {
      s.waitAtExit = !s.waitAtExit;
      continue;
    }
    s.pauseOutput = true;
    // "/p" alone pages by a screenful minus one line, and "/p20" by 20 lines. A missing or
    // non-numeric number gives 0, which the check below undoes.
    s.pageLength = v.empty() ? terminal_.screenRows() - 1 : leadingNumber(v);
  }
  // A zero or negative length turns pausing off and restores a screenful minus one line.
  if (s.pageLength <= 0) {
    s.pauseOutput = false;
    s.pageLength = terminal_.screenRows() - 1;
  }
}

void OptionParser::parseGoto() {
  Settings& s = settings_;
  for (const std::string& v : args_.switchValues('g')) {
    // "/g" toggles go-to and clears the count, so "/g /g" ends with go-to off; "/g3" turns it on
    // with count 3.
    if (v.empty()) {
      s.gotoMode = !s.gotoMode;
      s.gotoNth = 0;
    } else {
      warnNumber('g', v);
      s.gotoMode = true;
      s.gotoNth = leadingNumber(v);
    }
  }
  // Go-to without a number: the pager stops after every found item.
  if (s.gotoMode && s.gotoNth == 0) {
    s.pageLength = 1;
    s.pauseOutput = true;
  }
}

void OptionParser::parseOneMatch() {
  Settings& s = settings_;
  // A bare "/1" stops after the first match. With letters it limits to one match per set, and ':'
  // adds one per drive; 'C' means both R and Z.
  for (std::string& v : args_.switchValues('1')) {
    if (v.empty()) {
      s.findOneOnly = true;
      continue;
    }
    warnUnknownLetters('1', v, ":CRZ");
    toUpperAscii(v);
    s.onePerSet = true;
    s.onePerDrive = has(v, ':');
    if (has(v, 'C')) {
      s.onePerDirectory = true;
      s.onePerArchive = true;
    } else {
      s.onePerDirectory = has(v, 'R');
      s.onePerArchive = has(v, 'Z');
    }
  }
}

void OptionParser::parseArchives() {
  Settings& s = settings_;
  SearchFlags& f = flags_;
  for (std::string& v : args_.switchValues('z')) {
    // A leading '.' searches only archives and always turns archive search on; otherwise /z
    // toggles it. A later /z without the dot leaves onlyArchives set.
    toUpperAscii(v);
    std::string extensions;
    if (first(v) == '.') {
      f.searchArchives = true;
      f.onlyArchives = true;
      extensions = v.substr(1);
    } else {
      f.searchArchives = !f.searchArchives;
      extensions = v;
    }
    // Names the extensions treated as archives; a missing list uses the built-in one.
    f.archiveExtensions = !extensions.empty() ? extensions : "EXE,ZIP,COM,ARC,LZH,ZOO,ARJ,PAK";
    s.archiveSwitchGiven = true;
  }
  // Comma output without archives would carry an always-empty column.
  if (s.formatType == ',' && !f.searchArchives) {
    std::erase(s.formatString, 'Z');
  }
}

std::string OptionParser::buildFilterSwitches() {
  Settings& s = settings_;
  std::string exclusionDescription;
  const SwitchTargets targets{settings_, flags_, criteria_};
  // Letters without a factory are skipped, and a filter whose process() returns 0 adds neither a
  // list nor a description.
  for (char letter : kFilterSwitchOrder) {
    FilterSwitchFactory make = switches_.factory(letter);
    if (make == nullptr) continue;
    std::unique_ptr<OptionFilter> filter = make(args_, targets);
    if (filter->process() == 0) continue;
    std::string description = filter->description();
    criteria_.addList(filter->list());
    switch (letter) {
      case '$':
        s.textDescription = description;
        s.textFilterGiven = true;
        break;
      case 'd':
        s.dateDescription = description;
        break;
      case 't':
        s.timeDescription = description;
        break;
      case 'a':
        s.attributeDescription = description;
        break;
      case 's':
        s.sizeDescription = description;
        break;
      case 'x':
        exclusionDescription = description;
        // Any exclusion means not every entry can be accepted without running the criteria.
        flags_.acceptAll = false;
        break;
      default:
        break;
    }
  }
  return exclusionDescription;
}

void OptionParser::parseInterrupts() {
  Settings& s = settings_;
  // A bare "/!" turns interrupts off. With letters, each listed key is disabled and the others are
  // enabled, so "/!q" disables only the quit key.
  for (std::string& v : args_.switchValues('!')) {
    if (v.empty()) {
      s.interruptsAllowed = false;
      continue;
    }
    warnUnknownLetters('!', v, "IQSG");
    toUpperAscii(v);
    s.interruptsAllowed = !has(v, 'I');
    s.quitKeyAllowed = !has(v, 'Q');
    s.skipKeyAllowed = !has(v, 'S');
    s.gotoKeyAllowed = !has(v, 'G');
  }
  // With interrupts off, no key can act, whatever the letters said.
  if (!s.interruptsAllowed) s.quitKeyAllowed = s.skipKeyAllowed = s.gotoKeyAllowed = false;
}

void OptionParser::applyPagingRule() {
  Settings& s = settings_;
  // Pausing a screenful at a time is pointless when nothing is listed, when
  // commands run, or when the lines go to a file; an explicit other page
  // length is kept.
  if ((!s.showFiles || s.executeCommands || s.outputIsFile) &&
      s.pageLength == terminal_.screenRows() - 1)
    s.pauseOutput = false;
}

bool OptionParser::parseNameArgument(std::string_view exclusionDescription) {
  Settings& s = settings_;
  SearchFlags& f = flags_;
  NameMaskFilter name(args_, settings_, flags_);
  // Zero groups means no name argument was given; nothing is set and parse() returns false.
  const std::size_t groups = name.process();
  if (groups == 0) return false;

  s.nameDescription = name.description();
  std::string maskText = name.mask().text();
  // The directory listing applies a plain mask itself; isDosMask may
  // complete it ("AB*" becomes "AB*.*").
  f.maskHandledBySearch = f.maskHandledBySearch && groups == 1 && name.isDosMask(maskText);
  std::string mask = maskText;
  // When the listing cannot apply the mask, it lists everything and the name filter does the
  // matching.
  if (!f.maskHandledBySearch) {
    mask = "*.*";
    f.acceptAll = false;
  }
  s.searchMask = mask;
  // Archive members are not selected by the directory listing, so they need
  // the name filter even when the listing applies the mask.
  if (!f.maskHandledBySearch || (f.searchArchives && mask != "*.*")) criteria_.addList(name.list());
  if (!exclusionDescription.empty()) s.nameDescription += "\n" + std::string(exclusionDescription);
  if (s.showSummary && !f.prunedDirectories.empty()) {
    if (exclusionDescription.empty()) s.nameDescription += "\n";
    std::string pruned = "  Pruned: ";
    for (std::size_t i = 0; i < f.prunedDirectories.size(); ++i)
      pruned += (i == 0 ? "" : " | ") + f.prunedDirectories[i] + "\\";
    s.nameDescription += pruned + "\n";
  }
  return true;
}
