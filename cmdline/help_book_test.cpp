/*
 * Tests the help book's fixed texts, line counts and key-to-page mapping, then drives the pager
 * and menus with a scripted keyboard and captures all they write to standard error. Each test
 * builds a HelpBook with explicit rows and paging, sets linesLeft by hand where the pager itself
 * is tested, queues keys with type(), and compares the capture with text rebuilt from the book
 * plus the expected filler lines and prompts. The fixture clears the global keyboard after each
 * test, so no test reads another's keys. Captured standard error is a file, so the banner test
 * takes the unpaged path.
 */
#include "cmdline/help_book.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/keyboard.h"

namespace {

// Runs fn with standard error sent to a temporary file and returns what was
// written there.
std::string captureStderr(const std::function<void()>& fn) {
  // mkstemp replaces the trailing XXXXXX in place, so the pattern must be a writable array; the
  // filled-in name is reused by unlink below.
  char path[] = "/tmp/qry_help_test_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) ADD_FAILURE() << "mkstemp failed";
  // The real standard error is duplicated first so it can be restored after fn; dup2 then points
  // descriptor 2 at the temporary file.
  const int saved = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  fn();
  // Restored before reading back, so anything written after this point goes to the real standard
  // error again.
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string out;
  // After dup2 both descriptors share one file offset, which sits at the end after fn's writes, so
  // it is rewound before reading.
  lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fd);
  // The name is removed only after the file is closed.
  unlink(path);
  return out;
}

// Splits on line ends without keeping them: "a\n\nb" gives {"a", "", "b"}, and "a\n" gives {"a"},
// not {"a", ""}.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Only an unterminated tail adds a last line, so a text ending in a line end has as many lines
  // as line ends.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// at(0) throws for a text with no lines, so an empty text fails the test instead of reading past
// the vector.
std::string firstLine(const std::string& text) { return linesOf(text).at(0); }

// Counts non-overlapping matches, because each search resumes after the previous match: "aaa"
// holds "aa" once.
std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(needle); pos != std::string::npos;
       pos = text.find(needle, pos + needle.size())) {
    ++n;
  }
  return n;
}

// n line ends, the shape of the pager's filler; n must not be negative, as the conversion to
// size_t would make it enormous.
std::string blankLines(int n) { return std::string(static_cast<std::size_t>(n), '\n'); }

// Columns taken by a line on an 80-column screen, tabs stopping every 8.
int columnsOf(const std::string& line) {
  int col = 0;
  // A tab moves to the next multiple of 8: from column 3 to 8, from 8 to 16, so "ab\tc" takes 9
  // columns.
  for (char c : line) col = c == '\t' ? (col / 8 + 1) * 8 : col + 1;
  return col;
}

// Expected prompt texts are spelled out here so the exported constants and the book's copies are
// checked byte for byte.
const std::string kMainPrompt =
    "Press <E>xamples; Options: <A>ll <I>ndividual; <F>ormat; <L>ogic; <ESC> (Quit)";
const std::string kOptionPrompt =
    "Press option letter/character for specific help or <ESC> to quit.";
const std::string kReturnPrompt = "Press any key to return to option help menu.";
const std::string kMorePrompt = "Press any key for more or <ESC> to quit";
const std::string kLogicNote =
    "\n   - Mulitple filters are logically OR'd or AND'd as follows:\n"
    "\t- OR'd if within one option switch (separated by \",\" or \"'\")\n"
    "\t- AND'd if multiple option switches used\n";
const std::string kAssumptionNote = "   - Assumptions are made for missing elements.\n";

// All 28 texts in enum order; tests treat the first 25 as topics and the first 20 as option pages,
// which depends on this order.
constexpr HelpText kAllTexts[] = {
    HelpText::kPageOne,      HelpText::kPageColon,      HelpText::kPageDollar,
    HelpText::kPageQuestion, HelpText::kPageBang,       HelpText::kPageA,
    HelpText::kPageB,        HelpText::kPageD,          HelpText::kPageE,
    HelpText::kPageF,        HelpText::kPageG,          HelpText::kPageH,
    HelpText::kPageP,        HelpText::kPageQ,          HelpText::kPageR,
    HelpText::kPageS,        HelpText::kPageT,          HelpText::kPageV,
    HelpText::kPageX,        HelpText::kPageZ,          HelpText::kUsage,
    HelpText::kExamples,     HelpText::kFormatExamples, HelpText::kLogic,
    HelpText::kOptionIndex,  HelpText::kSeparator,      HelpText::kMorePrompt,
    HelpText::kFormatHeader,
};

