#include "core/warnings.h"

#include "core/display_name.h"

void Warnings::add(std::string_view word, std::string_view text) {
  if (silenced_.find(word) != silenced_.end()) return;
  std::string line = "WARNING! " + std::string(text);
  // The same remark twice (a switch repeated) says nothing new.
  for (const std::string& existing : lines_)
    if (existing == line) return;
  lines_.push_back(std::move(line));
}

void Warnings::addAndSilence(std::string_view word, std::string_view text) {
  add(word, text);
  silenced_.emplace(word);
}

std::string Warnings::text() const {
  std::string all;
  for (const std::string& line : lines_) all += line + "\n";
  return all;
}

std::size_t numberLength(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i == digits ? 0 : i;
}

std::string quoted(std::string_view word) {
  // A control byte would act on the terminal: shown as '?' like names are.
  return "\"" + displayName(word) + "\"";
}
