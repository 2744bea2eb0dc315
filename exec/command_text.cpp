#include "exec/command_text.h"

#include "core/display_name.h"

namespace {

bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isName(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  for (char c : text)
    if (!isNameChar(c)) return false;
  return true;
}

bool allDigits(std::string_view value) {
  for (char c : value)
    if (c < '0' || c > '9') return false;
  return true;
}

// NAME=, NAME+= or NAME[...]= at the start of a word: an assignment, after
// which the next word is still the command word.
bool isAssignment(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view name = text.substr(0, equals);
  if (name.ends_with('+')) name.remove_suffix(1);
  if (const std::size_t bracket = name.find('['); bracket != std::string_view::npos)
    name = name.substr(0, bracket);
  return isName(name);
}

// Words after which the next word is a command again: reserved words, and
// the builtins that run their next word as a command.
bool keepsCommandPosition(std::string_view word) {
  for (std::string_view reserved :
       {"!", "{", "if", "then", "elif", "else", "while", "until", "do", "time", "exec", "command"})
    if (word == reserved) return true;
  return false;
}

// Characters that mean nothing to a shell, even when a value is expanded
// twice.
bool isInert(std::string_view value) {
  for (char c : value)
    if (!isNameChar(c) && std::string_view("@%+=:,./-").find(c) == std::string_view::npos)
      return false;
  return true;
}

// Each backquote level takes one backslash before \ ` and $ away.
std::string escapeForBackquotes(std::string_view text, int levels) {
  std::string out(text);
  for (int i = 0; i < levels; ++i) {
    std::string escaped;
    for (char c : out) {
      if (c == '\\' || c == '`' || c == '$') escaped += '\\';
      escaped += c;
    }
    out = std::move(escaped);
  }
  return out;
}

}  // namespace

ShellLexer::ShellLexer() { levels_.push_back({Context::kPlain}); }

ShellLexer::~ShellLexer() = default;

void ShellLexer::feed(std::string_view text) {
  for (char c : text) feed(c);
}

void ShellLexer::feed(char c) {
  if (inner_) return feedBackquoted(c);
  if (hereBody_) return bodyChar(c);
  if (delimiter_ != Delimiter::kNone) {
    delimiterChar(c);
    if (delimiter_ != Delimiter::kNone) return;
  }
  const Before before = before_;
  before_ = Before::kNothing;
  const Context context = levels_.back().context;
  if (before == Before::kBackslash) {
    // A line continuation vanishes before the shell reads on: the state is
    // as it was before the backslash ("\<newline>#" begins a comment).
    if (c == '\n' && context != Context::kDollarSingle) {
      before_ = beforeBackslash_;
      return;
    }
    if (context == Context::kPlain || context == Context::kDollarSingle) noteWordChar(c, true);
    return;
  }
  switch (context) {
    case Context::kComment:
      if (c == '\n') {
        levels_.pop_back();
        newline();
      }
      return;
    case Context::kSingle:
      if (c == '\'')
        levels_.pop_back();
      else
        noteWordChar(c, true);
      return;
    case Context::kDollarSingle:
      if (c == '\\') {
        before_ = Before::kBackslash;
      } else if (c == '\'') {
        levels_.pop_back();
      } else {
        noteWordChar(c, true);
      }
      return;
    case Context::kDouble:
      return doubleChar(c, before);
    case Context::kArith:
      return arithChar(c, before);
    case Context::kBrace:
      return braceChar(c, before);
    case Context::kPlain:
      return plainChar(c, before);
  }
}

// The outer shell finds a backquote's end first: a backslash keeps the
// character after it from ending it, and is taken away before \ ` $ (and "
// inside "..."); the rest is read as a command of its own.
void ShellLexer::feedBackquoted(char c) {
  if (innerBackslash_) {
    innerBackslash_ = false;
    if (c == '\\' || c == '`' || c == '$' || (innerInDouble_ && c == '"')) {
      inner_->feed(c);
    } else {
      inner_->feed('\\');
      inner_->feed(c);
    }
  } else if (c == '\\') {
    innerBackslash_ = true;
  } else if (c == '`') {
    // Here-documents still open inside end with it.
    inner_.reset();
  } else {
    inner_->feed(c);
  }
}

void ShellLexer::openBackquote(bool inDouble) {
  inner_ = std::make_unique<ShellLexer>();
  innerBackslash_ = false;
  innerInDouble_ = inDouble;
}

