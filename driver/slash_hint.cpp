#include "driver/slash_hint.h"

#include <algorithm>

#include "output/console.h"
#include "platform/drives.h"
#include "platform/file_system.h"

std::optional<std::string> slashWarning(std::string_view nameArgument) {
  const std::size_t lastSlash = nameArgument.rfind('/');
  if (lastSlash == std::string_view::npos || lastSlash == 0) return std::nullopt;
  std::string backslashed(nameArgument);
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  // Read the directory part as a program path (drive and current directory
  // as the search would take them), so "C:/usr/include/*.h" is looked for
  // on drive C.
  const std::string host = platform::toHostPath(backslashed.substr(0, lastSlash));
  if (host.empty() || !platform::isDirectory(host)) return std::nullopt;
  return "WARNING! In \"" + std::string(nameArgument) +
         "\" '/' separates alternatives, not directories; to search the directory " +
         "use '\\': '" + backslashed + "'\n";
}

void warnOfSlashInName(std::string_view nameArgument) {
  if (auto warning = slashWarning(nameArgument)) printErr(*warning);
}
