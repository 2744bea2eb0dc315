/*
 * Answers a shell's completion request from the switch table and, for the name argument, from
 * directory listings read through the drive map. runCompletion takes the first word as the one
 * being typed and the rest as the words before it. completeWord sends a word beginning "--" to the
 * long options, any other word beginning '/' or '-' to completeSwitch, and the first non-switch
 * word to completePath. After that word, only an empty word is completed, as the list of switches.
 * completeSwitch looks the letter up in switchList() and extends the value according to the
 * switch's ValueKind, so each candidate is the typed text plus what may follow it.
 */
#include "driver/completion.h"

#include <algorithm>

#include "core/console.h"
#include "core/text.h"
#include "platform/attributes.h"
#include "platform/console_io.h"
#include "platform/dir_listing.h"
#include "platform/drives.h"

namespace {

// An empty word is no switch, so an empty current word goes to the path or switch-list branch.
bool isSwitchWord(std::string_view word) {
  return !word.empty() && (word[0] == '/' || word[0] == '-');
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Value letters follow the case of the last letter typed.
std::string inCaseOf(std::string_view value, std::string_view typed) {
  // With no letter typed the values come out in lower case. "F" gives upper case, "qfs" gives
  // lower, and "aH," gives upper because H is the last letter.
  bool upper = false;
  for (char c : typed) {
    if (isLetter(c)) upper = c >= 'A' && c <= 'Z';
  }
  return upper ? upperAscii(value) : lowerAscii(value);
}

// Declared ahead because completeSwitch offers the long options after a lone "-".
void completeLong(std::string_view word, std::vector<Candidate>& out);

// Letters match in either case; characters without case, such as '1' or '$', must match exactly.
// Answers null when no switch has the letter.
const SwitchInfo* findSwitch(char letter) {
  for (const SwitchInfo& s : switchList()) {
    if (upperAscii(s.letter) == upperAscii(letter)) return &s;
  }
  return nullptr;
}

void completeSwitch(std::string_view word, std::vector<Candidate>& out) {
  // A lone "/" or "-" gets every switch letter after it, in table order. Only "-" also gets the
  // long options, since "--" begins with it.
  if (word.size() == 1) {
    for (const SwitchInfo& s : switchList())
      out.push_back({std::string(word) + s.letter, s.description});
    if (word == "-") completeLong("--", out);
    return;
  }
  const SwitchInfo* s = findSwitch(word[1]);
  if (s == nullptr) return;
  const std::string typed(word);
  const std::string_view value = word.substr(2);
  // The switch with no value yet is itself a candidate, ahead of its values.
  if (value.empty()) out.push_back({typed, s->description});
  switch (s->kind) {
    // A free value cannot be completed, so the typed word is offered alone: "-S" gives just "-S".
    case ValueKind::kNone:
      if (!value.empty()) out.push_back({typed, s->description});
      return;
    // Values beginning with the typed value, case ignored, are offered: "/fs" gives "/fs!" and
    // "/fs.". A value typed in full yields the word unchanged, as "/v4" does.
    case ValueKind::kOne:
      for (const SwitchValue& v : s->values) {
        const std::string_view text = v.text;
        if (!startsWithIgnoringCase(text, value)) continue;
        if (text.size() == value.size() && !value.empty()) {
          out.push_back({typed, v.description});
        } else {
          out.push_back(
              {typed + inCaseOf(text.substr(value.size()), word.substr(1)), v.description});
        }
      }
      return;
    case ValueKind::kLetters: {
      // Letters of one alternative, each at most once; ',' starts another.
      const std::size_t comma = value.rfind(',');
      const std::string_view group = value.substr(comma == std::string_view::npos ? 0 : comma + 1);
      // Every letter typed so far, across all groups, must be a known value letter. One unknown
      // letter, as in "/qx", ends with no candidate at all.
      for (char c : value) {
        if (c == ',') continue;
        const bool known = std::any_of(
            s->values.begin(), s->values.end(),
            [&](const SwitchValue& v) { return upperAscii(v.text[0]) == upperAscii(c); });
        if (!known) return;
      }
      if (!value.empty()) out.push_back({typed, s->description});
      // Offers each value letter not yet in the current group. "/qfs" leaves m and t, giving
      // "/qfsm" and "/qfst"; after "/aH," the group is empty, so all six letters return, in upper
      // case from the H. Only text[0] is compared.
      for (const SwitchValue& v : s->values) {
        const bool used = std::any_of(group.begin(), group.end(), [&](char c) {
          return upperAscii(c) == upperAscii(v.text[0]);
        });
        if (!used) out.push_back({typed + inCaseOf(v.text, word.substr(1)), v.description});
      }
      return;
    }
    case ValueKind::kList: {
      std::string_view body = value;
      // The '.' form is offered only while nothing follows the letter, and a typed leading '.' is
      // skipped before the extensions are matched.
      if (value.empty()) out.push_back({typed + ".", "only inside archives"});
      if (!body.empty() && body[0] == '.') body.remove_prefix(1);
      // Only the part after the last comma is completed: in "/z.zip,a" that part is "a", which
      // matches ARC and ARJ.
      const std::size_t comma = body.rfind(',');
      const std::string_view last = comma == std::string_view::npos ? body : body.substr(comma + 1);
      for (const SwitchValue& v : s->values) {
        const std::string_view text = v.text;
        if (!startsWithIgnoringCase(text, last)) continue;
        std::string rest(text.substr(last.size()));
        // The table's rest is lowered only when the last typed character is a lower-case letter,
        // so "a" gives "arc". An empty part keeps the table's spelling, as in "-ZZIP".
        if (!last.empty() && !rest.empty() && last.back() >= 'a' && last.back() <= 'z')
          rest = lowerAscii(rest);
        out.push_back({typed + rest, v.description});
      }
      return;
    }
  }
}

void completeLong(std::string_view word, std::vector<Candidate>& out) {
  static const Candidate kLong[] = {
      {"--help", "short usage"},
      {"--version", "name and version"},
      {"--color=auto", "colour on a terminal (default)"},
      {"--color=always", "colour also into pipes and files"},
      {"--color=never", "no colour"},
  };
  for (const Candidate& c : kLong) {
    // The prefix test is case-sensitive, and a word longer than an option never matches it.
    if (c.text.compare(0, word.size(), word) == 0) out.push_back(c);
  }
}

// A name a program path can name and a line can carry.
bool isCompletableName(std::string_view name) {
  // Rejects backslashes, bytes below 0x20 and 0x7F. Bytes above 127 pass.
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '\\' || u < 0x20 || u == 0x7F;
  });
}

