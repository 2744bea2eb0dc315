// Text helpers the standard library lacks: ASCII case folding, ASCII digits
// and the program's number reading. Everything here
// works on std::string / std::string_view, with 0-based positions.
#pragma once

#include <string>
#include <string_view>

// True when a and b differ at most in the case of ASCII letters; bytes above
// 127 compare exactly.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Case conversion touches ASCII letters only.
constexpr char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// An ASCII digit, whatever the locale says.
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
std::string upperAscii(std::string_view s);
void toUpperAscii(std::string& s);
std::string lowerAscii(std::string_view s);
void toLowerAscii(std::string& s);

// The decimal number at the start of s: blanks and tabs skipped, an optional
// sign, digits up to the first non-digit; 0 if there are none. A value too
// large for the type saturates at its limit instead of wrapping.
long readLong(std::string_view s);
long long readLongLong(std::string_view s);
