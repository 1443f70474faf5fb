// SPDX-License-Identifier: MIT
#include "run/reasons.h"

#include <cmath>

#include "io/jsontext.h"
#include "run/explain.h"
#include "run/shown_units.h"

namespace torsvit::cli {

namespace {

std::string N(double v) { return ShortNumber(v, 5); }

// A strength of 0 means the lookup found none: say why, so a missing
// table does not pass for a wrong angle.
std::string NoStrengthWhy(const TOutcome& o) {
  return LibraryNoStrengthReason(o.Input, !o.Warnings.empty());
}

// What changes the deciding quantity the right way: the first wire d0
// grows as the allowable stress falls, and the index and the ratio D1/d0
// grow with the outer diameter; the twist at M3 grows with the working
// angle the stiffness is set from.
std::string DesignHint(TDesignReject r) {
  switch (r) {
    case TDesignReject::RatioOffTable:
    case TDesignReject::IndexHigh:
      return "a lower allowable stress or a smaller outer diameter helps";
    case TDesignReject::IndexLow:
      return "a higher allowable stress or a larger outer diameter helps";
    case TDesignReject::Twist: return "a smaller working angle AngleN helps";
    case TDesignReject::NoMomentRange: return "M2 must exceed M1";
    default: return "";
  }
}

// The library's figures in the units the output is shown in.
class TShownFigureWords final : public TFigureWords {
 public:
  explicit TShownFigureWords(task::TUnits u) : u_(u) {}
  std::string Figure(double value, std::string_view unit) const override {
    return u_ == task::TUnits::Si ? TFigureWords::Figure(value, unit)
                                  : cli::Figure(value, unit, u_);
  }

 private:
  task::TUnits u_;
};

}  // namespace

std::vector<TLibraryTest> LibraryTests(const TOutcome& o, task::TUnits u) {
  std::vector<TLibraryTest> tests;
  if (o.Command == TCommand::Design) return tests;
  const std::string noStrength = NoStrengthWhy(o);
  const TShownFigureWords words(u);
  for (const TCalcTestResult& t : o.Tests)
    tests.push_back(
        {LibraryTestName(t.Id), LibraryTestText(t, o.Work, noStrength, &words), t.Passed});
  return tests;
}

std::string FailureLine(const TOutcome& o, task::TUnits u) {
  if (o.Code == 0) return "";
  if (o.Command == TCommand::Design) {
    if (o.Code == TORSVIT_PROJEKT_NO_STRESS)
      return "rGhd " + N(o.Input.rGhd) + " is 0.0001 or less: the search makes no trial";
    if (o.Trials.empty()) return CodeMeaning(o.Command, o.Code);
    const TExplanation e = ExplainDesign(o.Trials, o.Repeats, u);
    const TExplainRow& last = e.Rows.back();
    std::string s = (e.Rows.size() == 1 ? "the first trial's " : "the last trial's ") + last.Reason;
    if (last.Trial.Reject == TDesignReject::NoAllowable && !(last.Trial.Strength > 0))
      s += " (" + NoStrengthWhy(o) + ")";
    bool anyStored = false;
    for (const auto& r : e.Rows) anyStored = anyStored || r.Trial.Stored;
    if (anyStored && last.End != TTrialEnd::Rejected)
      s = "no trial's limit moment M3 exceeded M2; " + s;
    const std::string hint = DesignHint(last.Trial.Reject);
    return hint.empty() ? s : s + "; " + hint;
  }
  // The calculation stops at the test that refused the spring: its last.
  if (!o.Tests.empty() && !o.Tests.back().Passed) {
    const TShownFigureWords words(u);
    return LibraryTestText(o.Tests.back(), o.Work, NoStrengthWhy(o), &words);
  }
  return CodeMeaning(o.Command, o.Code);
}

std::string EnglishWarning(const std::string& warning) {
  // "База NAME не доступна": the table NAME cannot be opened.
  // A warning box comes with its caption in front ("TORSIVA: ...").
  const std::string head = "База ", tail = " не доступна";
  const std::size_t at = warning.find(head);
  if (at != std::string::npos && warning.size() >= at + head.size() + tail.size() &&
      warning.compare(warning.size() - tail.size(), tail.size(), tail) == 0) {
    const std::size_t from = at + head.size();
    const std::string name = warning.substr(from, warning.size() - from - tail.size());
    return name.empty() ? "a strength table cannot be opened (the material has none)"
                        : "the table " + name + " cannot be opened";
  }
  return "";
}

void AppendLibraryTestsJson(const std::vector<TLibraryTest>& tests, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < tests.size(); ++i) {
    if (i > 0) out += ',';
    TJsonObject j(out);
    AppendJsonString(j.Key("test"), tests[i].Name);
    AppendJsonString(j.Key("text"), tests[i].Text);
    AppendJsonBool(j.Key("pass"), tests[i].Passed);
  }
  out += ']';
}

nlohmann::ordered_json LibraryTestsJson(const std::vector<TLibraryTest>& tests) {
  std::string text;
  AppendLibraryTestsJson(tests, text);
  return nlohmann::ordered_json::parse(text);
}

}  // namespace torsvit::cli