// Every test types on a scripted keyboard (running out of keys answers <ESC>)
// and starts from fresh settings.
class HelpTest : public ::testing::Test {
 protected:
  // keyboard_ dies with the fixture, so the global keyboard pointer to it is cleared first.
  void TearDown() override { platform::setKeyboard(nullptr); }
  void type(std::vector<int> keys) {
    // A new ScriptedKeyboard replaces the old one, so keysRead counts only the keys read since
    // this call.
    keyboard_ = platform::ScriptedKeyboard(std::move(keys));
    platform::setKeyboard(&keyboard_);
  }
  std::size_t keysRead() const { return keyboard_.consumed(); }

  platform::ScriptedKeyboard keyboard_;
  Settings settings_;
};

// The usage text is 20 lines, each ending in a line end; TextsFitTheScreen checks the first line
// again with the "USAGE: " prefix in front.
TEST(HelpBook, UsageTextLineByLine) {
  const std::vector<std::string> expected = {
      " [DriveSpec:][PathSpec]NameMask[\\] [options]",
      "",
      "\"NameMask\" can contain one or more extended DOS wild card characters",
      "  to specify the file name, where '*' matches any string of zero or more",
      "  characters and '?' matches any single character.",
      "\"DriveSpec\" can be a simple drive letter, or: ",
      " - If a '*' is substituted for a drive letter, all drives but A: & B: and",
      "   and redundant logical (substitute) drives are skipped.",
      " - Multiple drives can be explicitly specified (e.g., A-D:, BDF:).",
      " - Drives listed after the '*' are excluded (e.g., *M: searches all but M:).",
      "",
      "- To search for directories instead of files, put a '\\' after the NameMask",
      "- During the search, pressing:",
      "\t<ESC> stops the search",
      "\t<G>   goes to (Change Dir) last found file.",
      "\t<S>   skips current drive, searches next specified drive.",
      "\t<B>   causes a beep when done.",
      "\t<>    (any other key) pauses the search operation.",
      "- Options: any order allowed; quoted spaces ok; multiple date, time, size, text",
      "           & attribute options AND'ed; both '-' & '/' allowed for switches.",
  };
  // Rows and paging are given explicitly, so the result does not depend on the terminal the tests
  // run in.
  HelpBook book(25, true);
  const std::string usage = book.text(HelpText::kUsage);
  EXPECT_EQ(linesOf(usage), expected);
  EXPECT_EQ(usage.back(), '\n');
}

TEST(HelpBook, OptionIndexIsExact) {
  HelpBook book(25, true);
  EXPECT_EQ(book.text(HelpText::kOptionIndex),
            "/1 = Find only one file\n/$ = Text\n/: = Drive Settings\n"
            "/! = No User Interrupts\n/a = Attributes\n/b = Beep\n/d = Date\n"
            "/e = Execute Command\n/f = Format Output\n/g = Go to\n"
            "/h = Hidden directories\n/p = Pause Output\n/q = Quiet\n"
            "/r = Recursive search\n/s = Size\n/t = Time\n/v = Video\n"
            "/x = Exclude Names\n/z = ZIP/Archives\n");
}