void ShellLexer::push(Level level) { levels_.push_back(std::move(level)); }

bool ShellLexer::opensExpansion(char c, Before before, bool inDouble) {
  if (c == '`' || c == '$') return true;
  if (before != Before::kDollar) return false;
  return c == '(' || c == '{' || c == '[' || (c == '\'' && !inDouble);
}

// Escapes, backquotes and what may follow a '$': the same in plain text,
// inside "...", ${...} and arithmetic. True when c was taken.
bool ShellLexer::expansionChar(char c, Before before, bool inDouble) {
  if (before == Before::kDollar) {
    switch (c) {
      case '(':
        push({Context::kPlain, 0, ')', true});
        before_ = Before::kDollarParen;
        return true;
      case '{': {
        Level brace{Context::kBrace};
        brace.inDouble = inDouble;
        push(std::move(brace));
        return true;
      }
      case '[':
        push({Context::kArith, 1, ']'});
        return true;
      case '\'':
        if (inDouble) break;
        push({Context::kDollarSingle});
        return true;
      default:
        break;
    }
  }
  switch (c) {
    case '\\':
      beforeBackslash_ = before;
      before_ = Before::kBackslash;
      return true;
    case '`':
      openBackquote(inDouble);
      return true;
    case '$':
      before_ = Before::kDollar;
      return true;
    default:
      return false;
  }
}

// The second character of "$((", "((", "<<", "<&" and ">&". True when c
// was taken.
bool ShellLexer::secondOfPair(char c, Before before) {
  Level& top = levels_.back();
  if (before == Before::kDollarParen && c == '(') {
    top = Level{Context::kArith, 2};
    return true;
  }
  if (before == Before::kOpenParen && c == '(') {
    // "((" is bash arithmetic (also where a shell would read two subshells:
    // taking the stricter reading costs at most a refused item).
    --top.parens;
    push({Context::kArith, 2});
    return true;
  }
  if (before == Before::kLess && c == '<') {
    top.word.redirectTarget = false;  // the delimiter is read apart
    delimiter_ = Delimiter::kOperator;
    operatorJustRead_ = true;
    delimiterStarted_ = false;
    here_ = HereDocument{};
    return true;
  }
  if ((before == Before::kLess || before == Before::kGreater) && c == '&') {
    top.word.dup = true;
    return true;
  }
  return false;
}

void ShellLexer::plainChar(char c, Before before) {
  if (secondOfPair(c, before)) return;
  Level& top = levels_.back();
  Word& w = top.word;
  const bool inPattern = !top.cases.empty() && top.cases.back() != CasePhase::kBody;
  // The '$' or '`' belongs to this word; what it opens has words of its own.
  if (opensExpansion(c, before, false)) noteWordChar(c, true);
  if (expansionChar(c, before, false)) return;
  switch (c) {
    case ' ':
    case '\t':
      endWord();
      return;
    case '\n':
      newline();
      return;
    case ';':
    case '&':
      endWord();
      if (before == Before::kSemicolon && !top.cases.empty())
        top.cases.back() = CasePhase::kPattern;
      if (c == ';') before_ = Before::kSemicolon;
      top.word.commandPosition = true;
      return;
    case '|':
      endWord();
      if (before != Before::kGreater) top.word.commandPosition = true;
      return;
    case '(':
      if (w.started && w.plain && w.text.ends_with('=') && isAssignment(w.text)) {
        // NAME=(...): the elements of an array, where "[...]=" is a subscript.
        noteWordChar(c, false);
        Level list{Context::kPlain, 0, ')', true};
        list.compound = true;
        list.word.commandPosition = false;
        return push(std::move(list));
      }
      endWord();
      if (inPattern) return;
      ++top.parens;
      top.word.commandPosition = true;
      before_ = Before::kOpenParen;
      return;
    case ')':
      endWord();
      return closeParen();
    case '<':
    case '>':
      return redirection(c);
    case '#':
      if (!w.started) return push({Context::kComment});
      break;
    case '\'':
      noteWordChar(c, true);
      return push({Context::kSingle});
    case '"':
      noteWordChar(c, true);
      return push({Context::kDouble});
    case '[':
      if ((w.started && w.plain && isName(w.text)) || (top.compound && !w.started)) {
        // A subscript (a[...]=, unset a[...], read a[...]): bash evaluates
        // it as arithmetic.
        noteWordChar(c, false);
        return push({Context::kArith, 1, ']'});
      }
      break;
    default:
      break;
  }
  noteWordChar(c, false);
}

