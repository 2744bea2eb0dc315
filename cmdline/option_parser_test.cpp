/*
 * Runs OptionParser against a fake terminal and a fixed clock, then compares the fields it writes
 * with expected "field=value" text. Each table row builds a fresh ArgumentList from an option text
 * and a command line, parses it, and checks only the fields its expectation names. A separate case
 * list checks command lines that must be refused and the help topic they set. The filter switch
 * tests swap the registered factories for recording ones, so the order they are built in, the
 * summary setting they see and the number of filters in the chain can be checked.
 */
#include "cmdline/option_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/filter_switches.h"
#include "core/argument_list.h"
#include "core/filter.h"
#include "core/settings.h"
#include "filters/search_criteria.h"
#include "platform/clock.h"

namespace {

// Stands in for the screen. A request also changes rows, so later screenRows calls see the new
// size, as the interface requires.
class FakeTerminal : public ParserTerminal {
 public:
  int rows = 25;
  bool toFile = false;
  // Each n passed to requestScreenRows, in call order; an empty list shows as an empty
  // screenRequests field.
  std::vector<int> requests;

  int screenRows() override { return rows; }
  void requestScreenRows(int n) override {
    requests.push_back(n);
    rows = n;
  }
  bool stdoutIsFile() override { return toFile; }
};

// Booleans and text become strings so every field fits one string map and compares as text.
std::string flag(bool b) { return b ? "1" : "0"; }
std::string text(std::string_view s) { return std::string(s); }

// Every field the parser writes, by name.
std::map<std::string, std::string> snapshot(const Settings& s, const SearchFlags& f,
                                            const SearchCriteria& criteria,
                                            const FakeTerminal& terminal) {
  // The separator goes only before the second and later numbers: requests 50 then 25 give "50,25".
  std::string requests;
  for (int n : terminal.requests) requests += (requests.empty() ? "" : ",") + std::to_string(n);
  return {
      {"helpRequested", flag(s.helpRequested)},
      {"helpTopic", s.helpTopic == 0 ? "0" : std::string(1, s.helpTopic)},
      {"showOverlayUse", flag(s.showOverlayUse)},
      {"wildcardDriveList", s.wildcardDriveList.value_or("<none>")},
      {"defaultDriveList", s.defaultDriveList.value_or("<none>")},
      {"wildFloppy", flag(s.wildFloppy)},
      {"wildNetwork", flag(s.wildNetwork)},
      {"wildCdrom", flag(s.wildCdrom)},
      {"wildRamDrive", flag(s.wildRamDrive)},
      {"wildSubstitute", flag(s.wildSubstitute)},
      {"beepDone", flag(s.beepDone)},
      {"beepPrompt", flag(s.beepPrompt)},
      {"beepFound", flag(s.beepFound)},
      {"beepError", flag(s.beepError)},
      {"formatType", std::string(1, s.formatType)},
      {"formatString", text(s.formatString)},
      {"showSummary", flag(s.showSummary)},
      {"showMeter", flag(s.showMeter)},
      {"showFiles", flag(s.showFiles)},
      {"showTitle", flag(s.showTitle)},
      {"showExecuting", flag(s.showExecuting)},
      {"meterType", s.meterType == MeterType::Path ? "path" : "spinner"},
      {"executeCommands", flag(s.executeCommands)},
      {"confirmCommands", flag(s.confirmCommands)},
      {"commandTemplate", text(s.commandTemplate)},
      {"pauseOutput", flag(s.pauseOutput)},
      {"pageLength", std::to_string(s.pageLength)},
      {"waitAtExit", flag(s.waitAtExit)},
      {"gotoMode", flag(s.gotoMode)},
      {"gotoNth", std::to_string(s.gotoNth)},
      {"findOneOnly", flag(s.findOneOnly)},
      {"onePerSet", flag(s.onePerSet)},
      {"onePerDrive", flag(s.onePerDrive)},
      {"onePerDirectory", flag(s.onePerDirectory)},
      {"onePerArchive", flag(s.onePerArchive)},
      {"archiveSwitchGiven", flag(s.archiveSwitchGiven)},
      {"textFilterGiven", flag(s.textFilterGiven)},
      {"interruptsAllowed", flag(s.interruptsAllowed)},
      {"quitKeyAllowed", flag(s.quitKeyAllowed)},
      {"skipKeyAllowed", flag(s.skipKeyAllowed)},
      {"gotoKeyAllowed", flag(s.gotoKeyAllowed)},
      {"outputIsFile", flag(s.outputIsFile)},
      {"searchMask", text(s.searchMask)},
      {"nameDescription", text(s.nameDescription)},
      {"startTime", std::to_string(s.startTime)},
      {"recursive", flag(f.recursive)},
      {"searchArchives", flag(f.searchArchives)},
      {"onlyArchives", flag(f.onlyArchives)},
      {"searchHiddenDirectories", flag(f.searchHiddenDirectories)},
      {"onlyHiddenDirectories", flag(f.onlyHiddenDirectories)},
      {"archiveExtensions", text(f.archiveExtensions)},
      {"maskHandledBySearch", flag(f.maskHandledBySearch)},
      {"acceptAll", flag(f.acceptAll)},
      {"screenRows", std::to_string(terminal.rows)},
      {"screenRequests", requests},
      {"criteria", std::to_string(criteria.chain().count())},
  };
}

// Checks "field=value;field=value" against the snapshot.
void expectFields(const std::map<std::string, std::string>& actual, const std::string& expected) {
  // Takes one semicolon-separated pair at a time, with the string's end as the last separator. For
  // "a=1;b=2" the first pass takes "a=1" and sets i to 4; the second finds no ';' and takes "b=2".
  std::size_t i = 0;
  while (i < expected.size()) {
    std::size_t j = expected.find(';', i);
    if (j == std::string::npos) j = expected.size();
    std::string pair = expected.substr(i, j - i);
    i = j + 1;
    std::size_t eq = pair.find('=');
    // An ASSERT here returns only from this helper, so the rest of this row is skipped while the
    // table runner goes on with the next row.
    ASSERT_NE(eq, std::string::npos) << pair;
    std::string field = pair.substr(0, eq);
    auto it = actual.find(field);
    // An unknown name fails instead of being ignored, so a misspelt field cannot pass unnoticed.
    ASSERT_NE(it, actual.end()) << "no field " << field;
    // The value is everything after the first '=', so it may hold '=' or a newline but never ';'.
    EXPECT_EQ(it->second, pair.substr(eq + 1)) << field;
  }
}

class OptionParserTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    platform::setClock(nullptr);
    reset();
  }
  // Gives every parse default settings, default flags and a new criteria object, and points the
  // platform clock at clock_. The expected startTime, 1700000000, matches that clock.
  void reset() {
    settings_ = Settings();
    flags_ = SearchFlags();
    // A new object each time, so filters from one row's parse do not add to the next row's count.
    criteria_ = std::make_unique<SearchCriteria>();
    platform::setClock(&clock_);
  }

  // The path "/usr/bin/qry" yields the base name QRY. The options text is placed before the
  // command line, as the option variable would be. The list stays in args_ until the next parse.
  bool parse(const char* options, const char* commandLine) {
    args_ = std::make_unique<ArgumentList>("/usr/bin/qry", options, commandLine, "Scoutrel", "QRY");
    // The fixture's terminal and factory table are used, so FilterSwitchTest's replaced factories
    // take effect.
    return OptionParser(*args_, settings_, flags_, *criteria_, &terminal_, &switches_).parse();
  }

  Settings settings_;
  SearchFlags flags_;
  std::unique_ptr<SearchCriteria> criteria_;
  FilterSwitches switches_;
  platform::FixedClock clock_{1700000000};
  FakeTerminal terminal_;
  std::unique_ptr<ArgumentList> args_;
};