TEST(HelpBook, SharedNotesAndPrompts) {
  EXPECT_EQ(kHelpLogicNote, kLogicNote);
  EXPECT_EQ(kHelpAssumptionNote, kAssumptionNote);
  const std::string range = kHelpRangeNote;
  // rfind(x, 0) tries only position 0, so a result of 0 means the note starts with x.
  EXPECT_EQ(range.rfind("RangeStr is one of the following:\n\tValue    - matching Value\n", 0), 0u);
  const std::string rangeEnd = "\n\twhere Value/Min/Max ";
  // The range note ends mid-sentence after "Min/Max ", so only that tail is compared, together
  // with its six line ends below.
  EXPECT_EQ(range.substr(range.size() - rangeEnd.size()), rangeEnd);
  EXPECT_EQ(countOf(range, "\n"), 6u);
  EXPECT_EQ(kHelpMorePrompt, kMorePrompt);
  EXPECT_EQ(kHelpMainMenuPrompt, kMainPrompt);
  EXPECT_EQ(kHelpOptionMenuPrompt, kOptionPrompt);
  EXPECT_EQ(kHelpReturnPrompt, kReturnPrompt);

  HelpBook book(25, true);
  // 79 dashes keep the separator within the 79-column limit checked in TextsFitTheScreen.
  EXPECT_EQ(book.text(HelpText::kSeparator), std::string(79, '-') + "\n");
  EXPECT_EQ(book.text(HelpText::kMorePrompt), kMorePrompt);
  EXPECT_EQ(book.text(HelpText::kFormatHeader), "\t\t\t    Output Formatting Options\n");
}

// Each row pairs a key with the first line of the page it selects; letters appear in one case
// here, and the other case is checked in the loop.
TEST(HelpBook, PagesByKeyWithTheirFirstLines) {
  static const struct {
    int key;
    const char* firstLine;
  } cases[] = {
      {'1', "/1[:|r|z|c]  Find only one file/directory per"},
      {':', "/:*[DriveList]     - Set wildcard drives"},
      {'$', "/$[=c][=!][=#n]TextStrList - Include files containing specified text string."},
      {'?', "/?[option]  Command-line option help.  If an option letter is specified, help"},
      {'!', "/![i|q|g|s]  Disable user interrupts for:"},
      {'a', "/aAttrMask - include only files matching specified attributes"},
      {'D', "/d[!]DateRangeStr - include only files matching date range (! = exclude)"},
      {'e', "/e[!][CommandStr] - Execute command for each found file"},
      {'F', "/fx[FormatStr] - Set the format of the display output"},
      {'h', "/h[.]  Exclude hidden directories which are searched by default."},
      {'P', "/p[n] pause after every nth line of output (n = number); n is optional;"},
      {'q', "/q[ShowStr] Quiet - suppress output of all but items indicated in 'ShowStr'"},
      {'S', "/s[!]SizeRangeStr - include only files matching size range (! = exclude)"},
      {'t', "/t[!]TimeRangeStr - include only files matching time range (! = exclude)"},
      {'V', "/v[2|4|5] - Change # of video lines to 25 or 43 (EGA or VGA) or 50 (VGA only)"},
      {'x', "/xFileSpecList - exclude all files in \"FileMaskList\"."},
      {'Z', "/z[.][ArcExtList] - Search inside archive files."},
  };
  HelpBook book(25, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.key));
    const auto page = HelpBook::pageForKey(c.key);
    ASSERT_TRUE(page.has_value());
    // The first line of the page's own text; ':' begins with "drives" and
    // goes on, the others are the whole line.
    const std::string first = firstLine(book.text(*page));
    // Only the ':' page is compared as a prefix, because its first line goes on past the expected
    // text.
    if (c.key == ':') {
      EXPECT_EQ(first.rfind(c.firstLine, 0), 0u) << first;
    } else {
      EXPECT_EQ(first, c.firstLine);
    }
    // Letters select their page in either case.
    if (c.key >= 'a' && c.key <= 'z') {
      // In ASCII a lower-case letter minus 32 is its capital, and a capital plus 32 its lower-case
      // letter, so both cases must give the same page.
      EXPECT_EQ(HelpBook::pageForKey(c.key - 32), page);
    }
    if (c.key >= 'A' && c.key <= 'Z') {
      EXPECT_EQ(HelpBook::pageForKey(c.key + 32), page);
    }
  }
  // The b, g and r pages are single lines and are compared whole.
  EXPECT_EQ(book.text(*HelpBook::pageForKey('b')),
            "/b[d][f][p][e] - Beep when D-one, F-ound, P-rompted and/or E-rror\n");
  EXPECT_EQ(book.text(*HelpBook::pageForKey('G')),
            "/g[n]     Go to directory of nth file match (/g or /g0 prompt for each file).\n");
  EXPECT_EQ(book.text(*HelpBook::pageForKey('r')),
            "/r     Recursive search OFF (do not search subdirectories)\n");
  // Keys that select no page: letters with no option page, '0', 0, <ESC> (27), 'L' and a value
  // beyond the character range.
  for (int key : {int{'k'}, int{'K'}, int{'c'}, int{'i'}, int{'0'}, 0, 27, int{'L'}, 328}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(HelpBook::pageForKey(key).has_value());
  }
}

