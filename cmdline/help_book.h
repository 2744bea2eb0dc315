// The built-in help: the usage screen, the main menu (examples, all options,
// individual options, formatting, filter logic) and the menu of individual
// options, over a fixed set of texts paged to the screen height.
//
// A HelpBook holds the texts and the pager state. It is built afresh each
// time help is shown (after a rejected command line, or for "/?" typed at the
// parameter prompt) and dropped afterwards; screenRows is fixed when it is
// built. All help output, prompts included, goes to standard error, so it
// reaches the screen when standard output is redirected. When standard error
// is not a terminal the help is not paged: it is written as if the screen had
// no bottom, and fillPage writes no filler lines (the menus still wait for
// their keys, which answer <ESC> when there is no keyboard).
#pragma once

#include <array>
#include <optional>

#include <string>
#include <string_view>

struct Settings;

// The 28 texts of the book. The first 25 are topics with a line count (the
// number of line ends in the text); an option page is stored whole, its
// shared notes already appended.
enum class HelpText : int {
  kPageOne,       // /1
  kPageColon,     // /:
  kPageDollar,    // /$
  kPageQuestion,  // /?
  kPageBang,      // /!
  kPageA,
  kPageB,
  kPageD,
  kPageE,
  kPageF,
  kPageG,
  kPageH,
  kPageP,
  kPageQ,
  kPageR,
  kPageS,
  kPageT,
  kPageV,
  kPageX,
  kPageZ,
  kUsage,
  kExamples,
  kFormatExamples,
  kLogic,
  kOptionIndex,
  kSeparator,
  kMorePrompt,
  kFormatHeader,
};

inline constexpr int kHelpTopicCount = 25;
inline constexpr int kHelpTextCount = 28;

// Texts shared by several pages, and the prompts.
extern const char kHelpLogicNote[];
extern const char kHelpRangeNote[];
extern const char kHelpAssumptionNote[];
extern const char kHelpMorePrompt[];
extern const char kHelpFormatHeader[];
extern const char kHelpMainMenuPrompt[];
extern const char kHelpOptionMenuPrompt[];
extern const char kHelpReturnPrompt[];

class HelpBook {
 public:
  // The line count used when standard error is not a terminal: a screen
  // without a bottom, as far as any help text is concerned.
  static constexpr int kUnpagedRows = 32767;

  // Sized from the terminal on standard error; unpaged when it is none.
  HelpBook();
  // A book for a screen of the given rows (paged), or without a bottom.
  HelpBook(int rows, bool paged);

  const std::string& text(HelpText id) const { return texts_[index(id)]; }
  // Line ends in a topic text (0 for the three texts that are not topics).
  int lineCount(HelpText id) const { return lineCounts_[index(id)]; }

  // The option page selected by a key of the menu of individual options
  // (letters in either case); none for other keys.
  static std::optional<HelpText> pageForKey(int key);

  // The text lines of the screen; kUnpagedRows when not paged.
  int screenRows = 25;
  // Lines still free on the current screen page; -1 when built.
  int linesLeft = -1;
  bool paged = true;

 private:
  static std::size_t index(HelpText id) { return static_cast<std::size_t>(id); }

  std::array<std::string, kHelpTextCount> texts_;
  std::array<int, kHelpTextCount> lineCounts_{};
};

// Pager. fillPage writes line ends up to the bottom of the screen (at most 50;
// none when not paged) so the next prompt stands on the bottom line.
void fillPage(HelpBook& book);
// fillPage, then waits for a key behind the prompt. False (stop) for <ESC>,
// which also leaves no lines free; true (continue) for any other key.
bool waitForMore(HelpBook& book, std::string_view prompt);
// Writes a text of the given line count when it fits in the lines left;
// otherwise first waits at the more prompt and, unless stopped there, writes
// it at the top of a new page. A text longer than the screen is written
// whole. False when the user stopped at the prompt.
bool showPaged(HelpBook& book, std::string_view text, int lines);

// The main menu. firstKey 0 starts with the usage screen, 'I' with the menu
// of individual options. Returns when <ESC> is pressed at the menu.
void showHelpMenu(HelpBook& book, std::string_view baseName, int firstKey);
// The menu of individual options, first showing the page of firstKey when it
// selects one (0 or another key: the menu alone). Returns on <ESC>.
void showOptionHelp(HelpBook& book, int firstKey);

// The help after a rejected command line, between the two title banners:
// the beep for an error (beepError set and no help asked for), then the
// page of the option asked for and the menu of individual options (a topic
// letter), that menu within the main menu (topic '?'), or the usage screen
// and the main menu.
void showHelp(HelpBook& book, std::string_view baseName, bool helpRequested, char helpTopic,
              bool beepError);
// All of it, reading helpRequested, helpTopic and beepError from settings:
// the title banner ("\n" + title + " " + version + "\n\n" on standard
// error), the beep when it applies, the help from a fresh book, the banner
// again. The caller then ends the program (exit code 203).
void showHelp(std::string_view title, std::string_view version, std::string_view baseName,
              const Settings& settings);
// The usage screen and the main menu from a fresh book, for "/?" typed at
// the parameter prompt (the caller prints the title banner before it).
void showUsageHelp(std::string_view baseName);