// One table case: rows and toFile set up the fake terminal, and expected names only the fields
// this row checks.
struct Row {
  const char* options;  // the option variable
  const char* commandLine;
  int rows;
  bool toFile;
  const char* expected;
};

// Friend-free access to the protected helpers for the table runner.
class OptionParserTableTest : public OptionParserTest {
 protected:
  // Every row starts from reset() and must parse to true, so each table row carries a name
  // argument.
  template <std::size_t N>
  void run(const Row (&rows)[N]) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string("QRYOPT=\"") + row.options + "\" line=\"" + row.commandLine + "\"");
      reset();
      // A new FakeTerminal clears the requests the previous row logged.
      terminal_ = FakeTerminal();
      terminal_.rows = row.rows;
      terminal_.toFile = row.toFile;
      EXPECT_TRUE(parse(row.options, row.commandLine));
      expectFields(snapshot(settings_, flags_, *criteria_, terminal_), row.expected);
    }
  }
};

}  // namespace

// The first row fixes the defaults for a lone name on a 25-line screen, including a page length
// one less than the screen. The second row shows that redirected output sets outputIsFile, and the
// third expects showOverlayUse from /`, /k and /y together.
TEST_F(OptionParserTableTest, DefaultsWithANameOnly) {
  static const Row rows[] = {
      {"", "X", 25, false,
       "formatType=C;formatString=NSDTAPZ;showSummary=1;showMeter=1;showFiles=1;"
       "showTitle=1;pauseOutput=0;pageLength=24;recursive=1;searchMask=X;"
       "maskHandledBySearch=1;acceptAll=1;criteria=0;outputIsFile=0;screenRequests=;"
       "startTime=1700000000;nameDescription=Name: X\n"},
      {"", "X", 25, true, "outputIsFile=1"},
      {"", "X /` /k /y", 25, false, "showOverlayUse=1"},
  };
  run(rows);
}