TEST(HelpBook, PagesJoinTheirSharedNotes) {
  HelpBook book(25, true);
  // True when s ends with tail; the size check keeps compare from starting before the beginning of
  // s.
  auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (HelpText id : {HelpText::kPageDollar, HelpText::kPageA, HelpText::kPageD, HelpText::kPageS,
                      HelpText::kPageT, HelpText::kPageX}) {
    SCOPED_TRACE(static_cast<int>(id));
    // Each filter page listed here ends with the shared logic note.
    EXPECT_TRUE(endsWith(book.text(id), kLogicNote));
  }
  const std::string date = book.text(HelpText::kPageD);
  EXPECT_NE(date.find("\n\n\twhere DateRangeStr is one of the following:\n"
                      "\tValue    - matching Value\n"),
            std::string::npos);
  EXPECT_NE(date.find("\n\twhere Value/Min/Max can be one of the following:\n"
                      "\t\tmm/dd/yy  - matching mm/dd/yy\n"),
            std::string::npos);
  // The date page carries the assumption note just before the logic note.
  EXPECT_TRUE(endsWith(date, kAssumptionNote + kLogicNote));

  const std::string size = book.text(HelpText::kPageS);
  EXPECT_NE(size.find("\n\n\twhere SizeRangeStr is one of the following:\n"), std::string::npos);
  EXPECT_NE(size.find("\n\twhere Value/Min/Max is a file size, which can use K, M, G as\n"),
            std::string::npos);
  // The size page has no assumption note, unlike the date and time pages.
  EXPECT_EQ(size.find(kAssumptionNote), std::string::npos);

  const std::string time = book.text(HelpText::kPageT);
  EXPECT_NE(time.find("\n\n\twhere TimeRangeStr is one of the following:\n"), std::string::npos);
  EXPECT_NE(time.find("\n\twhere Value/Min/Max can be one of the following:\n"
                      "\t\thh:mm:ss - matching this time\n"),
            std::string::npos);
  EXPECT_TRUE(endsWith(time, kAssumptionNote + kLogicNote));
}

TEST(HelpBook, LineCountsAreLineEnds) {
  HelpBook book(25, true);
  // Only the first kHelpTopicCount (25) texts are topics, so only they are checked for line count
  // against line ends.
  for (int i = 0; i < kHelpTopicCount; ++i) {
    const HelpText id = kAllTexts[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(book.lineCount(id), static_cast<int>(countOf(book.text(id), "\n")));
  }
  // The usage screen's 20 lines, a blank line after them and the banner's 3 lines take 24 rows,
  // leaving the 25th for the menu prompt.
  EXPECT_EQ(book.lineCount(HelpText::kUsage), 20);
  // The 23 example lines plus one blank line fill 24 rows, so the more prompt follows with no
  // filler.
  EXPECT_EQ(book.lineCount(HelpText::kExamples), 23);
  EXPECT_EQ(book.lineCount(HelpText::kFormatExamples), 20);
  EXPECT_EQ(book.lineCount(HelpText::kLogic), 10);
  EXPECT_EQ(book.lineCount(HelpText::kOptionIndex), 19);
  EXPECT_EQ(book.lineCount(HelpText::kPageB), 1);
  EXPECT_EQ(firstLine(book.text(HelpText::kExamples)),
            "                                     EXAMPLES");
  EXPECT_EQ(firstLine(book.text(HelpText::kFormatExamples)), " Formatting Examples:");
  EXPECT_EQ(firstLine(book.text(HelpText::kLogic)),
            "Name, Size, Date, Time, Attribute and Text Filter Logic: ");
}

// Every line fits the 80-column screen without wrapping, and every option
// page fits a 25-line screen together with the prompt below it.
TEST(HelpBook, TextsFitTheScreen) {
  HelpBook book(25, true);
  for (HelpText id : kAllTexts) {
    for (const std::string& line : linesOf(book.text(id))) {
      SCOPED_TRACE(line);
      EXPECT_LE(columnsOf(line), 79);
    }
  }
  // The usage's first line is shown after "USAGE: " and the base name, so it is checked with that
  // prefix.
  EXPECT_LE(columnsOf("USAGE: QRY" + firstLine(book.text(HelpText::kUsage))), 79);
  // The first 20 texts are the option pages: 24 lines at most plus the prompt line fit 25 rows.
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(book.lineCount(kAllTexts[i]), 24);
  }
}

