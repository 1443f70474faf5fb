// SPDX-License-Identifier: MIT
// The engineer's verdict on a spring record: the record and the host's
// extras made into the standard module's input as the torsvit command
// makes it (StandardInputOfRecord), the tensile strength taken, when the
// host gives none, from the strength table the record's material rule
// reads (the "RM" before the class factor).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "api/context_state.h"
#include "api/sized.h"
#include "core/absent.h"
#include "materials/grades.h"
#include "materials/strength_tables.h"
#include "standard/record_input.h"
#include "standard/standard.h"

using torsvit::TStandardInput;

namespace {

// A task's Material that names no grade: the call's argument is wrong.
struct TNoGrade {
  std::string Problem;
};

// A tolerance below 0 or not finite: the same.
struct TBadTolerance {};

// A fixed text of the verdict (a point's name, a relation, a unit, a
// table) as the host reads it: each views a literal, so it ends in NUL;
// one left empty is "".
const char* Literal(std::string_view text) { return text.empty() ? "" : text.data(); }

// A working moment is given when the transfer would not read it as absent.
bool Given(double v) { return v > torsvit::kAbsent; }

// The strength tables of the context's folder, each read when asked for.
class TContextTables : public torsvit::TStrengthTableSource {
 public:
  explicit TContextTables(torsvit::TContextPlatform& p) : platform_(p) {}
  const torsvit::TStrengthRows* Rows(const std::string& file) override {
    auto bytes = platform_.ReadWholeFile(platform_.Folder() + file);
    if (!bytes) return nullptr;
    rows_ = torsvit::ReadStrengthRows(std::move(*bytes));
    return rows_ ? &*rows_ : nullptr;
  }

 private:
  torsvit::TContextPlatform& platform_;
  std::optional<torsvit::TStrengthRows> rows_;
};

TStandardInput InputOf(torsvit::TContextPlatform& p, const TSpringRec& r,
                       const torsvit_standard_task& t) {
  torsvit::TRecordGiven given;
  // With the designer's limit moment and its angle the rate is fixed, and
  // the coils follow from it by the standard's own formula; the record's
  // N_Spire is then the library's answer to the same question.
  given.Coils = t.LimitGiven == 0;
  given.M[3] = given.T3 = t.LimitGiven != 0;
  // A moment the record repeats (a verification's M1 is its M0) is one
  // working point.
  const double moments[3] = {r.M0, r.M1, r.M2};
  for (int i = 0; i < 3; ++i) {
    bool repeated = false;
    for (int j = 0; j < i; ++j)
      repeated = repeated || (Given(moments[j]) && moments[j] == moments[i]);
    given.M[i] = Given(moments[i]) && !repeated;
  }
  torsvit::TStandardExtras x;
  x.Leg1 = t.Leg1;
  x.Leg2 = t.Leg2;
  if (t.Arbor > 0) x.Arbor = t.Arbor;
  if (t.BodySpace > 0) x.BodySpace = t.BodySpace;
  if (t.Rm > 0) x.Rm = t.Rm;
  x.ShotPeened = t.ShotPeened != 0;
  x.Winding = t.Winding == TORSVIT_WINDING_LEFT    ? torsvit::TWinding::Left
              : t.Winding == TORSVIT_WINDING_RIGHT ? torsvit::TWinding::Right
                                                   : torsvit::TWinding::Unknown;
  if (t.TemperatureGiven != 0) x.Temperature = t.Temperature;
  if (t.Frequency > 0) x.Frequency = t.Frequency;
  x.Method =
      t.Method == TORSVIT_METHOD_SHIGLEY ? torsvit::TMethod::Shigley : torsvit::TMethod::En13906;
  x.Load = t.Load == TORSVIT_LOAD_OPENING ? torsvit::TLoadDirection::Opening
                                          : torsvit::TLoadDirection::Closing;
  if (t.Bore > 0) x.Bore = t.Bore;
  if (t.LegRadius1 > 0) x.LegRadius[0] = t.LegRadius1;
  if (t.LegRadius2 > 0) x.LegRadius[1] = t.LegRadius2;
  if (t.LegAngleGiven != 0) x.LegAngle = t.LegAngle;
  const torsvit::TTolerances tolerances{t.TolWire, t.TolDe, t.TolCoils, t.TolLeg, t.TolLegAngle};
  if (!torsvit::TolerancesValid(tolerances)) throw TBadTolerance{};
  if (t.Material != nullptr && *t.Material != '\0') {
    const torsvit::TGradeFound g = torsvit::FindGrade(t.Material);
    if (g.Grade == nullptr) throw TNoGrade{g.Problem};
    x.Grade = g.Grade;
    // The record's own E and Ro are the host's; the grade's stand in
    // only where the record holds none.
    x.OwnE = r.E > torsvit::kAbsent;
    x.OwnDensity = r.Ro > torsvit::kAbsent;
  }
  // The record does not say whether its strength was the designer's own,
  // so the table of its class, type and material is read either way.
  TContextTables tables(p);
  TStandardInput in = torsvit::StandardInputOfRecord(r, given, x, tables);
  in.Tolerances = tolerances;
  return in;
}

int32_t VerdictCode(torsvit::TVerdict v) {
  switch (v) {
    case torsvit::TVerdict::Pass: return TORSVIT_VERDICT_PASS;
    case torsvit::TVerdict::Fail: return TORSVIT_VERDICT_FAIL;
    case torsvit::TVerdict::OutsideScope: return TORSVIT_VERDICT_OUTSIDE_SCOPE;
    default: return TORSVIT_VERDICT_NOT_CHECKED;
  }
}

int32_t StatusCode(torsvit::TCheckStatus s) {
  switch (s) {
    case torsvit::TCheckStatus::Pass: return TORSVIT_CHECK_PASS;
    case torsvit::TCheckStatus::Fail: return TORSVIT_CHECK_FAIL;
    case torsvit::TCheckStatus::Warning: return TORSVIT_CHECK_WARNING;
    default: return TORSVIT_CHECK_NOT_CHECKED;
  }
}

int32_t WindingCode(torsvit::TWinding w) {
  switch (w) {
    case torsvit::TWinding::Left: return TORSVIT_WINDING_LEFT;
    case torsvit::TWinding::Right: return TORSVIT_WINDING_RIGHT;
    default: return TORSVIT_WINDING_UNKNOWN;
  }
}

}  // namespace

