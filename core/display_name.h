// Names as the screen shows them. A file name may hold any byte but '/' and
// NUL; written raw, a line feed would break a line apart and an escape
// sequence would drive the terminal (set its title, move the cursor). Every
// line, message, prompt and echo that shows a name, a path or the user's
// text passes it through here. The host-path layouts (/fh, /f0) are meant
// for programs and stay raw bytes.
#pragma once

#include <string>
#include <string_view>

// Appends text to out with each control character as '?': the bytes below
// 0x20, 0x7F, and the C1 controls U+0080..U+009F in their UTF-8 form
// (C2 80..C2 9F, one '?' for the pair), which terminals also obey.
void appendDisplayName(std::string& out, std::string_view text);

// text with its control characters as '?'.
std::string displayName(std::string_view text);