TEST_F(HelpTest, ShowPagedWritesWhatFitsAndWaitsForTheRest) {
  HelpBook book(25, true);
  // Ten 'x' characters and ten line ends: a 10-line text.
  const std::string ten(std::string(10, 'x') + blankLines(10));

  // With 24 lines free the text fits: it is written at once, no key is read, and 24 - 10 = 14
  // lines stay free.
  book.linesLeft = 24;
  type({});
  EXPECT_EQ(captureStderr([&] { EXPECT_TRUE(showPaged(book, ten, 10)); }), ten);
  EXPECT_EQ(book.linesLeft, 14);
  EXPECT_EQ(keysRead(), 0u);

  // Does not fit: blank lines to the bottom, the more prompt, then the text
  // at the top of a fresh page.
  book.linesLeft = 5;
  // 5 lines are not enough for 10, so the pager fills the 5, shows the more prompt and waits for
  // this space.
  type({' '});
  EXPECT_EQ(captureStderr([&] { EXPECT_TRUE(showPaged(book, ten, 10)); }),
            blankLines(5) + kMorePrompt + "\n" + ten);
  // 25 - 10 - 1 = 14: a fresh page starts with 24 free lines, one row short of the screen, less
  // the text's 10.
  EXPECT_EQ(book.linesLeft, 25 - 10 - 1);

  // <ESC> at the more prompt: the text is not written.
  book.linesLeft = 5;
  // <ESC> at the more prompt stops the pager: the text is dropped and linesLeft drops to 0.
  type({27});
  EXPECT_EQ(captureStderr([&] { EXPECT_FALSE(showPaged(book, ten, 10)); }),
            blankLines(5) + kMorePrompt + "\n");
  EXPECT_EQ(book.linesLeft, 0);

  // A text taller than the screen is written whole after the prompt.
  book.linesLeft = 0;
  // With no lines free the prompt comes at once; the 40-line text is then written whole on the new
  // page.
  type({'a'});
  const std::string tall(blankLines(40));
  EXPECT_EQ(captureStderr([&] { EXPECT_TRUE(showPaged(book, tall, 40)); }),
            kMorePrompt + "\n" + tall);
  // 25 - 40 - 1 = -16: linesLeft goes negative, and fillPage then writes nothing, as the -7 case
  // below shows.
  EXPECT_EQ(book.linesLeft, 25 - 40 - 1);
}

TEST_F(HelpTest, FillPageFillsToTheBottom) {
  static const struct {
    int linesLeft;
    int written;
  } cases[] = {{24, 24}, {1, 1}, {0, 0}, {-7, 0}, {80, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linesLeft);
    HelpBook book(25, true);
    book.linesLeft = c.linesLeft;
    EXPECT_EQ(captureStderr([&] { fillPage(book); }), blankLines(c.written));
    EXPECT_EQ(book.linesLeft, c.linesLeft > 0 ? 0 : c.linesLeft);
  }
}

