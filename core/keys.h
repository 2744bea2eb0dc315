// Keyboard primitives of the running program: whether a key (or the break
// signal, which counts as <ESC>) is waiting, reading one, and asking for a key
// behind a prompt. Without a keyboard every wait answers <ESC> at once.
#pragma once

#include <string_view>

constexpr int kKeyEsc = 27;
constexpr int kKeyUp = 328;
constexpr int kKeyLeft = 331;
constexpr int kKeyRight = 333;
constexpr int kKeyDown = 336;

bool keyAvailable();
int readKey();
int keyIfAvailable();
// Writes the prompt on standard error, waits for a key, writes a line feed
// and returns the key. A caller that may have the meter shown clears it
// first.
int askKey(std::string_view prompt);
