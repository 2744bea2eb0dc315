// The per-file command of /e: for each found item a command line is built
// from the template (the settings' commandTemplate: text and %-codes), shown,
// confirmed unless /e! was given, and run through the command interpreter in
// the item's directory. The found-item handler calls FileCommand::executeFor in place
// of printing the item's line.
//
// %-codes take the field texts of the found-item line (fieldText), except
// that %p, %r, %h and %. give host paths ("/home/me/dir") and a backslash
// right after one of them becomes '/'.
//
// No value ever becomes shell source: each value taken from the item or the
// run (codes N F E P R H . : ; S D T A Z) reaches the child in a variable
// QRY_<n>, and the command text holds only a reference to it, written for
// the place it lands (see exec/command_text.h). Codes for fixed characters
// (%_ a blank, %' a double quote, %0-%9, %%, any other character) are put in
// as they are, so %_ still separates words. A value as the command word runs
// the found file (./NAME), never a program of that name along PATH; "/e"
// alone (template %N) does just that.
//
// The command starts in the item's directory through the walk's open
// descriptor (fchdir), never by looking the path up again; the program's own
// directory does not change. PATH reaches the command without empty or
// relative entries.
//
// State: confirmCommands in the run state (cleared by the "All" answer).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/found_item.h"
#include "exec/command_text.h"

class CommandRunner;
class FoundLines;
class KeyCheck;
class Meter;
struct RunState;
struct Settings;

// The command for item from commandTemplate, its fields and the home
// directory taken from lines.
BuiltCommand buildCommand(std::string_view commandTemplate, const FoundItem& item,
                          const FoundLines& lines);

class FileCommand {
 public:
  // Reads the template and the choices of /e from settings, whether to
  // confirm from state (the "All" answer clears it there); shows the item's
  // line through lines; <ESC> goes to keys as the quit request;
  // the cursor and the screen's line count are set through meter; the
  // commands and the shell run through runner.
  FileCommand(const Settings& settings, RunState& state, FoundLines& lines, KeyCheck& keys,
              Meter& meter, CommandRunner& runner);

  // Builds the command for item, asks for confirmation when the run state's
  // confirmCommands is set (Y runs it, A runs it and every later one without
  // asking, S starts a shell in the item's directory and asks again, <ESC>
  // is the quit request, anything else skips), and runs it in the item's
  // directory. When standard output is not a terminal the question and the
  // item's line also go to standard error, so the user sees what is being
  // approved.
  void executeFor(const FoundItem& item);

  // The confirmation prompt for the current settings.
  std::string confirmationPrompt() const;

 private:
  const Settings& settings_;
  RunState& state_;
  FoundLines& lines_;
  KeyCheck& keys_;
  Meter& meter_;
  CommandRunner& runner_;
};

// Sets PROMPT for child processes to "[" + baseName + "] " and the previous
// value ("$p$g" when that is unset or empty). Called once at start-up.
void setShellPrompt(std::string_view baseName);