// Many switches flip their current value at each occurrence. Repeated in the option variable and
// on the command line, /r leaves recursion on, and /h /h or /z /z cancel in the same way.
TEST_F(OptionParserTableTest, TogglesAndLastOneWins) {
  // Values after a letter pick parts. /b alone sets all four beeps, while letters name the ones to
  // set. A '.' means "only" for /h and /z. /z extensions come out upper-cased, and /z. twice does
  // not cancel.
  static const Row rows[] = {
      {"/r", "X /r", 25, false, "recursive=1"},
      {"", "X /r", 25, false, "recursive=0"},
      {"", "X /R3 /r /r", 25, false, "recursive=0"},
      {"", "X /bd /bf", 25, false, "beepFound=1;beepDone=0;beepPrompt=0;beepError=0"},
      {"/bpe", "X", 25, false, "beepFound=0;beepDone=0;beepPrompt=1;beepError=1"},
      {"", "X /b", 25, false, "beepFound=1;beepDone=1;beepPrompt=1;beepError=1"},
      {"", "X /h", 25, false, "searchHiddenDirectories=0;onlyHiddenDirectories=0"},
      {"", "X /h.", 25, false, "searchHiddenDirectories=1;onlyHiddenDirectories=1"},
      {"", "X /h. /h", 25, false, "searchHiddenDirectories=0;onlyHiddenDirectories=0"},
      {"", "X /h /h", 25, false, "searchHiddenDirectories=1"},
      {"", "X /1", 25, false, "findOneOnly=1;onePerSet=0"},
      {"", "X /1:", 25, false,
       "findOneOnly=0;onePerSet=1;onePerDrive=1;onePerDirectory=0;onePerArchive=0"},
      {"", "X /1c", 25, false, "onePerSet=1;onePerDrive=0;onePerDirectory=1;onePerArchive=1"},
      {"", "X /1r", 25, false, "onePerDirectory=1;onePerArchive=0"},
      {"", "X /1:z", 25, false, "onePerDrive=1;onePerDirectory=0;onePerArchive=1"},
      {"", "X /z", 25, false,
       "searchArchives=1;onlyArchives=0;archiveSwitchGiven=1;"
       "archiveExtensions=EXE,ZIP,COM,ARC,LZH,ZOO,ARJ,PAK"},
      {"", "X /z /z", 25, false, "searchArchives=0;archiveSwitchGiven=1"},
      {"", "X /z.zip,arj", 25, false, "searchArchives=1;onlyArchives=1;archiveExtensions=ZIP,ARJ"},
      {"", "X /z. /z.", 25, false, "searchArchives=1;onlyArchives=1"},
      {"", "X /zzip", 25, false, "searchArchives=1;archiveExtensions=ZIP"},
  };
  run(rows);
}

