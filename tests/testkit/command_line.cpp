#include "tests/testkit/command_line.h"

#include "core/lum_string.h"

namespace testkit {

ArgumentList commandLine(const std::string& tail) {
  return ArgumentList(LumString("/usr/bin/qry"), LumString(""), LumString(tail),
                      LumString("Scoutrel"), LumString("QRY"));
}

}  // namespace testkit
