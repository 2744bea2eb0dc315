/*
 * Splits the option variable text and the command tail into tokens, with the program path as token
 * 0, and answers queries for switch values by letter or for plain name arguments. Both
 * constructors put the option text first, so its switches are found before the command line's.
 * Tokens after "--" go to a separate host directory list. All queries share one cursor and wanted
 * letter, so a scan() continues only the most recent switchValue or nameArgument.
 */
#include "core/argument_list.h"

#include <utility>

#include "core/text.h"
#include "platform/environment.h"

namespace {

bool isDelimiter(char c) { return c == ' ' || c == '\t'; }

bool isSwitchCharacter(char c) { return c == '/' || c == '-'; }

}  // namespace

ArgumentList::ArgumentList(int argc, const char* const* argv, std::string_view title,
                           std::string_view defaultBaseName)
    : title_(title) {
  // A zero argc or null argv gives an empty path and therefore the default base name.
  const std::string_view programPath(argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0]
                                                                                       : "");
  baseName_ = baseNameFromPath(programPath, defaultBaseName);
  tokens_.emplace_back(programPath);
  std::string optionName = baseName_ + "OPT";
  // The variable name is the base name plus OPT, for example QRYOPT; an unset variable adds
  // nothing.
  std::string options = platform::getEnv(optionName.c_str()).value_or("");
  tokenize(options + " " + commandTailFromArgv(argc, argv));
}

ArgumentList::ArgumentList(std::string_view programPath, std::string_view optionText,
                           std::string_view commandTail, std::string_view title,
                           std::string_view defaultBaseName)
    : title_(title), baseName_(baseNameFromPath(programPath, defaultBaseName)) {
  tokens_.emplace_back(programPath);
  tokenize(std::string(optionText) + " " + std::string(commandTail));
}

// "/usr/bin/qry" is cut after the last '/', giving "qry", then "QRY". "C:QRY.EXE" has no slash, so
// it is cut at ':' and the extension is dropped. A name left empty gives the default.
std::string ArgumentList::baseNameFromPath(std::string_view path,
                                           std::string_view defaultBaseName) {
  if (path.empty()) return std::string(defaultBaseName);
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) cut = path.rfind(':');
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  name = name.substr(0, name.find('.'));
  if (name.empty()) return std::string(defaultBaseName);
  return upperAscii(name);
}

// Inner quotes are removed, and an argument that is empty or holds a blank or tab is wrapped in
// quotes, so tokenize splits the tail back into the same arguments. An empty argument becomes a
// quote pair, which tokenize skips.
std::string ArgumentList::commandTailFromArgv(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    std::string arg;
    for (const char* p = argv[i]; *p != '\0'; ++p)
      if (*p != '"') arg.push_back(*p);
    bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
    if (i > 1) tail.push_back(' ');
    if (quote) tail.push_back('"');
    tail += arg;
    if (quote) tail.push_back('"');
  }
  return tail;
}

void ArgumentList::tokenize(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (true) {
    // Skip delimiters, and pairs of quotes met while skipping, so an empty
    // quoted argument yields no token.
    while (i < n) {
      if (isDelimiter(text[i])) {
        ++i;
      } else if (text[i] == '"' && i + 1 < n && text[i + 1] == '"') {
        i += 2;
      } else {
        break;
      }
    }
    if (i >= n) break;
    std::string token;
    bool inQuotes = false;
    while (i < n) {
      char c = text[i];
      // Quotes are dropped and only switch blank handling: /e"copy %f a:" becomes the one token
      // /ecopy %f a:.
      if (c == '"') {
        inQuotes = !inQuotes;
        ++i;
      } else if (isDelimiter(c) && !inQuotes) {
        ++i;
        break;
      } else {
        token.push_back(c);
        ++i;
      }
    }
    // The flag persists across tokenize calls, so once "--" is seen, every later token, even
    // appended ones or another "--", is a host directory and is exempt from the capacity.
    if (hostDirectoriesMarked_) {
      hostDirectories_.push_back(std::move(token));
      continue;
    }
    if (token == "--") {
      hostDirectoriesMarked_ = true;
      continue;
    }
    // Only 126 tokens besides the program path; the rest are dropped.
    if (static_cast<int>(tokens_.size()) + 1 < kCapacity)
      tokens_.push_back(std::move(token));
    else
      ++droppedTokens_;
  }
}

// Appended tokens follow the existing ones and share the same capacity.
void ArgumentList::appendLine(std::string_view text) {
  // A typed line ends at a NUL byte; what follows it is not read.
  tokenize(std::string(text.substr(0, text.find('\0'))));
}

// With a wanted letter, the matching token's text after the letter is returned: "/fs!" for 'f'
// gives "s!". Otherwise the first token not starting with '/' or '-' is returned. A lone "/"
// matches neither.
std::optional<std::string> ArgumentList::scan() {
  for (int index = cursor_; index < tokenCount(); ++index) {
    if (index < 1) continue;  // the program path is never a result
    const std::string& t = tokens_[static_cast<std::size_t>(index)];
    bool isSwitch = !t.empty() && isSwitchCharacter(t[0]);
    if (wantedLetter_ != 0) {
      if (!isSwitch || t.size() < 2) continue;
      bool match = t[1] == wantedLetter_ ||
                   (!caseSensitive_ && upperAscii(t[1]) == upperAscii(wantedLetter_));
      if (!match) continue;
      // The cursor moves past the match so the next scan() resumes after it.
      cursor_ = index + 1;
      return t.substr(2);
    }
    if (isSwitch) continue;
    cursor_ = index + 1;
    return t;
  }
  return std::nullopt;
}

std::optional<std::string> ArgumentList::switchValue(char letter, bool caseSensitive) {
  wantedLetter_ = letter;
  caseSensitive_ = caseSensitive;
  // Restarting at token 1 gives the first occurrence, whatever was scanned before.
  cursor_ = 1;
  return scan();
}

std::vector<std::string> ArgumentList::switchValues(char letter, bool caseSensitive) {
  std::vector<std::string> values;
  // The first call resets the cursor and scan() collects the rest in token order.
  for (auto v = switchValue(letter, caseSensitive); v; v = scan()) values.push_back(std::move(*v));
  return values;
}

// True even for an empty value, as with a bare "/r".
bool ArgumentList::hasSwitch(char letter, bool caseSensitive) {
  return switchValue(letter, caseSensitive).has_value();
}

std::optional<std::string> ArgumentList::nameArgument() {
  wantedLetter_ = 0;
  cursor_ = 1;
  return scan();
}

std::vector<std::string> ArgumentList::nameArguments() {
  std::vector<std::string> names;
  for (auto name = nameArgument(); name; name = scan()) names.push_back(std::move(*name));
  return names;
}