void ShellLexer::closeParen() {
  Level& top = levels_.back();
  if (!top.cases.empty() && top.cases.back() == CasePhase::kPattern) {
    // A case pattern's ')' closes nothing.
    top.cases.back() = CasePhase::kBody;
    top.word.commandPosition = true;
  } else if (top.parens > 0) {
    --top.parens;
    top.word.commandPosition = false;
  } else if (top.substitution) {
    levels_.pop_back();
  }
}

// A redirection operator: the word before it, when all digits, is the
// stream's number, not a word of the command; the word after it names a
// file and leaves the command word where it was.
void ShellLexer::redirection(char c) {
  Word& w = levels_.back().word;
  if (w.started && w.plain && allDigits(w.text)) {
    const bool command = w.commandPosition;
    w = Word{};
    w.commandPosition = command;
  } else {
    endWord();
  }
  w.redirectTarget = true;
  before_ = c == '<' ? Before::kLess : Before::kGreater;
}

void ShellLexer::braceChar(char c, Before before) {
  Level& top = levels_.back();
  if (c == '}' && top.stage != BraceStage::kAfterColon) return levels_.pop_back();
  switch (top.stage) {
    case BraceStage::kName:
      // word.content counts the name's characters here.
      if (c == '[') return push({Context::kArith, 1, ']'});
      if (c == ':') {
        top.stage = BraceStage::kAfterColon;
      } else if (isNameChar(c) || (top.word.content == 0 &&
                                   std::string_view("#!@*?$-").find(c) != std::string_view::npos)) {
        ++top.word.content;
      } else {
        top.stage = BraceStage::kWord;
      }
      return;
    case BraceStage::kAfterColon:
      // ${x:-...} ${x:=...} ${x:?...} ${x:+...} take a word; any other
      // ${x:...} is an offset and a length, both arithmetic.
      if (std::string_view("-=?+").find(c) != std::string_view::npos) {
        top.stage = BraceStage::kWord;
        return;
      }
      top.stage = BraceStage::kSubstring;
      if (c == '}') return levels_.pop_back();
      expansionChar(c, before, true);
      return;
    case BraceStage::kSubstring:
      expansionChar(c, before, true);
      return;
    case BraceStage::kWord:
      if (top.inDouble) {
        // Inside "${...}" a quote opens a nested "..." and '...' is text.
        if (c == '"') return push({Context::kDouble});
        expansionChar(c, before, true);
        return;
      }
      if (c == '\'') return push({Context::kSingle});
      if (c == '"') return push({Context::kDouble});
      expansionChar(c, before, false);
      return;
  }
}

void ShellLexer::doubleChar(char c, Before before) {
  if (opensExpansion(c, before, true)) noteWordChar(c, true);
  if (expansionChar(c, before, true)) return;
  if (c == '"') {
    levels_.pop_back();
    return;
  }
  noteWordChar(c, true);
}

void ShellLexer::arithChar(char c, Before before) {
  Level& top = levels_.back();
  if (expansionChar(c, before, true)) return;
  if (c == (top.close == ']' ? '[' : '(')) {
    ++top.parens;
  } else if (c == top.close && --top.parens == 0) {
    levels_.pop_back();
  }
}

// The word a character belongs to: that of the command text around it.
ShellLexer::Word& ShellLexer::word() {
  for (auto level = levels_.rbegin(); level != levels_.rend(); ++level)
    if (level->context == Context::kPlain) return level->word;
  return levels_.front().word;
}

void ShellLexer::noteWordChar(char c, bool quoted) {
  Word& w = word();
  w.started = true;
  if (c != '"' && c != '\'') ++w.content;
  if (c == '/') w.hasSlash = true;
  if (quoted) {
    w.plain = false;
  } else {
    w.text += c;
  }
}

