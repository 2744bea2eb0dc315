// The per-file command of /e: for each found item a command line is built
// from the template (settings().commandTemplate: text and %-codes), shown,
// confirmed unless /e! was given, and run through the command interpreter in
// the item's directory. The found-item handler calls executeForItem in place
// of printing the item's line.
//
// %-codes take the field texts of the found-item line (fieldText), except
// that %p, %r, %h and %. give host paths ("/home/me/dir") and a backslash
// right after one of them becomes '/'. Every value taken from the item or
// the run (codes N F E P R H . : ; S D T A Z) is quoted for the shell unless
// it consists only of A-Z a-z 0-9 _ @ % + = : , . / -, so a file name is
// always read back as exactly that name and never as shell syntax. The
// quoting follows the template's own quotes: inside '...' or "..." (for
// example from %') or after a backslash the value is written in the form
// that context needs. Codes for fixed characters (%_ a blank, %' a double
// quote, %0-%9, %%, any other character) are put in as they are.
//
// State: confirmCommands in the settings (cleared by the "All" answer).
#pragma once

#include "core/found_item.h"
#include "core/lum_string.h"

// The command line for item from commandTemplate.
LumString buildCommand(const LumString& commandTemplate, const FoundItem& item);

// Builds the command for item, asks for confirmation when confirmCommands is
// set (Y runs it, A runs it and every later one without asking, S starts a
// shell and asks again, <ESC> is the quit request, anything else skips), and
// runs it with the item's directory current. The directory that was current
// before is current again afterwards.
void executeForItem(const FoundItem& item);

// Runs one command line through the interpreter, with the cursor shown while
// it runs, an error message when it could not be run, and the screen's line
// count set back when the command changed it. An empty command starts an
// interactive shell.
void runCommand(const LumString& command);

// Sets PROMPT for child processes to "[" + baseName + "] " and the previous
// value ("$p$g" when that is unset or empty). Called once at start-up.
void setShellPrompt(const LumString& baseName);

// The confirmation prompt for the current settings.
LumString confirmationPrompt();