void completePath(std::string_view word, std::vector<Candidate>& out) {
  // Wildcards, alternatives and drive lists are masks, not directories.
  if (word.find_first_of("*?[],/") != std::string_view::npos) return;
  // An empty word lists each letter mappedLetters() gives, as "C:". A single letter keeps its
  // typed case, so "d" gives "d:", and it yields nothing when that letter is not among them.
  if (word.empty() || (word.size() == 1 && isLetter(word[0]))) {
    for (char letter : platform::mappedLetters()) {
      if (word.empty() || upperAscii(word[0]) == letter) {
        std::string text = word.empty() ? std::string(1, letter) : std::string(word);
        out.push_back({text + ":", "drive"});
      }
    }
    return;
  }
  // A lone "." offers both ".\" and "..\", because "." also begins "..".
  if (word == "." || word == "..") {
    if (word == ".") out.push_back({".\\", "current directory"});
    out.push_back({"..\\", "parent directory"});
    return;
  }
  // The directory part keeps the typed spelling up to the last backslash, and the rest is the
  // partial name. "D:" alone offers the root "D:\" and then lists the current directory of D,
  // giving "D:src\".
  const bool hasDrive = word.size() >= 2 && word[1] == ':' && isLetter(word[0]);
  const std::size_t slash = word.rfind('\\');
  std::string directory;
  std::string_view partial;
  if (slash != std::string_view::npos) {
    directory = word.substr(0, slash + 1);
    partial = word.substr(slash + 1);
  } else if (hasDrive) {
    directory = word.substr(0, 2);
    partial = word.substr(2);
    if (partial.empty() && platform::driveExists(word[0]))
      out.push_back({directory + "\\", "root directory"});
  } else {
    return;  // a bare mask
  }
  if (!hasDrive && directory[0] != '.') return;  // "\x" needs its drive
  // An empty host path means the drive is not mapped, as for "E:\", and nothing is offered.
  const std::string host = platform::toHostPath(directory);
  if (host.empty()) return;
  platform::DirectoryListing listing;
  if (!listing.open(host)) return;
  for (const platform::DirEntry& entry : listing.entries()) {
    // Only directories are offered, so a file such as usr.txt never appears.
    if (!(entry.attributes & platform::kAttrDirectory)) continue;
    const std::string_view name = listing.name(entry);
    if (name == "." || name == "..") continue;
    if (!isCompletableName(name)) continue;
    // Hidden directories only when their period is typed, as shells do.
    if (name[0] == '.' && (partial.empty() || partial[0] != '.')) continue;
    // Matched ignoring case but appended in the host's spelling after the directory as typed:
    // "c:\USR\" yields "c:\USR\lib\".
    if (!startsWithIgnoringCase(name, partial)) continue;
    out.push_back({directory + std::string(name) + "\\", ""});
  }
}

}  // namespace

