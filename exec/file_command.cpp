#include "exec/file_command.h"

#include <string>
#include <string_view>
#include <vector>

#include "cmdline/settings.h"
#include "core/path.h"
#include "driver/key_check.h"
#include "driver/keys.h"
#include "driver/run_state.h"
#include "exec/command_runner.h"
#include "output/console.h"
#include "output/found_line.h"
#include "output/meter.h"
#include "platform/drives.h"
#include "platform/environment.h"

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Codes whose text is a place: given as a host path, and a backslash right
// after them is a path separator.
bool isPlaceCode(char code) {
  char c = upper(code);
  return c == 'P' || c == 'R' || c == 'H' || c == '.';
}

// Codes whose text comes from the item or the run and so must be quoted.
bool isValueCode(char code) {
  switch (upper(code)) {
    case 'N': case 'F': case 'E': case 'P': case 'R': case 'H': case '.':
    case ':': case ';': case 'S': case 'D': case 'T': case 'A': case 'Z':
      return true;
    default:
      return false;
  }
}

bool isSafeChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

bool isSafe(std::string_view value) {
  for (char c : value)
    if (!isSafeChar(c)) return false;
  return true;
}

// Host path of a program directory path, without a trailing '/' except for
// the root "/" itself.
std::string hostDirectory(const LumString& programPath) {
  std::string host = platform::toHostPath(programPath.str());
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

std::string placeText(char code, const FoundItem& item) {
  char c = upper(code);
  if (c == 'P' || c == 'R') return hostDirectory(item.directoryPath);
  return hostDirectory(runState().homeDirectory);
}

// The command line being built, with enough of the shell's grammar tracked
// to know how a value must be written where it lands: plain, inside '...',
// inside "...", inside `...`, after a backslash or '$', or in a comment.
// Command substitutions $(...) start a plain context of their own.
class ShellText {
 public:
  // Template text and fixed codes: written as they are.
  void literal(char c) {
    out_ += c;
    if (escaped_) {
      escaped_ = false;
      dollar_ = false;
      wordStart_ = false;
      return;
    }
    const bool afterDollar = dollar_;
    dollar_ = false;
    const std::size_t top = levels_.size() - 1;
    switch (levels_[top].context) {
      case Context::kComment:
        if (c == '\n') {
          levels_.pop_back();
          wordStart_ = true;
        }
        return;
      case Context::kSingle:
        if (c == '\'') levels_.pop_back();
        return;
      case Context::kDouble:
        if (c == '\\') {
          escaped_ = true;
        } else if (c == '"') {
          levels_.pop_back();
        } else if (c == '`') {
          levels_.push_back({Context::kBackquote});
        } else if (c == '$') {
          dollar_ = true;
        } else if (c == '(' && afterDollar) {
          levels_.push_back({Context::kPlain, 0, true});
          wordStart_ = true;
        }
        return;
      case Context::kPlain:
      case Context::kBackquote:
        break;
    }
    const bool atWordStart = wordStart_;
    wordStart_ = false;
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
        if (levels_[top].context == Context::kBackquote) {
          levels_.pop_back();
        } else {
          levels_.push_back({Context::kBackquote});
        }
        return;
      case '$':
        dollar_ = true;
        return;
      case '#':
        if (atWordStart) levels_.push_back({Context::kComment});
        return;
      case '(':
        if (afterDollar) {
          levels_.push_back({Context::kPlain, 0, true});
        } else {
          ++levels_[top].parens;
        }
        wordStart_ = true;
        return;
      case ')':
        if (levels_[top].parens > 0) {
          --levels_[top].parens;
        } else if (levels_[top].substitution) {
          levels_.pop_back();
        }
        wordStart_ = true;
        return;
      case ' ': case '\t': case '\n': case ';': case '&': case '|': case '<': case '>':
        wordStart_ = true;
        return;
      default:
        return;
    }
  }

  // A value from the item or the run: written so that the shell reads back
  // exactly its characters, whatever context it lands in.
  void value(std::string_view text) {
    if (text.empty()) return;
    const Context context = levels_.back().context;
    const bool plain = context == Context::kPlain || context == Context::kBackquote;
    const int backquotes = backquoteDepth();
    std::string prefix;
    if (escaped_) {
      // The backslash before the value escapes its first character. Where
      // that character is then read literally it is written bare; otherwise
      // a newline is given to the backslash (the pair is a line
      // continuation and vanishes), and the value follows in full.
      escaped_ = false;
      const char first = text.front();
      const bool literalAfterBackslash =
          backquotes == 0 &&
          ((context == Context::kPlain && first != '\n') ||
           (context == Context::kDouble && isDoubleSpecial(first)));
      if (literalAfterBackslash) {
        prefix += first;
        text.remove_prefix(1);
      } else {
        prefix += '\n';
      }
    } else if (dollar_ && !isSafe(text) && (plain || context == Context::kDouble)) {
      // "$'" and "$(" would give the value a meaning: an empty pair of
      // double quotes keeps the '$' to itself.
      prefix += "\"\"";
    }
    dollar_ = false;
    if (plain) wordStart_ = false;

    std::string form;
    switch (context) {
      case Context::kComment:
        // Only a line end would leave the comment.
        for (char c : text) form += (c == '\n' || c == '\r') ? ' ' : c;
        break;
      case Context::kSingle:
        appendSingleQuoted(form, text);
        break;
      case Context::kDouble:
        appendDoubleEscaped(form, text);
        break;
      case Context::kPlain:
      case Context::kBackquote:
        if (isSafe(text)) {
          form.append(text);
        } else {
          form += '\'';
          appendSingleQuoted(form, text);
          form += '\'';
        }
        break;
    }
    // Inside `...` the shell first takes a backslash away from \\, \` and
    // \$; one more level of escaping survives that for each enclosing pair.
    for (int i = 0; i < backquotes; ++i) form = escapeForBackquotes(form);
    out_ += prefix;
    out_ += form;
  }

  const std::string& text() const { return out_; }

 private:
  enum class Context { kPlain, kSingle, kDouble, kBackquote, kComment };
  struct Level {
    Context context;
    int parens = 0;             // open '(' inside this level
    bool substitution = false;  // opened by "$(" and closed by its ')'
  };

  static bool isDoubleSpecial(char c) { return c == '$' || c == '`' || c == '"' || c == '\\'; }

  // The text between single quotes: a quote is closed, escaped, reopened.
  static void appendSingleQuoted(std::string& out, std::string_view text) {
    for (char c : text) {
      if (c == '\'') {
        out += "'\\''";
      } else {
        out += c;
      }
    }
  }

  static void appendDoubleEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
      if (isDoubleSpecial(c)) out += '\\';
      out += c;
    }
  }

  static std::string escapeForBackquotes(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\\' || c == '`' || c == '$') out += '\\';
      out += c;
    }
    return out;
  }

  int backquoteDepth() const {
    int depth = 0;
    for (const Level& level : levels_)
      if (level.context == Context::kBackquote) ++depth;
    return depth;
  }

  std::vector<Level> levels_{{Context::kPlain}};
  bool escaped_ = false;   // a backslash waits for the character it escapes
  bool dollar_ = false;    // the last character was a '$' that may expand
  bool wordStart_ = true;  // the next character begins a word (for '#')
  std::string out_;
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

}  // namespace

LumString buildCommand(const LumString& commandTemplate, const FoundItem& item) {
  ShellText command;
  const std::string_view text = commandTemplate.view();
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
      const std::string place = placeText(code, item);
      command.value(place);
      if (i + 1 < text.size() && text[i + 1] == '\\') {
        ++i;
        // "/" is already a whole path: no second slash after it.
        if (!place.empty() && place.back() != '/') command.literal('/');
      }
      continue;
    }
    field.clear();
    appendFieldText(field, code, item);
    if (isValueCode(code)) {
      command.value(field);
    } else {
      for (char f : field) command.literal(f);
    }
  }
  return LumString(command.text());
}

LumString confirmationPrompt() {
  LumString prompt("Press: <Y>es; <N>o; <A>ll w/o Confirm; <S>hell to DOS; ");
  if (settings().quitKeyAllowed) prompt += "<ESC> quit";
  return prompt;
}

void executeForItem(const FoundItem& item) {
  Settings& s = settings();
  const LumString command = buildCommand(s.commandTemplate, item);
  LumString previous(".");
  normalize(previous);

  if (s.confirmCommands) {
    for (;;) {
      printOut(LumString("\nExecute \"") + command + "\"?\n");
      writeFoundLine(item);
      if (s.beepPrompt) beep();
      const int key = askKey(confirmationPrompt());
      if (key == 'S' || key == 's') {
        goToDirectory(item.directoryPath);
        printErr("\nTo return to SCOUTREL type 'exit' then press <ENTER>.\n");
        runCommand(LumString(""));
        continue;
      }
      if (key == 'A' || key == 'a') s.confirmCommands = false;
      if (key == 'Y' || key == 'y' || key == 'A' || key == 'a') {
        goToDirectory(item.directoryPath);
        runCommand(command);
      } else if (key == kKeyEsc) {
        requestQuit();
      }
      break;
    }
  } else {
    if (s.showExecuting) printOut(LumString("\nExecuting: ") + command + "\n");
    goToDirectory(item.directoryPath);
    runCommand(command);
  }
  goToDirectory(previous);
}

void runCommand(const LumString& command) {
  showCursor();
  const int lines = screenLines();
  const RunAnswer answer =
      command.isNullOrEmpty() ? runInteractiveShell() : runCommandLine(command);
  if (const char* message = messageForKind(answerKind(answer))) {
    if (settings().beepError) beep();
    printErr(LumString("\nERROR! ") + message + "\n");
  }
  printOut("\n");
  if (screenLines() != lines) setScreenLines(lines);
  hideCursor();
}

void setShellPrompt(const LumString& baseName) {
  std::string previous = platform::getEnv("PROMPT").value_or("");
  if (previous.empty()) previous = "$p$g";
  platform::setEnv("PROMPT", "[" + baseName.str() + "] " + previous);
}
