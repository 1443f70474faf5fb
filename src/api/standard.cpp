// SPDX-License-Identifier: MIT
// The engineer's verdict on a spring record: the record and the host's
// extras made into the standard module's input, the tensile strength
// taken, when the host gives none, from the strength table the record's
// material rule reads (the "RM" before the class factor), as the torsvit
// command takes it.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "api/context_state.h"
#include "core/absent.h"
#include "materials/dbase.h"
#include "materials/strength.h"

using torsvit::TStandardInput;

namespace {

// A working moment is given when the transfer would not read it as absent.
bool Given(double v) { return v > torsvit::kAbsent; }

// The record's own material rule as the strength lookup applies it; the
// record does not say whether its strength was the designer's own, so the
// table of its class and type is read either way.
const char* TableOf(const TSpringRec& r) {
  TInputRec rule{};
  rule.Klass_Spring = r.Klass_Spring;
  rule.Typ_Spring = r.Typ_Spring;
  rule.Mat_Spring = r.Mat_Spring;
  return torsvit::StrengthTableFile(rule);
}

std::optional<double> TableRm(torsvit::TContextPlatform& p, const char* file, double wire,
                              std::string& why) {
  if (file == nullptr) {
    why =
        "no tensile strength given (this class and spring type read no strength table; "
        "give Rm)";
    return std::nullopt;
  }
  auto bytes = p.ReadWholeFile(p.Folder() + file);
  torsvit::TDbfTable table;
  if (!bytes ||
      !torsvit::DbfOpenImage(
          table, std::make_shared<const std::vector<unsigned char>>(std::move(*bytes))) ||
      table.RecordCount <= 0) {
    why = std::string("no tensile strength: the strength table ") + file + " cannot be read";
    return std::nullopt;
  }
  torsvit::DbfLocate(table, "DPR", wire);
  const double rm = torsvit::DbfFieldNumber(table, "RM");
  if (!(rm > 0)) {
    why = std::string("no tensile strength: ") + file + " gives no RM for this wire";
    return std::nullopt;
  }
  return rm;
}

TStandardInput InputOf(torsvit::TContextPlatform& p, const TSpringRec& r,
                       const torsvit_standard_task& t) {
  TStandardInput in;
  in.Wire = r.Dpr1;
  in.OuterDiameter = r.D1;
  // With the designer's limit moment and its angle the rate is fixed, and
  // the coils follow from it by the standard's own formula; the record's
  // N_Spire is then the library's answer to the same question.
  if (t.LimitGiven == 0) in.Coils = r.N_Spire;
  in.Leg1 = t.Leg1;
  in.Leg2 = t.Leg2;
  in.E = r.E;
  in.Density = r.Ro;
  in.Gap = r.Clearance;
  const double moments[3] = {r.M0, r.M1, r.M2};
  for (int i = 0; i < 3; ++i) {
    bool repeated = false;
    for (int j = 0; j < i; ++j)
      repeated = repeated || (Given(moments[j]) && moments[j] == moments[i]);
    if (Given(moments[i]) && !repeated) in.M[i] = moments[i];
  }
  if (t.LimitGiven != 0) {
    in.M[3] = r.M3;
    in.T3 = r.T3;
  }
  if (t.Arbor > 0) in.Arbor = t.Arbor;
  if (t.BodySpace > 0) in.BodySpace = t.BodySpace;
  in.ResursN = r.ResursN;
  in.ShotPeened = t.ShotPeened != 0;
  in.Winding = t.Winding == TORSVIT_WINDING_LEFT    ? torsvit::TWinding::Left
               : t.Winding == TORSVIT_WINDING_RIGHT ? torsvit::TWinding::Right
                                                    : torsvit::TWinding::Unknown;
  const char* file = TableOf(r);
  // The fatigue figures tell the oil-tempered valve-spring wire of the
  // last table from the cold-drawn wires of the others.
  in.Kind = file == nullptr                          ? torsvit::TWireKind::Unknown
            : std::strcmp(file, "spces004.DBF") == 0 ? torsvit::TWireKind::OilTempered
                                                     : torsvit::TWireKind::ColdDrawn;
  if (t.Rm > 0)
    in.Rm = t.Rm;
  else
    in.Rm = TableRm(p, file, in.Wire, in.NoRmReason);
  return in;
}

int32_t VerdictCode(torsvit::TVerdict v) {
  switch (v) {
    case torsvit::TVerdict::Pass: return TORSVIT_VERDICT_PASS;
    case torsvit::TVerdict::Fail: return TORSVIT_VERDICT_FAIL;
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
    const torsvit_standard_task none{};
    ctx->Standard = torsvit::StandardVerdict(InputOf(ctx->Platform, *spring, task ? *task : none));
    const torsvit::TStandardResult& r = ctx->Standard;
    // Sentences first, all of them, so that the pointers into them stay.
    ctx->Sentences.clear();
    for (const torsvit::TStandardCheck& c : r.Checks)
      ctx->Sentences.push_back(torsvit::CheckSentence(c));
    for (const torsvit::TStandardPoint& p : r.Points)
      ctx->Points.push_back(
          {p.Name.c_str(), p.Moment, p.Angle, p.Stress, p.Ratio, p.InnerDiameter, p.BodyLength});
    for (std::size_t i = 0; i < r.Checks.size(); ++i) {
      const torsvit::TStandardCheck& c = r.Checks[i];
      ctx->Checks.push_back({c.Name.c_str(), c.Relation.c_str(), c.Unit.c_str(), c.Reason.c_str(),
                             ctx->Sentences[i].c_str(), c.Value, c.Limit, StatusCode(c.Status),
                             c.Asked ? 1 : 0});
    }
    *out = torsvit_standard_result{r.MeanDiameter,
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
                                   VerdictCode(r.Verdict),
                                   WindingCode(r.Winding),
                                   static_cast<int32_t>(ctx->Points.size()),
                                   static_cast<int32_t>(ctx->Checks.size())};
    return TORSVIT_OK;
  });
}

TORSVIT_CTX_API const torsvit_standard_point* torsvit_standard_point_at(const torsvit_context* ctx,
                                                                        int index) {
  if (ctx == nullptr || index < 0 || static_cast<std::size_t>(index) >= ctx->Points.size())
    return nullptr;
  return &ctx->Points[static_cast<std::size_t>(index)];
}

TORSVIT_CTX_API const torsvit_standard_check* torsvit_standard_check_at(const torsvit_context* ctx,
                                                                        int index) {
  if (ctx == nullptr || index < 0 || static_cast<std::size_t>(index) >= ctx->Checks.size())
    return nullptr;
  return &ctx->Checks[static_cast<std::size_t>(index)];
}