// /s! turns the summary off and /s. keeps only the summary. Letters after /q name what stays
// shown: bare /q hides all five, and /qFmSt shows them all.
TEST_F(OptionParserTableTest, FormatAndQuiet) {
  // The option-variable row and the command-line row give the same summary, because /q is read
  // after /f. A bare /f stops later /f switches from being read. In the third such row, /fs! from
  // the option variable was read first, so the summary stays off.
  static const Row rows[] = {
      // /q is applied after /f wherever the two stand.
      {"/fs!", "X /qs", 25, false,
       "showSummary=1;showFiles=0;showMeter=0;showTitle=0;showExecuting=1"},
      {"/qs", "X /fs!", 25, false, "showSummary=1"},
      {"", "X /fs", 25, false, "showSummary=0"},
      {"", "X /fs /fs", 25, false, "showSummary=1"},
      {"", "X /fs.", 25, false, "showSummary=1;showFiles=0"},
      {"", "X /fs! /fs.", 25, false, "showSummary=1;showFiles=0"},
      {"", "X /fb", 25, false, "formatType=B;formatString=1_P\\N_2_3_4_5_6_7_8_9;showSummary=0"},
      {"", "X /fb1_p\\n", 25, false, "formatType=B;formatString=1_P\\N;showSummary=1"},
      {"", "X /fp", 25, false, "formatType=P;formatString=P\\N"},
      {"", "X /fcnsd", 25, false, "formatType=C;formatString=NSD"},
      // Host paths for pipelines: no summary; a later layout keeps it off.
      {"", "X /fh", 25, false, "formatType=H;showSummary=0;showFiles=1"},
      {"", "X /f0", 25, false, "formatType=0;showSummary=0;showFiles=1"},
      {"", "X /fH /fc", 25, false, "formatType=C;formatString=NSDTAPZ;showSummary=0"},
      {"", "X /f0 /fs", 25, false, "formatType=0;showSummary=1"},
      {"", "X /fpabc /fx", 25, false, "formatType=C;formatString=NSDTAPZ"},
      // The first /f alone ends the reading of /f.
      {"", "X /f /fs!", 25, false, "showSummary=1;formatType=C"},
      {"", "X /fb /f /fs", 25, false, "showSummary=0;formatType=B"},
      {"/fs!", "X /f /fs", 25, false, "showSummary=0"},
      {"", "X /fm!", 25, false, "showMeter=0;meterType=path"},
      {"", "X /fm! /fms", 25, false, "showMeter=1;meterType=spinner"},
      {"", "X /fm", 25, false, "showMeter=1;meterType=spinner"},
      {"", "X /fms /fmp", 25, false, "meterType=path"},
      // Comma layout: no archive column unless archives are searched.
      {"", "X /f,", 25, false, "formatType=,;formatString=NSDTAP"},
      {"", "X /f, /z", 25, false, "formatType=,;formatString=NSDTAPZ"},
      {"", "X /f,nzsz", 25, false, "formatString=NS"},
      {"", "X /fcnz", 25, false, "formatString=NZ"},
      {"", "X /q", 25, false, "showSummary=0;showFiles=0;showMeter=0;showTitle=0;showExecuting=0"},
      {"", "X /qFmSt", 25, false,
       "showSummary=1;showFiles=1;showMeter=1;showTitle=1;showExecuting=1"},
      {"", "X /e! /qf", 25, false,
       "showExecuting=0;showFiles=1;showSummary=0;showMeter=0;showTitle=0"},
  };
  run(rows);
}

