#include "filters/name_filter.h"

#include <memory>
#include <string>

#include "core/argument_list.h"
#include "core/found_item.h"
#include "core/path.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/warnings.h"
#include "filters/or_string.h"

bool NameValueFilter::test(const FoundItem& item) { return matchFileName(value_, item.name); }

NameFilter::NameFilter(ArgumentList& owner, char letter, const Settings& settings,
                       SearchFlags& flags)
    : OptionFilter(owner, letter, settings, flags) {
  setTitle("Name: ");
  setNegationMark("");
}

void NameFilter::parseArgument() { parseWholeOccurrences(); }

void NameFilter::parseElement(const std::string& text, std::string& groupDescription,
                              FilterList& groupList) {
  for (const OrString& alternative : OrString(text).alternatives())
    groupList.addFilter(std::make_unique<NameValueFilter>(WildString(alternative.text())));
  // Described before it is handed on, which empties groupList.
  if (describe_ && groupList.count() != 0) describeGroup(groupList, groupDescription);
  list_.addList(groupList);
}

void NameFilter::describeGroup(const FilterList& groupList, std::string& groupDescription) {
  if (description_.length() > 0) {
    description_ += continuationPrefix_;
    column_ = continuationPrefix_.length() - 1;
  }
  // Wrapped lines of a braced group line up behind the "{ ".
  const bool braced = groupList.count() > 1;
  const std::string indent = braced ? indent_ + "  " : indent_;
  column_ += 2;
  for (std::size_t i = 0; i < groupList.count(); ++i) {
    const auto* member = static_cast<const NameValueFilter*>(groupList.member(i));
    const std::string& pattern = member->pattern().text();
    if (column_ + pattern.length() + 3 > lastColumn_) {
      groupDescription += lineBreak_ + indent;
      column_ = indent.length();
    }
    groupDescription += pattern;
    column_ += pattern.length();
    if (i + 1 < groupList.count()) {
      groupDescription += orJoiner_;
      column_ += orJoiner_.length();
    }
  }
  if (braced) groupDescription = groupOpener_ + groupDescription + groupCloser_;
  description_ += groupDescription;
}

NameMaskFilter::NameMaskFilter(ArgumentList& owner, Settings& settings, SearchFlags& flags)
    : NameFilter(owner, 0, settings, flags), settings_(settings) {}

std::optional<std::string> NameMaskFilter::readArgument() {
  setOccurrences(owner_.nameArguments());
  std::optional<std::string> argument = nextOccurrence();
  if (!argument) return argument;
  if (argument->ends_with('\\')) {
    settings_.directoriesMode = true;
    flags_.directoriesMode = true;
    argument->pop_back();
  }
  // The drive and path reach the host, so they keep the case as typed; only
  // the mask is upper-cased (the name test ignores case anyway).
  std::string mask(namePart(*argument));
  // "." and ".." name directories, never masks: ".\" and "." start in the
  // working directory as ".\*" does, with every name.
  if (mask == "." || mask == "..") {
    *argument += '\\';
    mask.clear();
  }
  settings_.nameArgument = *argument;
  toUpperAscii(mask);
  if (mask.empty()) defaultArgument(mask);
  mask_ = WildString(mask);
  return mask;
}

std::optional<std::string> NameMaskFilter::readNextArgument() {
  std::optional<std::string> argument = nextOccurrence();
  if (!argument) return argument;
  toUpperAscii(*argument);
  if (argument->empty()) defaultArgument(*argument);
  return argument;
}

void NameMaskFilter::defaultArgument(std::string& argument) { argument += "*.*"; }

bool NameMaskFilter::isDosMask(std::string& maskText) {
  const std::string m = maskText;
  const std::size_t n = m.size();
  if (OrString(maskText).hasAlternatives() || m.find('?') != std::string::npos) return false;
  const std::size_t firstStar = m.find('*');
  if (firstStar == std::string::npos) return true;
  // "*.*" at the end, and its star is the first one.
  if (n >= 3 && m.compare(n - 3, 3, "*.*") == 0 && firstStar == n - 3) return true;
  if (firstStar + 1 < n && m[firstStar + 1] == '.') {
    if (m.find('*', firstStar + 1) == std::string::npos) return true;
    const std::size_t firstDot = m.find('.');
    const std::size_t starAfterDot = m.find('*', firstDot + 1);
    if (starAfterDot == n - 1) return true;
  }
  if (firstStar == n - 1) {
    if (m.find('.') == std::string::npos) maskText += ".*";
    return true;
  }
  return false;
}

ExcludeFilter::ExcludeFilter(ArgumentList& owner, const Settings& settings, SearchFlags& flags)
    : NameFilter(owner, 'x', settings, flags) {
  setTitle("  But not: ");
  setIndent(11);
  list_.negated = true;
}

void ExcludeFilter::parseElement(const std::string& text, std::string& groupDescription,
                                 FilterList& groupList) {
  for (const OrString& alternative : OrString(text).alternatives()) {
    const std::string& pattern = alternative.text();
    // "NODE_MODULES\": a directory to leave out with everything below it,
    // which no test of the names inside it could do as cheaply.
    if (pattern.size() > 1 && pattern.back() == '\\') {
      std::string directory = pattern.substr(0, pattern.size() - 1);
      // Directories are pruned by name wherever they are; a path names none.
      if (directory.find('\\') != std::string::npos)
        warn(quoted(pattern) + " holds a path; only a directory name (\"GEN\\\") is pruned.");
      flags_.prunedDirectories.push_back(std::move(directory));
      continue;
    }
    groupList.addFilter(std::make_unique<NameValueFilter>(WildString(pattern)));
  }
  if (describe_ && groupList.count() != 0) describeGroup(groupList, groupDescription);
  list_.addList(groupList);
}

void ExcludeFilter::defaultArgument(std::string& argument) {
  argument += "*.[EXE,COM,DLL,DRV,OVY,OBJ,GIF,BMP,ZIP,LZH,ARJ,ARC,ZOO]";
}