// An unquoted blank, operator or line end ends the word: what it was
// decides whether the next word is a command.
void ShellLexer::endWord() {
  Level& top = levels_.back();
  Word& w = top.word;
  if (!w.started) return;
  const bool keyword = w.plain;
  const std::string text = std::move(w.text);
  const bool redirectTarget = w.redirectTarget;
  bool command = w.commandPosition;
  w = Word{};
  w.commandPosition = command;
  if (redirectTarget) return;
  if (!top.cases.empty()) {
    CasePhase& phase = top.cases.back();
    switch (phase) {
      case CasePhase::kSubject:
        phase = CasePhase::kIn;
        return;
      case CasePhase::kIn:
        if (keyword && text == "in") phase = CasePhase::kPattern;
        return;
      case CasePhase::kPattern:
        if (keyword && text == "esac") top.cases.pop_back();
        return;
      case CasePhase::kBody:
        break;
    }
  }
  if (!command) return;
  if (keyword && text == "case") {
    top.cases.push_back(CasePhase::kSubject);
    command = false;
  } else if (keyword && text == "esac" && !top.cases.empty()) {
    top.cases.pop_back();
    command = false;
  } else {
    command = (keyword && keepsCommandPosition(text)) || isAssignment(text);
  }
  w.commandPosition = command;
}

// A line end outside quotes: a new command, and the bodies of the
// here-documents whose operators stood on the line begin.
void ShellLexer::newline() {
  endWord();
  if (!levels_.back().compound) levels_.back().word.commandPosition = true;
  if (!pending_.empty()) {
    hereBody_ = true;
    line_.clear();
  }
}

// The word after "<<": its quotes are removed, and any quoting makes the
// body literal. Only a '-' right after "<<" strips tabs: "<< -E" waits for
// the line "-E".
void ShellLexer::delimiterChar(char c) {
  const bool justRead = operatorJustRead_;
  operatorJustRead_ = false;
  switch (delimiter_) {
    case Delimiter::kOperator:
      if (justRead && c == '-') {
        here_.stripTabs = true;
        return;
      }
      if (justRead && c == '<') {
        // "<<<", a here-string of bash: no document follows.
        delimiter_ = Delimiter::kNone;
        return;
      }
      if ((c == ' ' || c == '\t') && !delimiterStarted_) return;
      delimiterStarted_ = true;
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
        // The word has ended at c, which is then read as plain text.
        delimiter_ = Delimiter::kNone;
        pending_.push_back(here_);
      } else {
        here_.word += c;
      }
      return;
    case Delimiter::kSingle:
      if (c == '\'')
        delimiter_ = Delimiter::kWord;
      else
        here_.word += c;
      return;
    case Delimiter::kDouble:
      if (c == '"')
        delimiter_ = Delimiter::kWord;
      else
        here_.word += c;
      return;
    case Delimiter::kEscape:
      here_.word += c;
      delimiter_ = Delimiter::kWord;
      return;
    case Delimiter::kNone:
      return;
  }
}

// A character of a here-document's body: a line equal to the delimiter ends
// the document. In a body that expands, a backslash-newline joins two lines
// first.
void ShellLexer::bodyChar(char c) {
  const HereDocument& document = pending_.front();
  if (!document.quoted) {
    if (bodyBackslash_) {
      bodyBackslash_ = false;
      if (c == '\n') {
        line_.pop_back();
        return;
      }
    } else if (c == '\\') {
      bodyBackslash_ = true;
      bodyDollar_ = false;
      line_ += c;
      return;
    }
    // A substitution in the body may hold arithmetic this reading does not
    // follow: values after one take digits only.
    if (c == '`' || (bodyDollar_ && (c == '(' || c == '[' || c == '{'))) bodySubstitution_ = true;
    bodyDollar_ = c == '$';
  }
  if (c != '\n') {
    line_ += c;
    return;
  }
  std::string_view line(line_);
  if (document.stripTabs)
    while (!line.empty() && line.front() == '\t') line.remove_prefix(1);
  if (line == document.word) {
    pending_.erase(pending_.begin());
    hereBody_ = !pending_.empty();
    bodySubstitution_ = false;
  }
  line_.clear();
  bodyDollar_ = false;
}

