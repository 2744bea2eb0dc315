// The command text of /e and the shell reading behind it. A template is
// ordinary text and %-codes; the text becomes shell source, each value from
// the item or the run never does: the child gets it in a variable QRY_<n>
// and the command text holds only a reference to it.
//
// ShellLexer follows the text as the shell will read it, far enough to say
// where a value would land: plain text, inside "...", '...' or bash's
// $'...', a comment, a here-document (its delimiter, its body, quoted or
// not), an arithmetic place bash evaluates again ($((...)), ((...)), $[...],
// the offset and length of ${x:...}, subscripts), the command word of a
// simple command, the word after >& or <&, and how many backquote levels
// surround it. It knows line continuations (backslash-newline), <<- against
// << -E, here-documents inside backquotes and $(...), case patterns inside
// $(...), and the backslashes each backquote level takes away.
//
// CommandText chooses the reference for that place. Every choice is inert
// wherever the lexer may have erred: "${QRY_n}" in plain text, ${QRY_n}
// inside "...", '"${QRY_n}"' closing and reopening '...'; in a quoted
// here-document, where nothing expands, the item is refused. A wrong guess
// can print a reference as text or split a value into words; it can never
// make a name shell source. Arithmetic places take digits only, and a value
// as the command word runs the found file (./NAME), never a program of that
// name along PATH.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class Quoting {
  kNone,          // plain text, also inside ${...} outside "..."
  kDouble,        // inside "..."
  kSingle,        // inside '...'
  kDollarSingle,  // inside bash's $'...'
  kComment,
  kHereDelimiter,   // the word after << or <<-
  kHereBody,        // a here-document whose body expands
  kQuotedHereBody,  // a here-document whose body is literal
};

// Where a value would land in the text read so far.
struct ValuePlace {
  Quoting quoting = Quoting::kNone;
  bool arithmetic = false;         // bash evaluates the text there as arithmetic
  bool commandWordStart = false;   // the value would begin the command word
  bool insideCommandWord = false;  // the command word has begun, without a '/'
  bool dupWord = false;            // the word after >& or <&
  bool afterBackslash = false;     // a backslash waits for the next character
  int backquotes = 0;              // backquote levels around the place
};

class ShellLexer {
 public:
  ShellLexer();
  ~ShellLexer();
  ShellLexer(const ShellLexer&) = delete;
  ShellLexer& operator=(const ShellLexer&) = delete;

  // Reads the next characters of the command text.
  void feed(char c);
  void feed(std::string_view text);

  ValuePlace place() const;

 private:
  // What the previous character leaves pending for the next one.
  enum class Before {
    kNothing,
    kBackslash,    // escapes the next character, or with a newline vanishes
    kDollar,       // may begin $(, ${, $[, $'
    kLess,         // may begin << or <&
    kGreater,      // may begin >&
    kSemicolon,    // may begin ;; or ;&
    kOpenParen,    // a '(' opening a command: "((" is arithmetic
    kDollarParen,  // "$(": "$((" is arithmetic
  };
  enum class Context { kPlain, kSingle, kDollarSingle, kDouble, kComment, kBrace, kArith };
  enum class BraceStage { kName, kAfterColon, kSubstring, kWord };
  enum class CasePhase { kSubject, kIn, kPattern, kBody };
  enum class Delimiter { kNone, kOperator, kWord, kSingle, kDouble, kEscape };
  struct Word {
    bool commandPosition = true;  // this word is the command word
    bool started = false;         // any character, quotes included
    bool plain = true;            // no quote, escape or substitution in it
    bool hasSlash = false;
    bool redirectTarget = false;  // the word after a redirection operator
    bool dup = false;             // ... after >& or <&
    std::size_t content = 0;      // characters besides quote marks
    std::string text;             // its unquoted characters
  };
  struct Level {
    Level(Context c, int open = 0, char closing = ')', bool bySubstitution = false)
        : context(c), parens(open), close(closing), substitution(bySubstitution) {}
    Context context;
    int parens = 0;             // kPlain: open subshells; kArith: open brackets
    char close = ')';           // kArith: the bracket that closes it
    bool substitution = false;  // kPlain: opened by "$(" and closed by its ')'
    bool compound = false;      // kPlain: the elements of NAME=(...)
    bool inDouble = false;      // kBrace: the "${" stands inside "..."
    BraceStage stage = BraceStage::kName;
    Word word;                     // kPlain
    std::vector<CasePhase> cases;  // kPlain: open case commands
  };
  struct HereDocument {
    std::string word;
    bool quoted = false;
    bool stripTabs = false;
  };

  void feedBackquoted(char c);
  bool secondOfPair(char c, Before before);
  void plainChar(char c, Before before);
  void braceChar(char c, Before before);
  void doubleChar(char c, Before before);
  void arithChar(char c, Before before);
  bool expansionChar(char c, Before before, bool inDouble);
  static bool opensExpansion(char c, Before before, bool inDouble);
  void openBackquote(bool inDouble);
  void push(Level level);
  void redirection(char c);
  void closeParen();
  Word& word();
  void noteWordChar(char c, bool quoted);
  void endWord();
  void newline();
  void delimiterChar(char c);
  void bodyChar(char c);

  std::vector<Level> levels_;
  Before before_ = Before::kNothing;
  Before beforeBackslash_ = Before::kNothing;  // restored by a line continuation
  std::unique_ptr<ShellLexer> inner_;          // an open backquote's command
  bool innerBackslash_ = false;
  bool innerInDouble_ = false;
  Delimiter delimiter_ = Delimiter::kNone;
  bool operatorJustRead_ = false;  // right after "<<": '-' makes it "<<-"
  bool delimiterStarted_ = false;
  HereDocument here_;
  std::vector<HereDocument> pending_;  // operators read, bodies not yet
  bool hereBody_ = false;
  std::string line_;  // the body line read so far
  bool bodyBackslash_ = false;
  bool bodyDollar_ = false;
  bool bodySubstitution_ = false;  // the body has opened a substitution
};

// Text and reference written for one command.
struct BuiltCommand {
  // The shell source: template text and references to the values.
  std::string text;
  // The command as the user thinks of it: the values written in (control
  // characters shown as '?'), for the "Execute"/"Executing:" lines.
  std::string shown;
  // "QRY_<n>=value" for each reference, in order.
  std::vector<std::string> variables;
  // Not empty: the command cannot be built safely for this item, and why.
  std::string error;
};

class CommandText {
 public:
  explicit CommandText(BuiltCommand& out) : out_(out) {}

  // Template text and the codes for fixed characters: written as they are.
  void literal(char c);
  // A '$' of the template right before a value: kept a plain '$' so that it
  // cannot take the reference apart.
  void dollarBeforeValue();
  // A value from the item or the run.
  void value(std::string_view value);

 private:
  void write(std::string_view text, int backquotes);
  void fail(const char* why);

  BuiltCommand& out_;
  ShellLexer lexer_;
};
