// End-to-end: a file whose read fails is counted among the files that could
// not be scanned, not among those scanned, with the walk's thread alone and
// with scan workers, whichever way they read.
#include <gtest/gtest.h>

#include <string>

#include "tests/testkit/fixture.h"
#include "tests/testkit/run_qry.h"

namespace {

using testkit::RunOptions;
using testkit::TempTree;

// D: is the program's own /proc directory, whose "mem" opens as a regular
// file and fails its first read with EIO (nothing is mapped at address 0).
// C: holds a plain "mem" with the text.
TEST(ScanFaults, AFileWhoseReadFailsCouldNotBeScanned) {
  TempTree tree;
  tree.file("mem", "abc");
  // Workers read through io_uring where the kernel allows it, or one by one.
  for (const char* setting : {"1 1", "4 1", "4 0"}) {
    SCOPED_TRACE(setting);
    RunOptions options;
    options.env["QRYTHREADS"] = std::string(setting, 1);
    options.env["QRYIOURING"] = std::string(setting + 2);
    const testkit::RunResult r = testkit::runQryOn("C:=" + tree.root() + ";D:=/proc/self",
                                                   {"CD:\\mem", "/$abc", "/r"}, options);
    EXPECT_EQ(1, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("1 file found totaling 3 bytes")) << r.out;
    EXPECT_NE(std::string::npos,
              r.out.find("Scanned contents of 1 file. 1 file could not be scanned.  \n"))
        << r.out;
  }
}

}  // namespace
