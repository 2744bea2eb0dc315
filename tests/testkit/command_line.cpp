#include "tests/testkit/command_line.h"

namespace testkit {

ArgumentList commandLine(const std::string& tail) {
  return ArgumentList("/usr/bin/qry", "", tail, "Scoutrel", "QRY");
}

}  // namespace testkit
