// The summary printed at the end of a run: how many items were found and
// how much space they take, the filters in force, the directories, archives
// and drives searched, what the content filter could and could not read,
// and the elapsed time. The figures come from the run statistics and run
// state (driver/run_state.h) and from the settings; this module owns only
// the wording, the number format and the plural rules.
#pragma once

#include <cstdint>

#include <string>

// The block of summary lines on standard output.
void printSummary();

// How many lines the summary will take, for the pager's check before it.
// An estimate: it need not equal the lines printed.
int summaryLineCount();

// n in decimal with a comma between groups of three digits: 1,234,567 and
// -1,234; the sign is not a digit.
std::string formatNumber(std::int64_t n);