TEST_F(HelpTest, UnpagedBookNeverFillsOrStopsForMore) {
  // An unpaged book gets kUnpagedRows (32767) rows whatever rows are passed.
  HelpBook book(25, false);
  EXPECT_FALSE(book.paged);
  EXPECT_EQ(book.screenRows, HelpBook::kUnpagedRows);
  type({});
  // A fresh book starts with -1, so a page's worth of free lines is set by hand.
  book.linesLeft = book.screenRows - 1;
  const std::string tall(blankLines(300));
  EXPECT_EQ(captureStderr([&] {
              // 300 lines fit the 32766 lines free, so no more prompt appears and no key is read;
              // fillPage adds nothing.
              EXPECT_TRUE(showPaged(book, tall, 300));
              fillPage(book);
            }),
            tall);
}

TEST_F(HelpTest, UsageScreenAndMainMenu) {
  // /? alone: the usage screen fills the 25-line screen below the banner's
  // three lines, so the menu prompt lands on the bottom line; <ESC> leaves.
  HelpBook book(25, true);
  type({27});
  // "USAGE: " and the base name join the usage's first line, and the extra line end is the blank
  // line after the usage.
  const std::string usage = "USAGE: QRY" + book.text(HelpText::kUsage) + "\n";
  // Help was asked for and beepError is false, so no beep precedes the usage.
  EXPECT_EQ(captureStderr([&] { showHelp(book, "QRY", true, 0, false); }),
            usage + kMainPrompt + "\n");
  // Exactly one key was read: the <ESC> at the main menu.
  EXPECT_EQ(keysRead(), 1u);

  // A key that selects nothing shows the usage again, now without the
  // banner's share of the screen.
  HelpBook again(25, true);
  // 'w' selects nothing at the main menu, so the usage screen is shown again.
  type({'w', 27});
  // With no banner the second usage screen is 3 lines short, so 3 filler lines come before the
  // prompt.
  EXPECT_EQ(captureStderr([&] { showHelpMenu(again, "QRY", 0); }),
            usage + kMainPrompt + "\n" + usage + blankLines(3) + kMainPrompt + "\n");
}

TEST_F(HelpTest, TopicShowsItsPageThenTheOptionMenu) {
  for (char topic : {'T', 't'}) {
    SCOPED_TRACE(topic);
    HelpBook book(25, true);
    type({'x', 27});
    const std::string page = book.text(HelpText::kPageT);
    const int pageLines = book.lineCount(HelpText::kPageT);
    // The page fills to row 24 with the return prompt on 25; the index's 19 lines and a blank make
    // 20, 4 filler lines follow, then the menu prompt, and 24 line ends follow the final <ESC>.
    const std::string expected = page + blankLines(24 - pageLines) + kReturnPrompt + "\n" +
                                 book.text(HelpText::kOptionIndex) + "\n" + blankLines(24 - 20) +
                                 kOptionPrompt + "\n" + blankLines(24);
    EXPECT_EQ(captureStderr([&] { showHelp(book, "QRY", true, topic, false); }), expected);
    // Two keys: 'x' at the return prompt and <ESC> at the menu.
    EXPECT_EQ(keysRead(), 2u);
  }
}

TEST_F(HelpTest, OptionMenuAloneForQuestionMarkAndUnknownLetter) {
  // /??: the menu of individual options inside the main menu; <ESC> there
  // returns to the main menu, whose <ESC> ends the help.
  HelpBook book(25, true);
  // The first <ESC> leaves the option menu, the second the main menu.
  type({27, 27});
  const std::string out = captureStderr([&] { showHelp(book, "QRY", true, '?', false); });
  EXPECT_EQ(keysRead(), 2u);
  const std::size_t option = out.find(kOptionPrompt);
  const std::size_t main = out.find(kMainPrompt);
  ASSERT_NE(option, std::string::npos);
  ASSERT_NE(main, std::string::npos);
  EXPECT_LT(option, main);
  // With topic '?' the usage screen is skipped.
  EXPECT_EQ(out.find("USAGE:"), std::string::npos);
  EXPECT_NE(out.find(book.text(HelpText::kOptionIndex)), std::string::npos);

  // /?k: no page for k, just the menu; <ESC> ends the help at once.
  HelpBook other(25, true);
  type({27});
  const std::string menu = captureStderr([&] { showHelp(other, "QRY", true, 'K', false); });
  // 'K' selects no page, so the menu follows 24 line ends: the index and a blank line take 20 rows
  // and 4 filler lines put the prompt on row 25.
  EXPECT_EQ(menu, blankLines(24) + other.text(HelpText::kOptionIndex) + "\n" + blankLines(4) +
                      kOptionPrompt + "\n" + blankLines(24));
}

