#include "driver/slash_hint.h"

#include <algorithm>

#include "core/console.h"
#include "core/display_name.h"
#include "platform/drives.h"
#include "platform/file_system.h"

namespace {

bool hasDrive(std::string_view text) { return text.size() >= 2 && text[1] == ':'; }

// Whether the first component is exactly "." or "..".
bool startsRelative(std::string_view path) {
  const std::string_view first = path.substr(0, path.find('\\'));
  return first == "." || first == "..";
}

}  // namespace

std::optional<std::string> slashWarning(std::string_view nameArgument) {
  const std::size_t lastSlash = nameArgument.rfind('/');
  if (lastSlash == std::string_view::npos || lastSlash == 0) return std::nullopt;
  std::string backslashed(nameArgument);
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  std::string host;
  std::string suggestion = backslashed;
  if (hasDrive(nameArgument)) {
    // "C:/usr/include/*.h": the directory on drive C, as the search would
    // take the backslash form.
    host = platform::toHostPath(backslashed.substr(0, lastSlash));
  } else {
    // "sub/*.txt" as the shell user means it: below the working directory.
    // Without a leading ".\" the search would start from the drive's root.
    host = std::string(nameArgument.substr(0, lastSlash));
    if (!startsRelative(backslashed)) suggestion = ".\\" + backslashed;
  }
  if (host.empty() || !platform::isDirectory(host)) return std::nullopt;
  return "WARNING! In \"" + displayName(nameArgument) +
         "\" '/' separates alternatives, not directories; to search the directory " +
         "use '\\': '" + displayName(suggestion) + "'\n";
}

void warnOfSlashInName(std::string_view nameArgument) {
  if (auto warning = slashWarning(nameArgument)) printErr(*warning);
}
