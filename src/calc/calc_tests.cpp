// SPDX-License-Identifier: MIT
#include "calc/calc_tests.h"

#include "calc/index_tables.h"
#include "calc/spring_math.h"
#include "materials/strength.h"
#include "text/short_number.h"

namespace torsvit {

namespace {

using T = TCalcTest;

std::string N(double v) { return ShortNumber(v, 5); }

// A figure with its unit as the caller letters it, else in the record's
// way (no object of the library's own stands for that: nothing is built
// when the library loads).
std::string Fig(const TFigureWords* f, double v, std::string_view unit) {
  return f != nullptr ? f->Figure(v, unit) : N(v) + " " + std::string(unit);
}

std::string IndexText(const TCalcTestResult& t) {
  const bool closed = t.Id == T::IndexClosed;
  std::string s = "index D1/Dpr1 - 1 = " + N(t.Value);
  if (t.Passed) return s + (closed ? " lies in 3…10" : " lies in the window above 3 up to 10");
  if (t.Limit > 3) return s + " is above the library's 10 (a thicker wire or a smaller D1 helps)";
  return s + " is " + (closed ? "below" : "not above") +
         " the library's 3 (a thinner wire or a larger D1 helps)";
}

std::string FactorText(const TCalcTestResult& t, const TSpringRec& w) {
  const double c = SpringIndex(w.D1, w.Dpr1);
  return t.Passed ? "correction factor K(" + N(c) + ") = " + N(t.Value)
                  : "the library's table has no correction factor for index " + N(c);
}

std::string TwistText(const TCalcTestResult& t, const TSpringRec& w, std::string_view noStrength,
                      const TFigureWords* f) {
  if (!(w.M3 > 0)) return "T3 is 0 at M3 0: " + std::string(noStrength) + ", so no limit moment";
  return "T3 " + N(t.Value) + "° at M3 " + Fig(f, w.M3, "N·mm") + " " +
         (t.Passed ? "is within" : "is above") + " the library's limit 123.1·n^¼ = " + N(t.Limit) +
         "° for n = " + N(w.N_Spire) + " coils";
}

std::string AboveTenThousandth(const std::string& what, const TCalcTestResult& t) {
  return what + (t.Passed ? "" : " is not above 0.0001");
}

std::string MaterialLimitText(const TCalcTestResult& t, std::string_view noStrength,
                              const TFigureWords* f) {
  const bool own = t.Id == T::OwnStrength;
  std::string s =
      own ? "rGhd " + Fig(f, t.Value, "N/mm²") + " " + (t.Passed ? "reaches" : "is below")
          : "stress at M3 " + Fig(f, t.Value, "N/mm²") + " " +
                (t.Passed ? "is below" : "is not below");
  s += " the material's limit " + Fig(f, t.Limit, "N/mm²");
  if (own && !(t.Limit > 0)) s += " (" + std::string(noStrength) + ")";
  return s;
}

}  // namespace

[[gnu::cold]] void ReportTest(TCalcTrace& tests, TCalcTest id, bool passed, double value,
                              double limit) {
  tests.OnTest({id, passed, value, limit});
}

const char* CalcTestName(TCalcTest id) {
  switch (id) {
    case T::AllowableGiven:
    case T::OwnStrength: return "rGhd";
    case T::LimitMomentGiven: return "M3";
    case T::LimitTwistGiven:
    case T::Twist:
    case T::FullTurn: return "T3";
    case T::Wire:
    case T::PitchWire: return "wire";
    case T::IndexClosed:
    case T::IndexOpen: return "index";
    case T::Factor: return "K";
    case T::CarriesM2: return "M3 > M2";
    case T::CoilStiffness: return "coil stiffness";
    case T::Coils: return "coils";
    case T::Stiffness: return "stiffness";
    case T::StressAtM3: return "stress at M3";
  }
  return "";
}

std::string TFigureWords::Figure(double value, std::string_view unit) const {
  return Fig(nullptr, value, unit);
}

std::string CalcTestText(const TCalcTestResult& t, const TSpringRec& w, std::string_view noStrength,
                         const TFigureWords* f) {
  switch (t.Id) {
    case T::AllowableGiven:
      return "rGhd " + Fig(f, t.Value, "N/mm²") + " " +
             (t.Passed ? "is given" : "is below 0.0001: no allowable stress");
    case T::LimitMomentGiven:
      return AboveTenThousandth("limit moment M3 " + Fig(f, t.Value, "N·mm"), t);
    case T::LimitTwistGiven: return AboveTenThousandth("T3 " + N(t.Value) + "°", t);
    case T::Wire:
    case T::PitchWire:
      return std::string(t.Id == T::PitchWire ? "wire T - Clearance = " : "wire ") +
             Fig(f, t.Value, "mm") + (t.Passed ? "" : ": no wire");
    case T::IndexClosed:
    case T::IndexOpen: return IndexText(t);
    case T::Factor: return FactorText(t, w);
    case T::Twist: return TwistText(t, w, noStrength, f);
    case T::CarriesM2: {
      std::string s = "limit moment M3 " + Fig(f, t.Value, "N·mm") + " " +
                      (t.Passed ? "is above" : "is not above") + " M2 " + Fig(f, t.Limit, "N·mm");
      if (!(t.Value > 0)) s += " (" + std::string(noStrength) + ")";
      return s;
    }
    case T::CoilStiffness:
      return AboveTenThousandth("stiffness of one coil " + Fig(f, t.Value, "N·mm/°"), t);
    case T::Coils: return AboveTenThousandth("coils " + N(t.Value), t);
    case T::Stiffness: return AboveTenThousandth("stiffness " + Fig(f, t.Value, "N·mm/°"), t);
    case T::FullTurn:
      return "T3 " + N(t.Value) + "° " + (t.Passed ? "is within" : "is above") +
             " one full turn, 360° (fewer coils or a thicker wire helps)";
    case T::OwnStrength:
    case T::StressAtM3: return MaterialLimitText(t, noStrength, f);
  }
  return "";
}

std::string NoStrengthReason(const TInputRec& task, bool tableWarned) {
  if (task.UseInpTau != 0) return "the own strength InpTau is 0";
  const char* file = StrengthTableFile(task);
  if (file != nullptr && tableWarned)
    return "the strength is 0 because the table " + std::string(file) + " cannot be opened";
  if (file != nullptr) return "the table " + std::string(file) + " gives no strength for this wire";
  return "this class, type and material have no strength rule";
}

}  // namespace torsvit