// Only the first /e counts. The option variable's /e"copy %f a:" wins over /edel, and its quotes
// are dropped by the tokenizer. A bare /e gives the template %N with confirmation. One '!' turns
// confirmation off, and a second stays in the template. The '-' prefix and an upper-case letter
// also match.
TEST_F(OptionParserTableTest, ExecuteFirstOccurrenceOnly) {
  static const Row rows[] = {
      {"/e\"copy %f a:\"", "X /edel", 25, false,
       "executeCommands=1;confirmCommands=1;commandTemplate=copy %f a:"},
      {"", "X /e /e!del", 25, false, "executeCommands=1;confirmCommands=1;commandTemplate=%N"},
      {"", "X /e!", 25, false, "executeCommands=1;confirmCommands=0;commandTemplate=%N"},
      {"", "X -EMyTool", 25, false, "confirmCommands=1;commandTemplate=MyTool"},
      {"", "X /e!!x", 25, false, "confirmCommands=0;commandTemplate=!x"},
  };
  run(rows);
}

// The page length follows the screen as one less than its rows. With 31 rows, /p30 equals the
// full-screen length, so output to a file turns pausing off; with 25 rows, 30 differs from 24 and
// stays.
TEST_F(OptionParserTableTest, ScreenLinesAndPaging) {
  // /v asks for 50 lines at 25 and for 25 at 43 or 50. A number picks a size: 4 gives 43, 2 gives
  // 25, and 9 asks for nothing. A /p value of zero, one that is not a number or one that is
  // negative leaves pausing off. A huge value clamps to 2147483647. A bare /g forces a page length
  // of 1 with pausing, and /gN only records N.
  static const Row rows[] = {
      {"", "X /v", 25, false, "screenRequests=50;screenRows=50;pageLength=49"},
      {"", "X /v", 43, false, "screenRequests=25;pageLength=24"},
      {"", "X /v", 50, false, "screenRequests=25;pageLength=24"},
      // The screen as it is decides each time: two /v do not cancel out.
      {"", "X /v /v", 25, false, "screenRequests=50"},
      {"", "X /v4", 25, false, "screenRequests=43;pageLength=42"},
      {"", "X /v5 /v2", 50, false, "screenRequests=25"},
      {"", "X /v9", 43, false, "screenRequests=;pageLength=42"},
      {"", "X", 31, false, "screenRequests=;pageLength=30"},
      {"", "X /p", 25, false, "pauseOutput=1;pageLength=24"},
      {"", "X /p /v", 25, false, "pauseOutput=1;pageLength=49"},
      {"", "X /p0", 25, false, "pauseOutput=0;pageLength=24"},
      {"", "X /pabc", 25, false, "pauseOutput=0;pageLength=24"},
      {"", "X /p-5", 25, false, "pauseOutput=0;pageLength=24"},
      {"", "X /p30", 25, false, "pauseOutput=1;pageLength=30"},
      {"", "X /p99999999999", 25, false, "pauseOutput=1;pageLength=2147483647"},
      {"", "X /p10 /p0", 25, false, "pauseOutput=0;pageLength=24"},
      {"", "X /pd", 25, false, "waitAtExit=1;pauseOutput=0"},
      {"", "X /pd /pd", 25, false, "waitAtExit=0"},
      {"", "X /g", 25, false, "gotoMode=1;gotoNth=0;pageLength=1;pauseOutput=1"},
      {"", "X /g /g", 25, false, "gotoMode=0;pageLength=24;pauseOutput=0"},
      {"", "X /g3", 25, false, "gotoMode=1;gotoNth=3;pageLength=24;pauseOutput=0"},
      {"", "X /g3 /g", 25, false, "gotoMode=0;gotoNth=0"},
      {"", "X /gx", 25, false, "gotoMode=1;gotoNth=0;pageLength=1;pauseOutput=1"},
      // Nothing listed, commands run, or output to a file: no pausing at a
      // full screen, but an explicit other length stays.
      {"", "X /p /q", 25, false, "pauseOutput=0"},
      {"", "X /p /qs", 25, false, "pauseOutput=0"},
      {"", "X /p /qf", 25, false, "pauseOutput=1"},
      {"", "X /p /e", 25, false, "pauseOutput=0"},
      {"", "X /p", 25, true, "pauseOutput=0"},
      {"", "X /p30 /q", 25, false, "pauseOutput=1;pageLength=30"},
      {"", "X /p30", 25, true, "pauseOutput=1;pageLength=30"},
      {"", "X /p30", 31, true, "pauseOutput=0;pageLength=30"},
      {"", "X /g /q", 25, false, "pauseOutput=1;pageLength=1"},
  };
  run(rows);
}

