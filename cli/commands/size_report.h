/* SPDX-License-Identifier: MIT */
// The report of a sizing search as one self-contained HTML page: the
// ranked springs, each one's checks, the Pareto fronts of mass against
// outer diameter and against body length, and the best spring seen from
// the side. No script, no network; prints on A4.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine.h"

namespace torsvit::cli {

struct TSizeRequest;

// The springs no other admissible spring beats in both mass and a second
// figure (outer diameter, body length at M2), kept as the search streams
// them: a front stays small however many springs pass.
class TParetoFronts {
 public:
  void Add(const TSizingSpring& s);
  // Rising in the second figure, falling in mass.
  std::vector<TSizingSpring> ByOuter() const;
  std::vector<TSizingSpring> ByBody() const;

 private:
  using TFront = std::map<double, TSizingSpring>;  // second figure → the spring
  static void Offer(TFront& f, double x, const TSizingSpring& s);
  TFront outer_, body_;
};

struct TSizeReport {
  const TSizeRequest* Request = nullptr;
  const TSizingResult* Result = nullptr;
  const std::vector<TStandardResult>* Verdicts = nullptr;  // of Result->Best
  const TParetoFronts* Fronts = nullptr;
  std::vector<std::string> Library;  // the library's verification per rank, when asked
  std::string NoneText;              // why no spring passes
  std::string BindingText;           // the constraint that binds
};

std::string SizeReportHtml(const TSizeReport& page);

}  // namespace torsvit::cli
