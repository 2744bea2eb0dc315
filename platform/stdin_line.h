// Reading one line from standard input for the parameter prompt.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class LineResult { Ok, TooLong, NoInput, Interrupted };

// Reads up to the line end (not stored). TooLong when capacity bytes came
// without a line end; NoInput when the input ended before any character;
// Interrupted when a break (Ctrl-C) came first, which stays pressed.
LineResult readStdinLine(std::size_t capacity, std::string& line);

}  // namespace platform