TORSVIT_CTX_API int torsvit_standard(torsvit_context* ctx, const TSpringRec* spring,
                                     const torsvit_standard_task* task,
                                     torsvit_standard_result* out) {
  if (ctx == nullptr || spring == nullptr || out == nullptr) return TORSVIT_E_ARGUMENT;
  return torsvit::Guarded(ctx, [&] {
    torsvit_standard_task given{};
    if (task != nullptr && !torsvit::api::ReadSized(*task, given)) return TORSVIT_E_SIZE;
    if (!torsvit::api::SizeKnown(*out)) return TORSVIT_E_SIZE;
    try {
      ctx->Standard = torsvit::StandardVerdict(InputOf(ctx->Platform, *spring, given));
    } catch (const TNoGrade&) {
      return TORSVIT_E_ARGUMENT;
    } catch (const TBadTolerance&) {
      return TORSVIT_E_ARGUMENT;
    }
    const torsvit::TStandardResult& r = ctx->Standard;
    // The texts first, all of them, so that the pointers into them stay.
    ctx->Sentences.clear();
    for (const torsvit::TStandardCheck& c : r.Checks) {
      ctx->Sentences.push_back(torsvit::CheckName(c));
      ctx->Sentences.push_back(torsvit::CheckReason(c));
      ctx->Sentences.push_back(torsvit::CheckSentence(c));
    }
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (const torsvit::TStandardPoint& p : r.Points) {
      torsvit::TToleranceBand none{{}, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
      const auto band =
          std::find_if(r.Bands.begin(), r.Bands.end(),
                       [&](const torsvit::TToleranceBand& b) { return b.Name == p.Name; });
      const torsvit::TToleranceBand& b = band != r.Bands.end() ? *band : none;
      ctx->Points.push_back({0, Literal(p.Name), p.Moment, p.Angle, p.Stress, p.Ratio,
                             p.InnerDiameter, p.BodyLength, p.PlainStress, p.OuterDiameter,
                             p.LegStress, b.MomentMin, b.MomentMax, b.AngleMin, b.AngleMax});
    }
    for (std::size_t i = 0; i < r.Checks.size(); ++i) {
      const torsvit::TStandardCheck& c = r.Checks[i];
      const std::string* texts = &ctx->Sentences[3 * i];
      ctx->Checks.push_back({0, StatusCode(c.Status), texts[0].c_str(), Literal(c.Relation),
                             Literal(c.Unit), texts[1].c_str(), texts[2].c_str(), c.Value, c.Limit,
                             c.Asked ? 1 : 0});
    }
    return torsvit::api::WriteSized(
        torsvit_standard_result{
            0,
            VerdictCode(r.Verdict),
            r.MeanDiameter,
            r.Index,
            r.Coils,
            r.ActiveCoils,
            r.Rate,
            r.StressFactor,
            r.Allowable,
            r.LimitMoment,
            r.InnerFree,
            r.BodyFree,
            r.BodyCloseWound,
            r.WireLength,
            r.Mass,
            r.FatiguePermissible,
            WindingCode(r.Winding),
            static_cast<int32_t>(ctx->Points.size()),
            static_cast<int32_t>(ctx->Checks.size()),
            0,
            r.FatigueStroke,
            r.FatigueSafety,
            r.ModulusUsed,
            r.StaticShare,
            r.Method == torsvit::TMethod::Shigley ? TORSVIT_METHOD_SHIGLEY : TORSVIT_METHOD_EN13906,
            0,
            Literal(r.FatigueSource),
            r.Load == torsvit::TLoadDirection::Opening ? TORSVIT_LOAD_OPENING
                                                       : TORSVIT_LOAD_CLOSING,
            0,
            r.OuterFree,
            r.LegFactor[0],
            r.LegFactor[1],
            r.LegAngleOfCoils,
            r.Grade.c_str(),
            r.Rm,
            r.GradeRm,
            r.RmMax,
            r.E,
            r.G,
            r.MaxServiceTemperature,
            r.RateMin,
            r.RateMax},
        out);
  });
}

TORSVIT_CTX_API int torsvit_standard_point_at(const torsvit_context* ctx, int index,
                                              torsvit_standard_point* out) {
  if (ctx == nullptr || out == nullptr || index < 0 ||
      static_cast<std::size_t>(index) >= ctx->Points.size())
    return TORSVIT_E_ARGUMENT;
  return torsvit::api::WriteSized(ctx->Points[static_cast<std::size_t>(index)], out);
}

TORSVIT_CTX_API int torsvit_standard_check_at(const torsvit_context* ctx, int index,
                                              torsvit_standard_check* out) {
  if (ctx == nullptr || out == nullptr || index < 0 ||
      static_cast<std::size_t>(index) >= ctx->Checks.size())
    return TORSVIT_E_ARGUMENT;
  return torsvit::api::WriteSized(ctx->Checks[static_cast<std::size_t>(index)], out);
}
