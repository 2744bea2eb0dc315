#include "cmdline/option_parser.h"

#include <climits>
#include <memory>

#include "cmdline/argument_list.h"
#include "cmdline/filter_switches.h"
#include "cmdline/settings.h"
#include "driver/search_criteria.h"
#include "filters/name_filter.h"
#include "platform/clock.h"
#include "platform/terminal.h"

namespace {

class RealTerminal : public ParserTerminal {
 public:
  int screenRows() override { return platform::screenRows(); }
  void requestScreenRows(int n) override { platform::requestScreenRows(n); }
  bool stdoutIsFile() override { return platform::stdoutIsFile(); }
};

RealTerminal& realTerminal() {
  static RealTerminal terminal;
  return terminal;
}

// The decimal number at the start of a value, 0 when there is none. A
// number too large for the field saturates instead of wrapping.
int leadingNumber(const LumString& value) {
  long long n = value.toLongLong();
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

char first(const LumString& value) { return value.charAt(1); }

}  // namespace

OptionParser::OptionParser(ArgumentList& arguments, ParserTerminal* terminal)
    : args_(arguments), terminal_(terminal != nullptr ? *terminal : realTerminal()) {}

bool OptionParser::parse() {
  Settings& s = settings();
  if (args_.tokenCount() < 2) return false;
  s.outputIsFile = terminal_.stdoutIsFile();

  LumString help = args_.firstSwitch('?');
  if (!help.isNull()) {
    s.helpRequested = true;
    s.helpTopic = first(help.upperCopy());
    return false;
  }

  s.startTime = platform::clock().now();
  if (args_.hasSwitch('`')) s.showOverlayUse = true;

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
  LumString exclusionDescription = buildFilterSwitches();
  parseInterrupts();
  applyPagingRule();
  return parseNameArgument(exclusionDescription);
}

void OptionParser::parseDriveSettings() {
  Settings& s = settings();
  for (LumString v = args_.firstSwitch(':'); !v.isNull(); v = args_.nextSwitch()) {
    if (v.length() == 0) {
      s.wildcardDriveListSet = false;
      s.wildcardDriveList = "";
      s.defaultDriveListSet = false;
      s.defaultDriveList = "";
      s.wildNetwork = s.wildCdrom = s.wildRamDrive = s.wildSubstitute = true;
      s.wildFloppy = false;
      continue;
    }
    v.toUpper();
    if (first(v) == '*') {
      s.wildcardDriveList = v.from(2);
      s.wildcardDriveListSet = s.wildcardDriveList.length() != 0;
    } else if (first(v) == '_') {
      s.defaultDriveList = v.from(2);
      s.defaultDriveListSet = s.defaultDriveList.length() != 0;
    } else {
      const bool on = first(v) != '!';
      for (char c : v.view()) {
        switch (c) {
          case 'C': s.wildCdrom = on; break;
          case 'F': s.wildFloppy = on; break;
          case 'N': s.wildNetwork = on; break;
          case 'R': s.wildRamDrive = on; break;
          case 'S': s.wildSubstitute = on; break;
          default: break;
        }
      }
    }
  }
}

void OptionParser::parseBeep() {
  Settings& s = settings();
  for (LumString v = args_.firstSwitch('b'); !v.isNull(); v = args_.nextSwitch()) {
    if (v.length() == 0) {
      s.beepDone = s.beepPrompt = s.beepFound = s.beepError = true;
      continue;
    }
    v.toUpper();
    s.beepFound = v.contains('F');
    s.beepPrompt = v.contains('P');
    s.beepDone = v.contains('D');
    s.beepError = v.contains('E');
  }
}

void OptionParser::parseRecursion() {
  SearchFlags& f = searchFlags();
  for (LumString v = args_.firstSwitch('r'); !v.isNull(); v = args_.nextSwitch())
    f.recursive = !f.recursive;
}

void OptionParser::parseFormat() {
  Settings& s = settings();
  // The first /f given alone ends the reading of /f: later ones are ignored.
  for (LumString v = args_.firstSwitch('f'); !v.isNull() && v.length() != 0;
       v = args_.nextSwitch()) {
    v.toUpper();
    const char kind = first(v);
    if (kind == 'S') {
      switch (v.charAt(2)) {
        case '!': s.showSummary = false; break;
        case '.': s.showSummary = true; s.showFiles = false; break;
        default: s.showSummary = !s.showSummary; break;
      }
      continue;
    }
    if (kind == 'M') {
      switch (v.charAt(2)) {
        case '!': s.showMeter = false; break;
        case 'P': s.meterType = MeterType::Path; s.showMeter = true; break;
        case 'S': s.meterType = MeterType::Spinner; s.showMeter = true; break;
        default:
          s.meterType = s.meterType == MeterType::Path ? MeterType::Spinner : MeterType::Path;
          break;
      }
      continue;
    }
    if (kind == 'H' || kind == '0') {
      setHostPathLayout(kind);
      continue;
    }
    LumString text("");
    if (kind == 'B' || kind == 'C' || kind == 'P' || kind == ',') {
      s.formatType = kind;
      text = v.from(2);
    } else {
      s.formatType = 'C';
    }
    if (text.length() != 0) {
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
  Settings& s = settings();
  s.formatType = kind;
  s.formatString = "P\\N";
  s.showSummary = false;
}

void OptionParser::parseExecute() {
  Settings& s = settings();
  // Only the first /e counts: one in the option variable wins.
  LumString v = args_.firstSwitch('e');
  if (v.isNull()) return;
  s.executeCommands = true;
  if (first(v) == '!') {
    s.confirmCommands = false;
    s.commandTemplate = v.from(2);
  } else {
    s.commandTemplate = v;
  }
  if (s.commandTemplate.length() == 0) s.commandTemplate = "%N";
}

void OptionParser::parseHidden() {
  SearchFlags& f = searchFlags();
  for (LumString v = args_.firstSwitch('h'); !v.isNull(); v = args_.nextSwitch()) {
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
  Settings& s = settings();
  for (LumString v = args_.firstSwitch('q'); !v.isNull(); v = args_.nextSwitch()) {
    if (v.length() == 0) {
      s.showExecuting = s.showFiles = s.showMeter = s.showSummary = s.showTitle = false;
      continue;
    }
    v.toUpper();
    s.showExecuting = s.confirmCommands;
    s.showFiles = v.contains('F');
    s.showMeter = v.contains('M');
    s.showSummary = v.contains('S');
    s.showTitle = v.contains('T');
  }
}

void OptionParser::parseVideoLines() {
  int lines = 0;
  for (LumString v = args_.firstSwitch('v'); !v.isNull(); v = args_.nextSwitch()) {
    // The screen as it is now decides, not a pending count, so two /v
    // alone do not cancel out.
    if (v.length() == 0) {
      lines = terminal_.screenRows() > 25 ? 25 : 50;
      continue;
    }
    switch (first(v)) {
      case '2': lines = 25; break;
      case '4': lines = 43; break;
      case '5': lines = 50; break;
      default: break;
    }
  }
  if (lines != 0) terminal_.requestScreenRows(lines);
  settings().pageLength = terminal_.screenRows() - 1;
}

void OptionParser::parsePause() {
  Settings& s = settings();
  for (LumString v = args_.firstSwitch('p'); !v.isNull(); v = args_.nextSwitch()) {
    v.toUpper();
    if (first(v) == 'D') {
      s.waitAtExit = !s.waitAtExit;
      continue;
    }
    s.pauseOutput = true;
    s.pageLength = v.length() == 0 ? terminal_.screenRows() - 1 : leadingNumber(v);
  }
  if (s.pageLength <= 0) {
    s.pauseOutput = false;
    s.pageLength = terminal_.screenRows() - 1;
  }
}

void OptionParser::parseGoto() {
  Settings& s = settings();
  for (LumString v = args_.firstSwitch('g'); !v.isNull(); v = args_.nextSwitch()) {
    if (v.length() == 0) {
      s.gotoMode = !s.gotoMode;
      s.gotoNth = 0;
    } else {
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
  Settings& s = settings();
  for (LumString v = args_.firstSwitch('1'); !v.isNull(); v = args_.nextSwitch()) {
    if (v.length() == 0) {
      s.findOneOnly = true;
      continue;
    }
    v.toUpper();
    s.onePerSet = true;
    s.onePerDrive = v.contains(':');
    if (v.contains('C')) {
      s.onePerDirectory = true;
      s.onePerArchive = true;
    } else {
      s.onePerDirectory = v.contains('R');
      s.onePerArchive = v.contains('Z');
    }
  }
}

void OptionParser::parseArchives() {
  Settings& s = settings();
  SearchFlags& f = searchFlags();
  for (LumString v = args_.firstSwitch('z'); !v.isNull(); v = args_.nextSwitch()) {
    v.toUpper();
    LumString extensions;
    if (first(v) == '.') {
      f.searchArchives = true;
      f.onlyArchives = true;
      extensions = v.from(2);
    } else {
      f.searchArchives = !f.searchArchives;
      extensions = v;
    }
    f.archiveExtensions =
        extensions.length() != 0 ? extensions : LumString("EXE,ZIP,COM,ARC,LZH,ZOO,ARJ,PAK");
    s.archiveSwitchGiven = true;
  }
  // Comma output without archives would carry an always-empty column.
  if (s.formatType == ',' && !f.searchArchives) s.formatString.removeChars(LumString("Z"));
}

LumString OptionParser::buildFilterSwitches() {
  Settings& s = settings();
  LumString exclusionDescription("");
  for (char letter : kFilterSwitchOrder) {
    FilterSwitchFactory make = filterSwitch(letter);
    if (make == nullptr) continue;
    std::unique_ptr<OptionFilter> filter = make(args_);
    if (filter->process() == 0) continue;
    LumString description = filter->description();
    searchCriteria().addList(filter->list());
    switch (letter) {
      case '$':
        s.textDescription = description;
        s.textFilterGiven = true;
        break;
      case 'd': s.dateDescription = description; break;
      case 't': s.timeDescription = description; break;
      case 'a': s.attributeDescription = description; break;
      case 's': s.sizeDescription = description; break;
      case 'x':
        exclusionDescription = description;
        searchFlags().acceptAll = false;
        break;
      default: break;
    }
  }
  return exclusionDescription;
}

void OptionParser::parseInterrupts() {
  Settings& s = settings();
  for (LumString v = args_.firstSwitch('!'); !v.isNull(); v = args_.nextSwitch()) {
    if (v.length() == 0) {
      s.interruptsAllowed = false;
      continue;
    }
    v.toUpper();
    s.interruptsAllowed = !v.contains('I');
    s.quitKeyAllowed = !v.contains('Q');
    s.skipKeyAllowed = !v.contains('S');
    s.gotoKeyAllowed = !v.contains('G');
  }
  if (!s.interruptsAllowed) s.quitKeyAllowed = s.skipKeyAllowed = s.gotoKeyAllowed = false;
}

void OptionParser::applyPagingRule() {
  Settings& s = settings();
  // Pausing a screenful at a time is pointless when nothing is listed, when
  // commands run, or when the lines go to a file; an explicit other page
  // length is kept.
  if ((!s.showFiles || s.executeCommands || s.outputIsFile) &&
      s.pageLength == terminal_.screenRows() - 1)
    s.pauseOutput = false;
}

bool OptionParser::parseNameArgument(const LumString& exclusionDescription) {
  Settings& s = settings();
  SearchFlags& f = searchFlags();
  NameMaskFilter name(args_);
  const std::size_t groups = name.process();
  if (groups == 0) return false;

  s.nameDescription = name.description();
  LumString mask(name.mask());
  // The directory listing applies a plain mask itself; isDosMask may
  // complete it ("AB*" becomes "AB*.*").
  f.maskHandledBySearch = f.maskHandledBySearch && groups == 1 && name.isDosMask(mask);
  if (!f.maskHandledBySearch) {
    mask = "*.*";
    f.acceptAll = false;
  }
  s.searchMask = mask;
  // Archive members are not selected by the directory listing, so they need
  // the name filter even when the listing applies the mask.
  if (!f.maskHandledBySearch || (f.searchArchives && !mask.equals("*.*")))
    searchCriteria().addList(name.list());
  if (exclusionDescription.length() != 0)
    s.nameDescription = s.nameDescription + "\n" + exclusionDescription;
  return true;
}