TEST_F(HelpTest, OptionMenuKeysSelectPagesAndAnyKeyReturns) {
  HelpBook book(25, true);
  // 'k' selects nothing (the menu again); 'b' its page; <ESC> at the return
  // prompt only returns to the menu; the last <ESC> leaves.
  type({'k', 'b', 27, 27});
  const std::string out = captureStderr([&] { showOptionHelp(book, 0); });
  EXPECT_EQ(keysRead(), 4u);
  // Three menu prompts: the first, the one after 'k', and the one after returning from the b page.
  EXPECT_EQ(countOf(out, kOptionPrompt), 3u);
  EXPECT_EQ(countOf(out, kReturnPrompt), 1u);
  EXPECT_EQ(countOf(out, book.text(HelpText::kPageB)), 1u);
}

TEST_F(HelpTest, AllOptionsListingStopsAtEscape) {
  HelpBook book(25, true);
  // 'A' at the main menu, <ESC> at the first more prompt, <ESC> at the menu.
  type({'A', 27, 27});
  const std::string out = captureStderr([&] { showHelpMenu(book, "QRY", 0); });
  EXPECT_EQ(keysRead(), 3u);
  EXPECT_EQ(countOf(out, kMorePrompt), 1u);
  EXPECT_EQ(countOf(out, kMainPrompt), 2u);
  const std::string question = book.text(HelpText::kPageQuestion);
  const std::string last = book.text(HelpText::kPageColon);
  // The listing starts with the '?' page followed by the separator.
  EXPECT_NE(out.find(question + std::string(79, '-') + "\n"), std::string::npos);
  // The ':' page is last in the listing and is never reached after the <ESC>.
  EXPECT_EQ(out.find(last), std::string::npos);
  // The listing stopped at the more prompt: the menu follows it directly.
  EXPECT_NE(out.find(kMorePrompt + "\n" + kMainPrompt), std::string::npos);
}

TEST_F(HelpTest, AllOptionsListingInOrder) {
  HelpBook book(25, true);
  std::vector<int> keys = {'a'};
  // More spaces than there are more prompts; when the script runs out, the next key answers <ESC>
  // and ends the main menu.
  keys.insert(keys.end(), 40, ' ');  // continue at every more prompt
  type(keys);
  const std::string out = captureStderr([&] { showHelpMenu(book, "QRY", 0); });
  // Expected order of the "all options" listing, checked by searching on from the end of each
  // match.
  const char order[] = "?1abdefgh!pqrs$tvxz:";
  std::size_t at = 0;
  for (const char* k = order; *k != '\0'; ++k) {
    SCOPED_TRACE(*k);
    // Every page in the listing is followed by a separator line.
    const std::string page = book.text(*HelpBook::pageForKey(*k)) + std::string(79, '-');
    const std::size_t pos = out.find(page, at);
    ASSERT_NE(pos, std::string::npos);
    at = pos + page.size();
  }
  EXPECT_GT(countOf(out, kMorePrompt), 5u);
}

