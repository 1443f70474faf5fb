// SPDX-License-Identifier: MIT
#include "run/reasons.h"

#include <cmath>

#include "run/explain.h"

namespace torsvit::cli {

namespace {

std::string N(double v) { return ShortNumber(v, 5); }

// The library's index window of the user calculations, 3 < c <= 10, and
// of the verification, 3 <= c <= 10.
TLibraryTest IndexTest(double c, bool verify) {
  // Written as the library compares, so that the two agree in the last bit.
  const bool ok = verify ? !(c / 10 > 1) && c / 3 >= 1 : !(c / 10 > 1) && c / 3 > 1;
  TLibraryTest t{"index", "index D1/Dpr1 - 1 = " + N(c), ok};
  if (ok)
    t.Text += verify ? " lies in 3…10" : " lies in the window above 3 up to 10";
  else
    t.Text += c / 10 > 1 ? " is above the library's 10 (a thicker wire or a smaller D1 helps)"
                         : std::string(" is ") + (verify ? "below" : "not above") +
                               " the library's 3 (a thinner wire or a larger D1 helps)";
  return t;
}

// A strength of 0 means the lookup found none: say why, so a missing
// table does not pass for a wrong angle.
std::string NoStrengthWhy(const TOutcome& o) {
  if (o.Input.UseInpTau) return "the own strength InpTau is 0";
  const auto file = StrengthTableOf(o.Input);
  if (file && !o.Warnings.empty())
    return "the strength is 0 because the table " + *file + " cannot be opened";
  if (file) return "the table " + *file + " gives no strength for this wire";
  return "this class, type and material have no strength rule";
}

std::vector<TLibraryTest> VerifyTests(const TOutcome& o) {
  const TSpringRec& w = o.Work;
  std::vector<TLibraryTest> tests;
  const double rGhd = o.Input.rGhd;
  tests.push_back({"rGhd",
                   "rGhd " + N(rGhd) + " N/mm² " +
                       (rGhd > 0.0001 ? "is given" : "is below 0.0001: no allowable stress"),
                   o.Code != TORSVIT_VERIFY_NO_STRESS});
  if (o.Code == TORSVIT_VERIFY_NO_STRESS) return tests;
  tests.push_back(IndexTest(LibrarySpringIndex(w), true));
  if (o.Code == TORSVIT_VERIFY_INDEX_HIGH || o.Code == TORSVIT_VERIFY_INDEX_LOW) return tests;
  const double c = LibrarySpringIndex(w);
  const double k = LibraryStressFactor(c);
  tests.push_back({"K",
                   k > 0 ? "correction factor K(" + N(c) + ") = " + N(k)
                         : "the library's table has no correction factor for index " + N(c),
                   o.Code != TORSVIT_VERIFY_NO_FACTOR});
  if (o.Code == TORSVIT_VERIFY_NO_FACTOR) return tests;
  const double limit = LibraryTwistLimit(w.N_Spire);
  const bool ok = o.Code == TORSVIT_VERIFY_OK;
  std::string text =
      "T3 " + N(w.T3) + "° at M3 " + N(w.M3) + " N·mm " + (ok ? "is within" : "is above") +
      " the library's limit 123.1·n^¼ = " + N(limit) + "° for n = " + N(w.N_Spire) + " coils";
  if (!(w.M3 > 0)) text = "T3 is 0 at M3 0: " + NoStrengthWhy(o) + ", so no limit moment";
  tests.push_back({"T3", text, ok});
  return tests;
}

std::vector<TLibraryTest> UserTests(const TOutcome& o) {
  const TSpringRec& w = o.Work;
  std::vector<TLibraryTest> tests;
  const bool coils = o.Mode == TORSVIT_USER_MODE_COILS;
  const bool pitch = o.Mode == TORSVIT_USER_MODE_PITCH;
  const auto add = [&](const char* name, bool ok, std::string text) {
    tests.push_back({name, std::move(text), ok});
    return ok;
  };
  if (coils) {
    if (!add(
            "M3", w.M3 > 0.0001,
            "limit moment M3 " + N(w.M3) + " N·mm" + (w.M3 > 0.0001 ? "" : " is not above 0.0001")))
      return tests;
    if (!add("T3", w.T3 > 0.0001,
             "T3 " + N(w.T3) + "°" + (w.T3 > 0.0001 ? "" : " is not above 0.0001")))
      return tests;
  }
  const double d = w.Dpr1;
  if (!add("wire", d >= 0.0001,
           pitch ? "wire T - Clearance = " + N(d) + " mm" + (d >= 0.0001 ? "" : ": no wire")
                 : "wire " + N(d) + " mm" + (d >= 0.0001 ? "" : ": no wire")))
    return tests;
  const double c = LibrarySpringIndex(w);
  tests.push_back(IndexTest(c, false));
  if (!tests.back().Passed) return tests;
  const double k = LibraryStressFactor(c);
  if (!add("K", k > 0.0001,
           k > 0.0001 ? "correction factor K(" + N(c) + ") = " + N(k)
                      : "the library's table has no correction factor for index " + N(c)))
    return tests;
  TCliPlatform platform(o.TablesDir);
  const double limit = LibraryStressLimit(platform, o.Input, d);
  if (coils) {
    if (!add("rGhd", o.Input.rGhd >= limit,
             "rGhd " + N(o.Input.rGhd) + " N/mm² " +
                 (o.Input.rGhd >= limit ? "reaches" : "is below") + " the material's limit " +
                 N(limit) + " N/mm²" + (limit > 0 ? "" : " (" + NoStrengthWhy(o) + ")")))
      return tests;
    if (!add("stress at M3", w.Ghd < limit,
             "stress at M3 " + N(w.Ghd) + " N/mm² " +
                 (w.Ghd < limit ? "is below" : "is not below") + " the material's limit " +
                 N(limit) + " N/mm²"))
      return tests;
    if (!add("coils", w.N_Spire > 0.0001, "coils " + N(w.N_Spire))) return tests;
    return tests;
  }
  const bool carries = w.M2 < w.M3;
  std::string m3 = "limit moment M3 " + N(w.M3) + " N·mm " +
                   (carries ? "is above" : "is not above") + " M2 " + N(w.M2) + " N·mm";
  if (!(w.M3 > 0)) m3 += " (" + NoStrengthWhy(o) + ")";
  if (!add("M3 > M2", carries, m3)) return tests;
  if (!add("coils", w.N_Spire > 0.0001 && w.Coef_Z > 0.0001,
           "coils " + N(w.N_Spire) + ", stiffness " + N(w.Coef_Z) + " N·mm/°"))
    return tests;
  add("T3", w.T3 <= 360,
      "T3 " + N(w.T3) + "° " + (w.T3 <= 360 ? "is within" : "is above") +
          " one full turn, 360° (fewer coils or a thicker wire helps)");
  return tests;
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

}  // namespace

std::vector<TLibraryTest> LibraryTests(const TOutcome& o) {
  if (o.Command == TCommand::Verify) return VerifyTests(o);
  if (o.Command == TCommand::User) return UserTests(o);
  return {};
}

std::string FailureLine(const TOutcome& o) {
  if (o.Code == 0) return "";
  if (o.Command == TCommand::Design) {
    if (o.Code == TORSVIT_PROJEKT_NO_STRESS)
      return "rGhd " + N(o.Input.rGhd) + " is 0.0001 or less: the search makes no trial";
    if (o.Trials.empty()) return CodeMeaning(o.Command, o.Code);
    const TExplanation e = ExplainDesign(o.Trials, o.Repeats);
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
  for (const TLibraryTest& t : LibraryTests(o))
    if (!t.Passed) return t.Text;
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

nlohmann::ordered_json LibraryTestsJson(const std::vector<TLibraryTest>& tests) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& t : tests) a.push_back({{"test", t.Name}, {"text", t.Text}, {"pass", t.Passed}});
  return a;
}

}  // namespace torsvit::cli
