/*
 * Holds one process-wide RunState and RunStatistics; resetRunState replaces both with
 * default-constructed values.
 */
#include "driver/run_state.h"

namespace {
RunState gRunState;
RunStatistics gRunStatistics;
}  // namespace

RunState& runState() { return gRunState; }
RunStatistics& runStatistics() { return gRunStatistics; }

void resetRunState() {
  gRunState = RunState();
  gRunStatistics = RunStatistics();
}