ValuePlace ShellLexer::place() const {
  ValuePlace p;
  if (inner_) {
    p = inner_->place();
    ++p.backquotes;
    p.afterBackslash = p.afterBackslash || innerBackslash_;
    return p;
  }
  if (hereBody_) {
    const bool quoted = pending_.front().quoted;
    p.quoting = quoted ? Quoting::kQuotedHereBody : Quoting::kHereBody;
    p.arithmetic = !quoted && bodySubstitution_;
    p.afterBackslash = bodyBackslash_;
    return p;
  }
  if (delimiter_ != Delimiter::kNone) {
    p.quoting = Quoting::kHereDelimiter;
    return p;
  }
  const Level& top = levels_.back();
  p.afterBackslash = before_ == Before::kBackslash;
  switch (top.context) {
    case Context::kComment:
      p.quoting = Quoting::kComment;
      return p;
    case Context::kArith:
      p.arithmetic = true;
      return p;
    case Context::kBrace:
      p.quoting = top.inDouble ? Quoting::kDouble : Quoting::kNone;
      p.arithmetic = top.stage == BraceStage::kAfterColon || top.stage == BraceStage::kSubstring;
      return p;
    case Context::kSingle:
      p.quoting = Quoting::kSingle;
      break;
    case Context::kDollarSingle:
      p.quoting = Quoting::kDollarSingle;
      break;
    case Context::kDouble:
      p.quoting = Quoting::kDouble;
      break;
    case Context::kPlain:
      break;
  }
  // The command word: a quote belongs to it only when it stands right in
  // the command text (not inside ${...}).
  const Level* text = &top;
  if (top.context != Context::kPlain) {
    if (levels_.size() < 2 || levels_[levels_.size() - 2].context != Context::kPlain) return p;
    text = &levels_[levels_.size() - 2];
  }
  const Word& w = text->word;
  p.dupWord = w.dup;
  const bool inPattern = !text->cases.empty() && text->cases.back() != CasePhase::kBody;
  if (w.commandPosition && !w.redirectTarget && !inPattern) {
    if (w.content == 0) {
      p.commandWordStart = true;
    } else if (!w.hasSlash && !isAssignment(w.text)) {
      p.insideCommandWord = true;
    }
  }
  return p;
}

void CommandText::write(std::string_view text, int backquotes) {
  const std::string written = escapeForBackquotes(text, backquotes);
  out_.text += written;
  lexer_.feed(written);
}

void CommandText::fail(const char* why) {
  if (out_.error.empty()) out_.error = why;
}

void CommandText::literal(char c) {
  out_.text += c;
  out_.shown += c;
  lexer_.feed(c);
}

void CommandText::dollarBeforeValue() {
  const ValuePlace p = lexer_.place();
  out_.shown += '$';
  switch (p.quoting) {
    case Quoting::kSingle:
    case Quoting::kDollarSingle:
    case Quoting::kComment:
    case Quoting::kHereDelimiter:
    case Quoting::kQuotedHereBody:
      write("$", 0);
      return;
    default:
      // A backslash of the template already makes it plain.
      write(p.afterBackslash ? "$" : "\\$", p.afterBackslash ? 0 : p.backquotes);
      return;
  }
}

void CommandText::value(std::string_view value) {
  if (value.empty()) return;
  ValuePlace p = lexer_.place();
  if (p.afterBackslash) {
    // The template's backslash would take the reference apart; with a
    // newline after it, it vanishes as a line continuation.
    if (p.quoting == Quoting::kDollarSingle) return fail("a value follows a backslash in $'...'");
    write("\n", 0);
    p = lexer_.place();
  }
  const std::string prefix = p.commandWordStart && value.front() != '/' ? "./" : "";
  out_.shown += prefix;
  appendDisplayName(out_.shown, value);
  if (p.insideCommandWord) return fail("a value inside a command name could name another program");
  if (p.dupWord && !isInert(value))
    return fail(
        "a value after >& or <& holds characters other than letters, digits and _@%+=:,./-");
  const std::string name = "QRY_" + std::to_string(out_.variables.size() + 1);
  const std::string reference = "${" + name + "}";
  std::string text;
  if (p.arithmetic) {
    if (!allDigits(value)) return fail("a value in an arithmetic place is not a number");
    text = reference;
  } else {
    switch (p.quoting) {
      case Quoting::kQuotedHereBody:
        return fail("a value in a quoted here-document, where nothing expands");
      case Quoting::kHereBody:
        text = reference;
        break;
      case Quoting::kDouble:
        text = prefix + reference;
        break;
      case Quoting::kSingle:
        text = "'\"" + prefix + reference + "\"'";
        break;
      case Quoting::kDollarSingle:
        text = "'\"" + prefix + reference + "\"$'";
        break;
      case Quoting::kNone:
      case Quoting::kComment:
      case Quoting::kHereDelimiter:
        text = prefix + "\"" + reference + "\"";
        break;
    }
  }
  out_.variables.push_back(name + "=" + std::string(value));
  write(text, p.backquotes);
}
