#include "exec/file_command.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/settings.h"
#include "core/text.h"
#include "driver/key_check.h"
#include "driver/keys.h"
#include "exec/command_runner.h"
#include "output/console.h"
#include "output/found_line.h"
#include "output/meter.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/terminal.h"

namespace {

// Codes whose text is a place: given as a host path, and a backslash right
// after them is a path separator.
bool isPlaceCode(char code) {
  char c = upperAscii(code);
  return c == 'P' || c == 'R' || c == 'H' || c == '.';
}

// Codes whose text comes from the item or the run: passed out of band.
bool isValueCode(char code) {
  switch (upperAscii(code)) {
    case 'N': case 'F': case 'E': case 'P': case 'R': case 'H': case '.':
    case ':': case ';': case 'S': case 'D': case 'T': case 'A': case 'Z':
      return true;
    default:
      return false;
  }
}

bool holdsControl(std::string_view value) {
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

// Characters that mean nothing to a shell, even when a value is expanded
// twice.
bool isInert(std::string_view value) {
  for (char c : value) {
    const bool letterOrDigit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && std::string_view("_@%+=:,./-").find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

bool allDigits(std::string_view value) {
  for (char c : value)
    if (c < '0' || c > '9') return false;
  return true;
}

// Host path of a program directory path, without a trailing '/' except for
// the root "/" itself.
std::string hostDirectory(std::string_view programPath) {
  std::string host = platform::toHostPath(std::string(programPath));
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

std::string placeText(char code, const FoundItem& item, std::string_view homeDirectory) {
  char c = upperAscii(code);
  if (c == 'P' || c == 'R') return hostDirectory(item.directoryPath);
  return hostDirectory(homeDirectory);
}

// The command being built. The template's text is followed with enough of
// the shell's grammar to know where a value lands: plain text (also inside
// $(...) and backquotes), inside '...', inside "...", inside ${...}, inside
// $((...)), in a comment, or in the body of a here-document. A reference is
// written in the form that expands to exactly one word there. The tracking
// only chooses among forms that are all inert: where it errs, a value may be
// split into words or read literally, but never run.
class CommandText {
 public:
  explicit CommandText(BuiltCommand& out) : out_(out) {}

  // Template text and fixed codes: written as they are.
  void literal(char c) {
    out_.text += c;
    out_.shown += c;
    if (hereBody_) {
      bodyChar(c);
      return;
    }
    if (delimiter_ != Delimiter::kNone) {
      delimiterChar(c);
      if (delimiter_ != Delimiter::kNone) return;
    }
    if (escaped_) {
      escaped_ = false;
      dollar_ = false;
      wordStart_ = false;
      return;
    }
    const bool afterDollar = dollar_;
    const bool afterLess = less_;
    dollar_ = false;
    less_ = false;
    const bool justOpened = justOpened_;
    justOpened_ = false;
    Level& top = levels_.back();
    switch (top.context) {
      case Context::kComment:
        if (c == '\n') {
          levels_.pop_back();
          newline();
        }
        return;
      case Context::kSingle:
        if (c == '\'') levels_.pop_back();
        return;
      case Context::kArith:
        if (c == (top.subscript ? '[' : '(')) ++top.parens;
        if (c == (top.subscript ? ']' : ')') && --top.parens == 0) levels_.pop_back();
        return;
      case Context::kDouble:
        if (c == '"') {
          levels_.pop_back();
        } else {
          doubleQuotedChar(c, afterDollar);
        }
        return;
      case Context::kBrace:
        if (top.nameOnly) {
          // bash reads the subscript of ${name[...]} as arithmetic, which
          // evaluates names in a value again.
          const bool nameChar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '_';
          top.nameOnly = nameChar;
          if (c == '[') {
            Level subscript{Context::kArith, 1};
            subscript.subscript = true;
            levels_.push_back(subscript);
            return;
          }
        }
        if (levels_.back().inDouble) {
          // Inside "${...}" a quote opens a nested "..." and '...' is text.
          if (c == '}') {
            levels_.pop_back();
          } else if (c == '"') {
            levels_.push_back({Context::kDouble});
          } else {
            doubleQuotedChar(c, afterDollar);
          }
          return;
        }
        if (c == '}') {
          levels_.pop_back();
          return;
        }
        break;
      case Context::kPlain:
        if (justOpened && c == '(' && top.substitution) {
          // "$((": arithmetic, closed by the matching "))".
          top = Level{Context::kArith, 2};
          wordStart_ = false;
          return;
        }
        break;
      case Context::kBackquote:
        break;
    }
    // Plain text, backquotes and the word of a ${...} outside "...".
    const bool atWordStart = wordStart_;
    wordStart_ = false;
    const bool afterAngle = angle_;
    angle_ = false;
    const bool afterOpenParen = openParen_;
    openParen_ = false;
    if (dupWord_) {
      if (std::string_view(" \t\n;&|<>()").find(c) == std::string_view::npos) {
        dupSeen_ = true;
      } else if (dupSeen_ || (c != ' ' && c != '\t')) {
        dupWord_ = false;
      }
    }
    const bool inBrace = levels_.back().context == Context::kBrace;
    switch (c) {
      case '\\':
        escaped_ = true;
        return;
      case '\'':
        levels_.push_back({Context::kSingle});
        return;
      case '"':
        levels_.push_back({Context::kDouble});
        return;
      case '`':
        if (levels_.back().context == Context::kBackquote) {
          levels_.pop_back();
        } else {
          levels_.push_back({Context::kBackquote});
        }
        return;
      case '$':
        dollar_ = true;
        return;
      case '{':
        if (afterDollar) levels_.push_back({Context::kBrace, 0, false, false});
        return;
      case '#':
        if (atWordStart && !inBrace) levels_.push_back({Context::kComment});
        return;
      case '(':
        if (afterDollar) {
          openSubstitution();
        } else if (afterOpenParen) {
          // "((" opening a command: arithmetic, as "$((".
          --levels_.back().parens;
          levels_.push_back({Context::kArith, 2});
        } else {
          ++levels_.back().parens;
          openParen_ = atWordStart;
        }
        wordStart_ = true;
        return;
      case ')':
        if (levels_.back().parens > 0) {
          --levels_.back().parens;
          wordStart_ = true;
        } else if (levels_.back().substitution) {
          // The word goes on after "$(...)": a '#' there is no comment.
          levels_.pop_back();
          wordStart_ = false;
        }
        return;
      case '<':
        if (afterLess && !inBrace) {
          delimiter_ = Delimiter::kOperator;
          here_ = HereDocument{};
        } else {
          less_ = true;
          angle_ = true;
        }
        wordStart_ = true;
        return;
      case '&':
        // The word after ">&" or "<&": bash expands a file name there a
        // second time.
        if (afterAngle) {
          dupWord_ = true;
          dupSeen_ = false;
        }
        wordStart_ = true;
        return;
      case '>':
        angle_ = true;
        wordStart_ = true;
        return;
      case '\n':
        newline();
        return;
      case ' ': case '\t': case ';': case '|':
        wordStart_ = true;
        return;
      default:
        return;
    }
  }

  // A value from the item or the run.
  void value(std::string_view value) {
    if (value.empty()) return;
    for (char c : value) out_.shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    const std::string name = "QRY_" + std::to_string(out_.variables.size() + 1);
    const std::string bare = "${" + name + "}";
    const std::string quoted = "\"" + bare + "\"";

    if (hereBody_) {
      // What the shell reads on this line, for the delimiter test.
      if (pending_.front().quoted) {
        if (holdsControl(value))
          return fail("a value in a quoted here-document holds a control character");
        out_.text.append(value);
        line_.append(value);
        return;
      }
      fixPrefix(0);
      out_.variables.push_back(name + "=" + std::string(value));
      out_.text += bare;
      line_ += bare;
      return;
    }
    if (delimiter_ != Delimiter::kNone) {
      // A value as the delimiter: the shell sees a quoted word.
      out_.variables.push_back(name + "=" + std::string(value));
      out_.text += quoted;
      here_.word += bare;
      here_.quoted = true;
      delimiter_ = Delimiter::kWord;
      return;
    }
    Level& top = levels_.back();
    top.nameOnly = false;
    if (dupWord_ && top.context != Context::kComment) {
      dupSeen_ = true;
      if (!isInert(value))
        return fail("a value after >& or <& holds characters other than letters, digits and _@%+=:,./-");
    }
    switch (top.context) {
      case Context::kSingle:
        if (value.find('\'') != std::string_view::npos || holdsControl(value))
          return fail("a value inside '...' holds a quote or a control character");
        out_.text.append(value);
        return;
      case Context::kArith:
        if (!allDigits(value)) return fail("a value in arithmetic (( )) or [ ] is not a number");
        fixPrefix(backquoteDepth());
        out_.text.append(value);
        return;
      case Context::kComment:
        out_.text += quoted;
        return;
      case Context::kDouble:
        fixPrefix(backquoteDepth());
        out_.variables.push_back(name + "=" + std::string(value));
        out_.text += bare;
        return;
      case Context::kBrace:
        fixPrefix(backquoteDepth());
        out_.variables.push_back(name + "=" + std::string(value));
        out_.text += top.inDouble ? bare : quoted;
        return;
      case Context::kPlain:
      case Context::kBackquote:
        fixPrefix(backquoteDepth());
        wordStart_ = false;
        out_.variables.push_back(name + "=" + std::string(value));
        out_.text += quoted;
        return;
    }
  }

 private:
  enum class Context { kPlain, kSingle, kDouble, kBackquote, kComment, kBrace, kArith };
  struct Level {
    Context context;
    int parens = 0;             // open '(' inside this level (kArith: until it closes)
    bool substitution = false;  // opened by "$(" and closed by its ')'
    bool inDouble = false;      // kBrace: the ${ stands inside "..."
    bool nameOnly = true;       // kBrace: only the parameter's name so far
    bool subscript = false;     // kArith: a subscript, closed by ']'
  };
  enum class Delimiter { kNone, kOperator, kWord, kSingle, kDouble, kEscape };
  struct HereDocument {
    std::string word;
    bool quoted = false;
    bool stripTabs = false;
  };

  void fail(const char* why) {
    if (out_.error.empty()) out_.error = why;
  }

  // What expands inside double quotes: an escape, a backquote, "$(" and "${".
  void doubleQuotedChar(char c, bool afterDollar) {
    if (c == '\\') {
      escaped_ = true;
    } else if (c == '`') {
      levels_.push_back({Context::kBackquote});
    } else if (c == '$') {
      dollar_ = true;
    } else if (afterDollar && c == '(') {
      openSubstitution();
    } else if (afterDollar && c == '{') {
      levels_.push_back({Context::kBrace, 0, false, true});
    }
  }

  void openSubstitution() {
    levels_.push_back({Context::kPlain, 0, true});
    justOpened_ = true;
    wordStart_ = true;
  }

  // A '\' or '$' of the template right before a value would act on the
  // reference: the backslash gets a newline (the pair vanishes as a line
  // continuation) and the '$' becomes "\$", a plain dollar sign. Inside
  // backquotes each level takes one backslash away first.
  void fixPrefix(int backquotes) {
    std::string prefix;
    if (escaped_) {
      escaped_ = false;
      prefix = "\n";
    } else if (dollar_) {
      out_.text.pop_back();
      prefix = "\\$";
      for (int i = 0; i < backquotes; ++i) {
        std::string escaped;
        for (char c : prefix) {
          if (c == '\\' || c == '`' || c == '$') escaped += '\\';
          escaped += c;
        }
        prefix = escaped;
      }
    }
    dollar_ = false;
    out_.text += prefix;
  }

  int backquoteDepth() const {
    int depth = 0;
    for (const Level& level : levels_)
      if (level.context == Context::kBackquote) ++depth;
    return depth;
  }

  // A line end outside quotes: here-documents whose operator stood on the
  // line begin.
  void newline() {
    wordStart_ = true;
    if (!pending_.empty()) {
      hereBody_ = true;
      line_.clear();
    }
  }

  // The word after "<<" (or "<<-"): its quotes are removed, and any quoting
  // makes the body literal.
  void delimiterChar(char c) {
    switch (delimiter_) {
      case Delimiter::kOperator:
        if (c == '-' && here_.word.empty() && !here_.stripTabs && !started_) {
          here_.stripTabs = true;
          return;
        }
        if (c == '<' && !started_ && here_.word.empty() && !here_.stripTabs) {
          // "<<<", a here-string of bash: no document follows.
          delimiter_ = Delimiter::kNone;
          return;
        }
        if ((c == ' ' || c == '\t') && !started_) return;
        started_ = true;
        delimiter_ = Delimiter::kWord;
        [[fallthrough]];
      case Delimiter::kWord:
        if (c == '\'') {
          here_.quoted = true;
          delimiter_ = Delimiter::kSingle;
        } else if (c == '"') {
          here_.quoted = true;
          delimiter_ = Delimiter::kDouble;
        } else if (c == '\\') {
          here_.quoted = true;
          delimiter_ = Delimiter::kEscape;
        } else if (std::string_view(" \t\n;&|<>()").find(c) != std::string_view::npos) {
          endDelimiter();
        } else {
          here_.word += c;
        }
        return;
      case Delimiter::kSingle:
        if (c == '\'') delimiter_ = Delimiter::kWord;
        else here_.word += c;
        return;
      case Delimiter::kDouble:
        if (c == '"') delimiter_ = Delimiter::kWord;
        else here_.word += c;
        return;
      case Delimiter::kEscape:
        here_.word += c;
        delimiter_ = Delimiter::kWord;
        return;
      case Delimiter::kNone:
        return;
    }
  }

  // The delimiter word has ended at c (already written); c is then read as
  // plain text by the caller.
  void endDelimiter() {
    delimiter_ = Delimiter::kNone;
    started_ = false;
    pending_.push_back(here_);
  }

  // A character of a here-document's body: a line equal to the delimiter
  // ends the document.
  void bodyChar(char c) {
    if (c != '\n') {
      line_ += c;
      if (!pending_.front().quoted) {
        const bool wasEscaped = escaped_;
        escaped_ = !wasEscaped && c == '\\';
        dollar_ = !wasEscaped && c == '$';
      }
      return;
    }
    std::string_view line(line_);
    if (pending_.front().stripTabs)
      while (!line.empty() && line.front() == '\t') line.remove_prefix(1);
    if (line == pending_.front().word) {
      pending_.erase(pending_.begin());
      if (pending_.empty()) hereBody_ = false;
    }
    line_.clear();
    escaped_ = false;
    dollar_ = false;
  }

  BuiltCommand& out_;
  std::vector<Level> levels_{{Context::kPlain}};
  bool escaped_ = false;     // a backslash waits for the character it escapes
  bool dollar_ = false;      // the last character was a '$' that may expand
  bool less_ = false;        // the last character was a '<'
  bool justOpened_ = false;  // the last characters were "$("
  bool wordStart_ = true;    // the next character begins a word (for '#')
  bool angle_ = false;       // the last character was '<' or '>'
  bool openParen_ = false;   // the last character was a '(' opening a command
  bool dupWord_ = false;     // inside the word after ">&" or "<&"
  bool dupSeen_ = false;     // that word has begun
  Delimiter delimiter_ = Delimiter::kNone;
  bool started_ = false;     // the delimiter word has begun
  HereDocument here_;
  std::vector<HereDocument> pending_;  // operators seen, bodies not yet read
  bool hereBody_ = false;
  std::string line_;         // the body line read so far
};

const char* messageForKind(int kind) {
  switch (kind) {
    case 1:
    case 5:
      return "Unable to swap out program.";
    case 2:
    case 3:
      return "Command execution problem.";
    case 4:
      return "Environment problem.";
    case 6:
      return "Redirection failed.";
    default:
      return nullptr;
  }
}

std::string itemPath(const FoundItem& item) {
  std::string path = item.directoryPath;
  if (item.inArchive()) {
    path.append(item.archiveName);
    path += '\\';
  }
  path += item.name;
  for (char& c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return path;
}

void reportError(const std::string& message, bool beepError) {
  if (beepError) beep();
  printErr("\nERROR! " + message + "\n");
}

// The item's directory, open: the walk's descriptor, or (outside a walk)
// the directory opened by its path.
class ItemDirectory {
 public:
  explicit ItemDirectory(const FoundItem& item) {
    if (item.directoryFd >= 0) {
      fd_ = item.directoryFd;
    } else {
      own_ = std::make_unique<platform::DirectoryHandle>(hostDirectory(item.directoryPath));
      fd_ = own_->fd();
    }
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::unique_ptr<platform::DirectoryHandle> own_;
};

ChildSetup childSetup(const ItemDirectory& directory, const BuiltCommand* command) {
  ChildSetup setup;
  setup.directoryFd = directory.fd();
  if (command != nullptr) setup.variables = command->variables;
  if (auto path = absolutePathVariable()) setup.variables.push_back("PATH=" + *path);
  return setup;
}

// Runs the command (or, for nullptr, an interactive shell) in the item's
// directory, with the cursor shown while it runs, an error line when it
// could not be run, and the screen's line count set back when the command
// changed it.
void runInItemDirectory(const FoundItem& item, const BuiltCommand* command, bool beepError,
                        Meter& meter, CommandRunner& runner) {
  meter.showCursor();
  const int lines = meter.screenLines();
  ItemDirectory directory(item);
  RunAnswer answer = kAnswerNoWorkingDirectory;
  if (directory.fd() >= 0) {
    const ChildSetup setup = childSetup(directory, command);
    answer = command == nullptr ? runner.runInteractiveShell(setup)
                                : runner.runCommandLine(command->text, setup);
  }
  if (answer == kAnswerNoWorkingDirectory) {
    reportError("Cannot enter the directory of " + itemPath(item) + "; command not run.",
                beepError);
  } else if (const char* message = messageForKind(answerKind(answer))) {
    reportError(message, beepError);
  }
  printOut("\n");
  if (meter.screenLines() != lines) meter.setScreenLines(lines);
  meter.hideCursor();
}

}  // namespace

BuiltCommand buildCommand(std::string_view commandTemplate, const FoundItem& item,
                          const FoundLines& lines) {
  BuiltCommand built;
  CommandText command(built);
  const std::string_view text = commandTemplate;
  // The found file as the program: by a path, or the shell would search
  // PATH for it.
  if (text.size() >= 2 && text[0] == '%' &&
      (upperAscii(text[1]) == 'N' || upperAscii(text[1]) == 'F')) {
    command.literal('.');
    command.literal('/');
  }
  std::string field;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%') {
      command.literal(c);
      continue;
    }
    // A '%' at the very end adds nothing.
    if (i + 1 == text.size()) break;
    const char code = text[++i];
    if (isPlaceCode(code)) {
      const std::string place = placeText(code, item, lines.homeDirectory());
      command.value(place);
      if (i + 1 < text.size() && text[i + 1] == '\\') {
        ++i;
        // "/" is already a whole path: no second slash after it.
        if (!place.empty() && place.back() != '/') command.literal('/');
      }
      continue;
    }
    field.clear();
    lines.appendFieldText(field, code, item);
    if (isValueCode(code)) {
      command.value(field);
    } else {
      for (char f : field) command.literal(f);
    }
  }
  return built;
}

FileCommand::FileCommand(Settings& settings, FoundLines& lines, KeyCheck& keys, Meter& meter,
                         CommandRunner& runner)
    : settings_(settings), lines_(lines), keys_(keys), meter_(meter), runner_(runner) {}

std::string FileCommand::confirmationPrompt() const {
  std::string prompt("Press: <Y>es; <N>o; <A>ll w/o Confirm; <S>hell to DOS; ");
  if (settings_.quitKeyAllowed) prompt += "<ESC> quit";
  return prompt;
}

void FileCommand::executeFor(const FoundItem& item) {
  Settings& s = settings_;
  const BuiltCommand command = buildCommand(s.commandTemplate, item, lines_);
  if (!command.error.empty()) {
    reportError("Command not run for " + itemPath(item) + ": " + command.error, s.beepError);
    return;
  }

  if (!s.confirmCommands) {
    if (s.showExecuting) printOut("\nExecuting: " + command.shown + "\n");
    runInItemDirectory(item, &command, s.beepError, meter_, runner_);
    return;
  }
  for (;;) {
    const std::string question = "\nExecute \"" + command.shown + "\"?\n";
    printOut(question);
    lines_.writeLine(item);
    // With standard output in a file the user would approve unseen.
    if (!platform::stdoutIsTerminal()) printErr(question + lines_.formatLine(item));
    if (s.beepPrompt) beep();
    meter_.clear();
    const int key = askKey(confirmationPrompt());
    if (key == 'S' || key == 's') {
      printErr("\nTo return to SCOUTREL type 'exit' then press <ENTER>.\n");
      runInItemDirectory(item, nullptr, s.beepError, meter_, runner_);
      continue;
    }
    if (key == 'A' || key == 'a') s.confirmCommands = false;
    if (key == 'Y' || key == 'y' || key == 'A' || key == 'a') {
      runInItemDirectory(item, &command, s.beepError, meter_, runner_);
    } else if (key == kKeyEsc) {
      keys_.requestQuit();
    }
    break;
  }
}

void setShellPrompt(std::string_view baseName) {
  std::string previous = platform::getEnv("PROMPT").value_or("");
  if (previous.empty()) previous = "$p$g";
  platform::setEnv("PROMPT", "[" + std::string(baseName) + "] " + previous);
}