// /! alone or /!i turns every key off, while other letters turn off just the named keys. In the
// drive rows, a final bare /: undoes everything before it, a bare /:* or /:_ clears only its list,
// and a bare /:! changes nothing.
TEST_F(OptionParserTableTest, InterruptsAndDriveSettings) {
  static const Row rows[] = {
      {"", "X /!", 25, false,
       "interruptsAllowed=0;quitKeyAllowed=0;skipKeyAllowed=0;gotoKeyAllowed=0"},
      {"", "X /!q", 25, false,
       "interruptsAllowed=1;quitKeyAllowed=0;skipKeyAllowed=1;gotoKeyAllowed=1"},
      {"", "X /!sg", 25, false,
       "interruptsAllowed=1;quitKeyAllowed=1;skipKeyAllowed=0;gotoKeyAllowed=0"},
      {"", "X /!i", 25, false,
       "interruptsAllowed=0;quitKeyAllowed=0;skipKeyAllowed=0;gotoKeyAllowed=0"},
      {"", "X /! /!q", 25, false, "interruptsAllowed=1;quitKeyAllowed=0;skipKeyAllowed=1"},
      {"", "X /:!fcn", 25, false,
       "wildFloppy=0;wildCdrom=0;wildNetwork=0;wildRamDrive=1;wildSubstitute=1"},
      {"", "X /:fr", 25, false, "wildFloppy=1;wildRamDrive=1;wildNetwork=1"},
      {"", "X /:!rs /:n", 25, false, "wildRamDrive=0;wildSubstitute=0;wildNetwork=1"},
      {"/:!rsnc /:f /:*c-f /:_ab", "X /:", 25, false,
       "wildFloppy=0;wildCdrom=1;wildNetwork=1;wildRamDrive=1;wildSubstitute=1;"
       "wildcardDriveList=<none>;defaultDriveList=<none>"},
      {"", "X /:*c-f", 25, false, "wildcardDriveList=C-F"},
      {"/:*C-F /:_AB /:!n", "X /:*", 25, false,
       "wildcardDriveList=<none>;defaultDriveList=AB;wildNetwork=0"},
      {"/:*C-F /:_AB /:!n", "X /:_", 25, false, "wildcardDriveList=C-F;defaultDriveList=<none>"},
      {"/:*C-F /:_AB /:!n", "X /:!", 25, false,
       "wildcardDriveList=C-F;defaultDriveList=AB;wildNetwork=0;wildCdrom=1;wildFloppy=0"},
  };
  run(rows);
}