// Built once on first use and shared by every caller; a lone "/" lists the switches in this order.
// kLetters values are single characters, since completeSwitch compares only text[0].
const std::vector<SwitchInfo>& switchList() {
  using K = ValueKind;
  static const std::vector<SwitchInfo> kSwitches = {
      {'1',
       "find only one match (per drive, directory, archive)",
       K::kLetters,
       {{":", "one per drive"},
        {"r", "one per directory"},
        {"z", "one per archive"},
        {"c", "one per directory and archive"}}},
      {'$', "files containing text", K::kNone, {}},
      {':',
       "drive settings",
       K::kOne,
       {{"*", "drives that *: stands for"}, {"_", "drives when none is named"}}},
      {'!',
       "no user interrupts",
       K::kLetters,
       {{"i", "no interrupts"}, {"q", "no quit key"}, {"g", "no go-to key"}, {"s", "no skip key"}}},
      {'?', "help pages", K::kOne, {{"?", "list of option pages"}}},
      {'a',
       "attributes",
       K::kLetters,
       {{"h", "hidden"},
        {"s", "system"},
        {"r", "read-only"},
        {"a", "archive"},
        {"d", "directory"},
        {"!", "not the next attribute"}}},
      {'b',
       "beep",
       K::kLetters,
       {{"d", "when done"}, {"f", "per match"}, {"p", "at prompts"}, {"e", "on errors"}}},
      {'d', "date range", K::kNone, {}},
      {'e', "execute a command for each match", K::kNone, {}},
      {'f',
       "output format (/fh host paths, /f0 NUL-ended)",
       K::kOne,
       {{"c", "columns (default)"},
        {"p", "packed path\\name"},
        {",", "comma-delimited"},
        {"b", "batch-file lines"},
        {"h", "host paths, one per line"},
        {"0", "host paths ended by NUL"},
        {"s!", "no summary"},
        {"s.", "summary only"},
        {"m!", "no progress meter"}}},
      {'g', "go to the directory of a match", K::kNone, {}},
      {'h', "hidden directories on/off", K::kOne, {{".", "only inside hidden directories"}}},
      {'p', "pause output", K::kOne, {{"d", "wait for a key at the end"}}},
      {'q',
       "quiet",
       K::kLetters,
       {{"f", "show found files"},
        {"m", "show the meter"},
        {"s", "show the summary"},
        {"t", "show the title"}}},
      {'r', "recursive search off", K::kNone, {}},
      {'s', "size range", K::kNone, {}},
      {'t', "time range", K::kNone, {}},
      {'v', "video lines", K::kOne, {{"2", "25 lines"}, {"4", "43 lines"}, {"5", "50 lines"}}},
      {'x', "exclude names", K::kNone, {}},
      {'z',
       "search inside archives",
       K::kList,
       {{"ZIP", "ZIP archives"},
        {"LZH", "LZH archives"},
        {"ARC", "ARC archives"},
        {"ARJ", "ARJ archives"},
        {"ZOO", "ZOO archives"},
        {"EXE", "self-extracting programs"},
        {"COM", "self-extracting programs"},
        {"PAK", "PAK archives"},
        {"JAR", "Java archives (ZIP)"},
        {"WHL", "Python wheels (ZIP)"},
        {"TAR", "tar archives"},
        {"TGZ", "gzip'd tar archives"},
        {"TBZ", "bzip2'd tar archives"},
        {"TXZ", "xz'd tar archives"},
        {"7Z", "7z archives"},
        {"GZ", "gzip'd files"},
        {"BZ2", "bzip2'd files"},
        {"XZ", "xz'd files"},
        {"ZST", "zstd'd files"},
        {"*", "every file whose signature is an archive"}}},
  };
  return kSwitches;
}

std::vector<Candidate> completeWord(std::string_view current,
                                    const std::vector<std::string>& previous) {
  std::vector<Candidate> out;
  // Checked before isSwitchWord, which would also accept "--".
  if (current.substr(0, 2) == "--") {
    completeLong(current, out);
    return out;
  }
  if (isSwitchWord(current)) {
    completeSwitch(current, out);
    return out;
  }
  // Once any previous word is not a switch, the name argument has been given and paths are no
  // longer completed.
  const bool nameGiven = std::any_of(previous.begin(), previous.end(),
                                     [](const std::string& w) { return !isSwitchWord(w); });
  if (!nameGiven) {
    completePath(current, out);
  } else if (current.empty()) {
    completeSwitch("/", out);
  }
  return out;
}

int runCompletion(const std::vector<std::string>& args) {
  // With no word to complete, nothing is printed and the exit code is 0.
  if (args.empty()) return 0;
  const std::vector<std::string> previous(args.begin() + 1, args.end());
  std::string text;
  for (const Candidate& c : completeWord(args[0], previous)) {
    text += c.text;
    // A tab separates the text from its description, and it is left out when the description is
    // empty.
    if (!c.description.empty()) text += '\t' + c.description;
    text += '\n';
  }
  printOut(text);
  platform::flushOut();
  // Flushing first lets a failure to write the buffered lines show in outputState, which then
  // gives exit code 2.
  return platform::outputState() == platform::OutputState::kFailed ? 2 : 0;
}