TEST_F(HelpTest, ExamplesFormatAndLogicKeys) {
  HelpBook book(25, true);
  const std::string examples = book.text(HelpText::kExamples);
  const std::string formatting = book.text(HelpText::kFormatExamples);
  // The formatting page is a header, the f page and a separator, which is why formatLines adds 2
  // to the page's count.
  const std::string formatPage = book.text(HelpText::kFormatHeader) + book.text(HelpText::kPageF) +
                                 std::string(79, '-') + "\n";
  // The logic text is followed by one blank line: 11 rows in all.
  const std::string logic = book.text(HelpText::kLogic) + "\n";

  const int formatLines = book.lineCount(HelpText::kPageF) + 2;
  static const struct {
    int key;
    const char* name;
  } cases[] = {{'E', "examples"}, {'e', "examples"}, {'F', "format"}, {'L', "logic"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    HelpBook fresh(25, true);
    // The key at the menu, a key at the more prompt where there is one,
    // <ESC> at the menu.
    if (name == "logic") {
      // The logic screen has no more prompt, so only two keys are queued.
      type({c.key, 27});
    } else {
      type({c.key, ' ', 27});
    }
    const std::string out = captureStderr([&] { showHelpMenu(fresh, "QRY", 0); });
    // Everything after the first main prompt and its line end is what the key brought up.
    const std::size_t menu = out.find(kMainPrompt) + kMainPrompt.size() + 1;
    const std::string shown = out.substr(menu);
    if (name == "examples") {
      // 24 lines of examples fill the page; the formatting examples follow
      // the more prompt.
      EXPECT_EQ(shown, examples + "\n" + kMorePrompt + "\n" + formatting + blankLines(24 - 20) +
                           kMainPrompt + "\n");
    } else if (name == "format") {
      EXPECT_EQ(shown, formatPage + blankLines(24 - formatLines) + kMorePrompt + "\n" + formatting +
                           blankLines(4) + kMainPrompt + "\n");
    } else {
      // The 11 logic rows leave 24 - 11 = 13 filler lines before the menu prompt.
      EXPECT_EQ(shown, logic + blankLines(24 - 11) + kMainPrompt + "\n");
    }
    EXPECT_EQ(keysRead(), name == "logic" ? 2u : 3u);
  }
}

TEST_F(HelpTest, UnpagedTopicWritesThePageWhole) {
  // "qry /?t 2>help.txt" without a keyboard: no filler lines, no more
  // prompt; each menu answers <ESC> at once.
  HelpBook book(25, false);
  type({});
  // Unpaged with no keyboard: pages follow each other with no filler lines, and each prompt gets
  // <ESC> at once.
  EXPECT_EQ(captureStderr([&] { showHelp(book, "QRY", true, 'T', false); }),
            book.text(HelpText::kPageT) + kReturnPrompt + "\n" + book.text(HelpText::kOptionIndex) +
                "\n" + kOptionPrompt + "\n");
}

TEST_F(HelpTest, BeepsOnlyForAnErrorWithoutHelpAsked) {
  static const struct {
    bool helpRequested;
    char topic;
    bool beepError;
    bool beeps;
  } cases[] = {
      {false, 0, true, true},
      {true, 0, true, false},
      {true, 'T', true, false},
      {false, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.helpRequested << c.topic << c.beepError);
    HelpBook book(25, false);
    type({});
    const std::string out =
        captureStderr([&] { showHelp(book, "QRY", c.helpRequested, c.topic, c.beepError); });
    // Only an error without help asked for (and with beepError set) beeps, and then just once.
    EXPECT_EQ(countOf(out, "\a"), c.beeps ? 1u : 0u);
    if (c.beeps) {
      // The beep comes first, right before the usage screen.
      EXPECT_EQ(out.rfind("\aUSAGE: QRY", 0), 0u);
    }
  }
}

TEST_F(HelpTest, WholeHelpBetweenTwoBanners) {
  // Standard error is a file here, so the help is not paged.
  settings_.beepError = true;
  type({});
  // Banner: a line end, title, a space, version and two line ends.
  const std::string banner = "\nScoutrel 2.02\n\n";
  const std::string out = captureStderr([this] { showHelp("Scoutrel", "2.02", "QRY", settings_); });
  HelpBook book(25, false);
  // Standard error is a file here, so the book is unpaged: no filler lines, and the empty script
  // answers the main menu with <ESC>.
  EXPECT_EQ(out, banner + "\aUSAGE: QRY" + book.text(HelpText::kUsage) + "\n" + kMainPrompt + "\n" +
                     banner);

  settings_.helpRequested = true;
  // A topic letter shows only that option's page and the option menu, with no usage screen.
  settings_.helpTopic = 'R';
  type({});
  EXPECT_EQ(captureStderr([this] { showHelp("Scoutrel", "2.02", "QRY", settings_); }),
            banner + "/r     Recursive search OFF (do not search subdirectories)\n" +
                kReturnPrompt + "\n" + book.text(HelpText::kOptionIndex) + "\n" + kOptionPrompt +
                "\n" + banner);
}

}  // namespace