// The name loses its drive and path and is upper-cased, and a missing extension becomes ".*".
// Masks the listing cannot apply, such as '?', brackets, letters before a '*' in the extension, or
// a second name, become a chain filter over *.*. With /z, a plain mask other than *.* also joins
// the chain.
TEST_F(OptionParserTableTest, NameArgument) {
  static const Row rows[] = {
      {"", "c:\\*.txt", 25, false, "searchMask=*.TXT;maskHandledBySearch=1;acceptAll=1;criteria=0"},
      {"", "AB*", 25, false, "searchMask=AB*.*;maskHandledBySearch=1;criteria=0"},
      {"", "A*.B*", 25, false, "searchMask=A*.B*;maskHandledBySearch=1"},
      {"", "C:", 25, false, "searchMask=*.*;maskHandledBySearch=1;criteria=0"},
      // Masks the listing cannot apply are tested by the filter chain.
      {"", "*.A*BC", 25, false, "searchMask=*.*;maskHandledBySearch=0;acceptAll=0;criteria=1"},
      {"", "*.[com,exe]", 25, false, "searchMask=*.*;maskHandledBySearch=0;criteria=1"},
      {"", "??.TXT", 25, false, "searchMask=*.*;maskHandledBySearch=0;criteria=1"},
      // Two name arguments: two groups, so the chain decides.
      {"", "*.TXT *.DOC", 25, false, "searchMask=*.*;maskHandledBySearch=0;criteria=1"},
      // Archive members need the name filter even for a plain mask...
      {"", "*.TXT /z", 25, false, "searchMask=*.TXT;maskHandledBySearch=1;acceptAll=1;criteria=1"},
      // ... unless it takes everything.
      {"", "*.* /z", 25, false, "searchMask=*.*;maskHandledBySearch=1;criteria=0"},
      {"", "*.TXT /x*.BAK", 25, false,
       "searchMask=*.TXT;acceptAll=0;criteria=1;"
       "nameDescription=Name: *.TXT\n\n  But not: *.BAK\n"},
      // Without the summary there are no descriptions.
      {"", "*.TXT /x*.BAK /q", 25, false, "acceptAll=0;criteria=1;nameDescription="},
      // A built-in value switch: its filter joins the chain and the
      // listing may no longer pass every entry.
      {"", "*.TXT /s1K-", 25, false,
       "searchMask=*.TXT;maskHandledBySearch=1;acceptAll=0;criteria=1"},
  };
  run(rows);
}

TEST_F(OptionParserTest, RejectedCommandLines) {
  static const struct {
    const char* options;
    const char* commandLine;
    bool helpRequested;
    char helpTopic;
  } cases[] = {
      {"", "", false, 0},         {"", "/s1K-", false, 0}, {"/r", "/s1K- /b", false, 0},
      {"", "/?", true, 0},        {"", "X /?", true, 0},   {"", "-?t", true, 'T'},
      {"", "/?? /?b", true, '?'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " | " + c.commandLine);
    reset();
    EXPECT_FALSE(parse(c.options, c.commandLine));
    EXPECT_EQ(settings_.helpRequested, c.helpRequested);
    EXPECT_EQ(settings_.helpTopic, c.helpTopic);
  }
}

namespace {

// A filter switch that records when it is built and what it sees.
std::string gBuildOrder;

// Passes every item, so a recorded switch adds to the chain count without changing what is found.
class AcceptEverything : public Filter {
 public:
  bool test(const FoundItem& /*item*/) override { return true; }
};

class RecordingSwitch : public OptionFilter {
 public:
  RecordingSwitch(ArgumentList& owner, char letter, const SwitchTargets& targets)
      : OptionFilter(owner, letter, targets.settings, targets.flags) {}
  // Logs the letter each time the parser asks. An absent switch returns 0 and adds nothing.
  // Otherwise it adds one filter and a description such as "$=abc+", where '+' means describing()
  // was true.
  std::size_t process() override {
    gBuildOrder += letter();
    std::optional<std::string> value = readArgument();
    if (!value) return 0;
    list_.addFilter(std::make_unique<AcceptEverything>());
    description_ = std::string(1, letter()) + "=" + *value + (describing() ? "+" : "-");
    return list_.count();
  }
  void parseElement(const std::string& /*element*/, std::string& /*description*/,
                    FilterList& /*group*/) override {}
};

// Each letter gets its own instantiation, so the factories compare as distinct function pointers.
template <char kLetter>
std::unique_ptr<OptionFilter> makeRecording(ArgumentList& owner, const SwitchTargets& targets) {
  return std::make_unique<RecordingSwitch>(owner, kLetter, targets);
}

class FilterSwitchTest : public OptionParserTest {
 protected:
  // gBuildOrder is global, so it is cleared for each test before the factories are replaced in the
  // fixture's table.
  void SetUp() override {
    OptionParserTest::SetUp();
    gBuildOrder.clear();
    switches_.replace('$', &makeRecording<'$'>);
    switches_.replace('d', &makeRecording<'d'>);
    switches_.replace('t', &makeRecording<'t'>);
    switches_.replace('a', &makeRecording<'a'>);
    switches_.replace('s', &makeRecording<'s'>);
    switches_.replace('x', &makeRecording<'x'>);
  }
};

}  // namespace

