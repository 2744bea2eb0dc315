// SwitchTest<Switch>: a fixture for the unit tests of one filter switch
// class. parse() reads a command line tail the way the option parser does
// (process the switch, hand its list to a master list, let the switch go),
// and the test then asks the master list about items. Each test has fresh
// settings, search flags and criteria for the switch to read and write.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "cmdline/filter_switches.h"
#include "core/argument_list.h"
#include "core/filter_list.h"
#include "core/found_item.h"
#include "core/settings.h"
#include "filters/search_criteria.h"
#include "tests/testkit/command_line.h"

namespace testkit {

template <class Switch>
class SwitchTest : public ::testing::Test {
 protected:
  // The number of groups the switch made of its occurrences.
  std::size_t parse(const std::string& tail) {
    master = std::make_unique<FilterList>(false, false);
    ArgumentList args = commandLine(tail);
    std::unique_ptr<Switch> option = buildSwitch<Switch>(args, targets());
    std::size_t groups = option->process();
    description = option->description();
    if (groups != 0) master->addList(option->list());
    return groups;
  }

  SwitchTargets targets() { return {settings, flags, criteria}; }

  Settings settings;
  SearchFlags flags;
  SearchCriteria criteria;
  std::unique_ptr<FilterList> master;
  // The switch's own description, held as the type it gives it in.
  std::remove_cvref_t<decltype(std::declval<const Switch&>().description())> description;
};

}  // namespace testkit
