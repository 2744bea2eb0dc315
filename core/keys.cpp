#include "core/keys.h"

#include "core/console.h"
#include "platform/break_signal.h"
#include "platform/keyboard.h"

bool keyAvailable() { return platform::breakPressed() || platform::keyboard().keyAvailable(); }

int readKey() {
  // Ctrl-C arrives as a signal, never as a byte, so a pending break is the
  // key: it answers <ESC> and is consumed.
  if (platform::breakPressed()) {
    platform::clearBreak();
    return kKeyEsc;
  }
  return platform::keyboard().readKey();
}

int keyIfAvailable() { return keyAvailable() ? readKey() : 0; }

int askKey(std::string_view prompt) {
  printErr(prompt);
  int key = readKey();
  printErr(std::string_view("\n"));
  return key;
}