TEST_F(FilterSwitchTest, BuiltInOrderDescriptionsAndCriteria) {
  ASSERT_TRUE(parse("/s1", "X /x*.BAK /$abc /fs! /qs /d"));
  // Every registered letter is asked, in the fixed order, once.
  EXPECT_EQ(gBuildOrder, "$dtasx");
  // /s1 from the option variable and a bare /d, which has an empty value, both describe. Absent
  // switches give an empty or unset description. The four filters come from $, d, s and x, while
  // the plain mask X stays with the listing.
  const Settings& s = settings_;
  // The switches see the final summary setting (/qs after /fs!).
  EXPECT_EQ(s.textDescription, std::optional<std::string>("$=abc+"));
  EXPECT_EQ(s.attributeDescription, std::nullopt);  // not given: not printed
  EXPECT_TRUE(s.textFilterGiven);
  EXPECT_EQ(s.dateDescription, "d=+");
  EXPECT_EQ(s.timeDescription, "");
  EXPECT_EQ(s.sizeDescription, "s=1+");
  EXPECT_EQ(s.nameDescription, "Name: X\n\nx=*.BAK+");
  // Four switches given, the plain name mask is left to the listing.
  EXPECT_EQ(criteria_->chain().count(), 4u);
  EXPECT_FALSE(flags_.acceptAll);
}

// With '$' unregistered, that letter is never asked and /$abc adds nothing. The '-' in "s=5-"
// shows that /fs! left the summary off when the switches were built.
TEST_F(FilterSwitchTest, AbsentAndUnregisteredSwitchesAddNothing) {
  switches_.replace('$', nullptr);
  ASSERT_TRUE(parse("", "X /$abc /s5 /fs!"));
  EXPECT_EQ(gBuildOrder, "dtasx");
  EXPECT_FALSE(settings_.textFilterGiven);
  EXPECT_EQ(settings_.sizeDescription, "s=5-");
  EXPECT_EQ(criteria_->chain().count(), 1u);
  // Only the exclusion switch clears the shortcut here; the value filters
  // clear it themselves while they parse.
  EXPECT_TRUE(flags_.acceptAll);
}

// Lookups ignore case. Replacing an unregistered letter returns nullptr and registers nothing.
// Replacing a registered one returns the previous factory, and another table keeps its own
// built-in factory.
TEST(FilterSwitches, Registry) {
  FilterSwitches switches;
  EXPECT_NE(switches.factory('x'), nullptr);
  EXPECT_EQ(switches.factory('X'), switches.factory('x'));
  EXPECT_EQ(switches.factory('q'), nullptr);
  EXPECT_EQ(switches.replace('q', &makeRecording<'q'>), nullptr);
  EXPECT_EQ(switches.factory('q'), nullptr);
  FilterSwitchFactory previous = switches.replace('S', &makeRecording<'s'>);
  EXPECT_EQ(switches.factory('s'), &makeRecording<'s'>);
  // Another table keeps the built-in factory.
  EXPECT_EQ(FilterSwitches().factory('s'), previous);
  EXPECT_EQ(switches.replace('s', previous), &makeRecording<'s'>);
  EXPECT_EQ(switches.factory('s'), previous);
}
