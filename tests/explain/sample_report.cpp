// SPDX-License-Identifier: MIT
// Writes the report of a design on the shipped tables to the file named on
// the command line, for the test that renders it in a browser.
#include <cstdio>
#include <string>

#include "explain_fixture.h"
#include "render/report.h"

int main(int argc, char** argv) {
  using namespace torsvit;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.html\n", argv[0]);
    return 2;
  }
  test::TTestLib lib(TORSVIT_TABLES_DIR);
  TInputRec in = test::DesignTask();
  in.AngleN = 20;  // a small working angle: a long walk up the catalogue
  const cli::TOutcome o = test::TracedDesign(lib.State, in);
  cli::TReportPage page;
  page.CommandLine = std::string(argv[0]) + " " + argv[1];
  page.ResultText = o.Code == 0 ? "candidates kept" : "no candidate";
  page.Range = cli::StrengthRangeFor(lib.Platform, TORSVIT_TABLES_DIR, in);
  if (!SystemPlatform().WriteFileAtomic(argv[1], cli::ReportHtml(o, page))) {
    std::fprintf(stderr, "%s: cannot write the report\n", argv[1]);
    return 1;
  }
  return 0;
}
