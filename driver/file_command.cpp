#include "driver/file_command.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/display_name.h"
#include "core/keys.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/text.h"
#include "driver/key_check.h"
#include "exec/command_runner.h"
#include "exec/command_text.h"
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
    case 'N':
    case 'F':
    case 'E':
    case 'P':
    case 'R':
    case 'H':
    case '.':
    case ':':
    case ';':
    case 'S':
    case 'D':
    case 'T':
    case 'A':
    case 'Z':
      return true;
    default:
      return false;
  }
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
  return displayName(path);
}

// An item's line for the screen: the host-path layouts keep a name's raw
// bytes for programs reading standard output; on the screen its control
// characters show as '?'.
std::string shownOnScreen(std::string_view line) {
  if (line.ends_with('\n') || line.ends_with('\0')) line.remove_suffix(1);
  return displayName(line) + "\n";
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
  std::string field;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '$' && i + 2 < text.size() && text[i + 1] == '%' && isValueCode(text[i + 2])) {
      command.dollarBeforeValue();
      continue;
    }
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

FileCommand::FileCommand(const Settings& settings, RunState& state, FoundLines& lines,
                         KeyCheck& keys, Meter& meter, CommandRunner& runner)
    : settings_(settings),
      state_(state),
      lines_(lines),
      keys_(keys),
      meter_(meter),
      runner_(runner) {}

std::string FileCommand::confirmationPrompt() const {
  std::string prompt("Press: <Y>es; <N>o; <A>ll w/o Confirm; <S>hell to DOS; ");
  if (settings_.quitKeyAllowed) prompt += "<ESC> quit";
  return prompt;
}

void FileCommand::executeFor(const FoundItem& item) {
  const Settings& s = settings_;
  const BuiltCommand command = buildCommand(s.commandTemplate, item, lines_);
  if (!command.error.empty()) {
    reportError("Command not run for " + itemPath(item) + ": " + command.error, s.beepError);
    return;
  }

  if (!state_.confirmCommands) {
    if (s.showExecuting) printOut("\nExecuting: " + command.shown + "\n");
    runInItemDirectory(item, &command, s.beepError, meter_, runner_);
    return;
  }
  for (;;) {
    const std::string question = "\nExecute \"" + command.shown + "\"?\n";
    printOut(question);
    lines_.writeLine(item);
    // With standard output in a file the user would approve unseen.
    if (!platform::stdoutIsTerminal()) printErr(question + shownOnScreen(lines_.formatLine(item)));
    if (s.beepPrompt) beep();
    meter_.clear();
    const int key = askKey(confirmationPrompt());
    if (key == 'S' || key == 's') {
      printErr("\nTo return to SCOUTREL type 'exit' then press <ENTER>.\n");
      runInItemDirectory(item, nullptr, s.beepError, meter_, runner_);
      continue;
    }
    if (key == 'A' || key == 'a') state_.confirmCommands = false;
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
