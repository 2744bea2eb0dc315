// Completion for the shells: the one list of switches with their one-line
// descriptions and value sets, and the hidden mode
//
//   qry --complete CURRENT [PREVIOUS...]
//
// that the bash, zsh and fish completion scripts call for the word being
// typed (CURRENT, with the shell's quotes taken off) after the words before
// it (PREVIOUS, the command name left out). It prints one candidate per
// line, a tab and its description when it has one. Every candidate begins
// with the text typed, so no shell needs rules of its own:
//
//   - "/" or "-" and a switch letter in either case: the switches, then the
//     values of those that take a fixed set (/f layouts, /q letters, /a
//     attributes, /z extensions, ...);
//   - "--": --help, --version, --color=WHEN;
//   - the name argument (the first word that is not a switch): the mapped
//     drive letters, and the directories below "X:\...", ".\..." or
//     "..\...", read through the drive map as a search would, ending in "\".
//
// Names that no program path can hold (a backslash) or no line can carry (a
// control byte) are left out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One switch: its letter (as --help writes it), what it does, and the fixed
// values it takes (empty when its value is free text).
struct SwitchValue {
  const char* text;
  const char* description;
};
enum class ValueKind {
  kNone,     // a value of its own (a range, a text, a command)
  kOne,      // one of the values
  kLetters,  // any combination of the value letters
  kList,     // comma-separated values, after an optional '.'
};
struct SwitchInfo {
  char letter;
  const char* description;
  ValueKind kind;
  std::vector<SwitchValue> values;
};

// Every switch of the program, in --help's order of letters.
const std::vector<SwitchInfo>& switchList();

struct Candidate {
  std::string text;
  std::string description;
};

// The candidates for current after the words previous.
std::vector<Candidate> completeWord(std::string_view current,
                                    const std::vector<std::string>& previous);

// The hidden mode: prints the candidates for args[0] after args[1..] on
// standard output; the exit code (0, or 2 when nothing could be written).
int runCompletion(const std::vector<std::string>& args);
