#include "filters/name_filter.h"

#include <memory>
#include <string>

#include "cmdline/argument_list.h"
#include "cmdline/settings.h"
#include "core/found_item.h"
#include "core/path.h"
#include "filters/or_string.h"

bool NameValueFilter::test(const FoundItem& item) {
  return matchFileName(value_, item.name);
}

NameFilter::NameFilter(ArgumentList& owner, char letter, const Settings& settings,
                       SearchFlags& flags)
    : OptionFilter(owner, letter, settings, flags) {
  setTitle(LumString("Name: "));
  setNegationMark(LumString(""));
}

void NameFilter::parseArgument() { parseWholeOccurrences(); }

void NameFilter::parseElement(const LumString& text, LumString& groupDescription,
                              FilterList& groupList) {
  for (const OrString& alternative : OrString(text).alternatives())
    groupList.addFilter(std::make_unique<NameValueFilter>(WildString(alternative)));
  // Described before it is handed on, which empties groupList.
  if (describe_ && groupList.count() != 0) describeGroup(groupList, groupDescription);
  list_.addList(groupList);
}

void NameFilter::describeGroup(const FilterList& groupList, LumString& groupDescription) {
  if (description_.length() > 0) {
    description_ += continuationPrefix_;
    column_ = continuationPrefix_.length() - 1;
  }
  // Wrapped lines of a braced group line up behind the "{ ".
  const bool braced = groupList.count() > 1;
  const LumString indent = braced ? indent_ + "  " : indent_;
  column_ += 2;
  for (std::size_t i = 0; i < groupList.count(); ++i) {
    const auto* member = static_cast<const NameValueFilter*>(groupList.member(i));
    const LumString& pattern = member->pattern();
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

LumString NameMaskFilter::readArgument() {
  LumString argument = owner_.firstName();
  if (argument.isNull()) return argument;
  if (argument.lastChar() == '\\') {
    settings_.directoriesMode = true;
    flags_.directoriesMode = true;
    argument.dropLast(1);
  }
  // The drive and path reach the host, so they keep the case as typed; only
  // the mask is upper-cased (the name test ignores case anyway).
  settings_.nameArgument = argument;
  LumString mask = namePart(argument);
  mask.toUpper();
  if (mask.length() == 0) defaultArgument(mask);
  mask_ = WildString(mask);
  return mask;
}

LumString NameMaskFilter::readNextArgument() {
  LumString argument = owner_.nextName();
  if (argument.isNull()) return argument;
  argument.toUpper();
  if (argument.length() == 0) defaultArgument(argument);
  return argument;
}

void NameMaskFilter::defaultArgument(LumString& argument) { argument += "*.*"; }

bool NameMaskFilter::isDosMask(LumString& maskText) {
  const std::string m = maskText.str();
  const std::size_t n = m.size();
  if (OrString(maskText).hasAlternatives() || m.find('?') != std::string::npos)
    return false;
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
  setTitle(LumString("  But not: "));
  setIndent(11);
  list_.negated = true;
}

void ExcludeFilter::defaultArgument(LumString& argument) {
  argument += "*.[EXE,COM,DLL,DRV,OVY,OBJ,GIF,BMP,ZIP,LZH,ARJ,ARC,ZOO]";
}
