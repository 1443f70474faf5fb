// SPDX-License-Identifier: MIT
// The sizing search for a host: the options as the command takes them,
// made a search by the sizing's rule book on the context's tables, and
// the ranked springs written as rows of the host's.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "api/context_state.h"
#include "api/sized.h"
#include "sizing/size_request.h"
#include "standard/sizing.h"

namespace {

int32_t VerdictCode(torsvit::TVerdict v) {
  switch (v) {
    case torsvit::TVerdict::Pass: return TORSVIT_VERDICT_PASS;
    case torsvit::TVerdict::Fail: return TORSVIT_VERDICT_FAIL;
    case torsvit::TVerdict::NotChecked: return TORSVIT_VERDICT_NOT_CHECKED;
    case torsvit::TVerdict::OutsideScope: return TORSVIT_VERDICT_OUTSIDE_SCOPE;
  }
  return TORSVIT_VERDICT_FAIL;
}

// Each option's unit, made once: the texts the host reads are static.
const std::vector<std::string>& OptionUnits() {
  static const std::vector<std::string> units = [] {
    std::vector<std::string> all;
    for (const torsvit::sizing::TSizeOption& o : torsvit::sizing::SizeOptions())
      all.push_back(torsvit::sizing::SizeOptionUnit(o.Name));
    return all;
  }();
  return units;
}

}  // namespace

TORSVIT_CTX_API int torsvit_size_option_at(int index, torsvit_size_option_info* out) {
  using namespace torsvit;
  if (out == nullptr) return TORSVIT_E_ARGUMENT;
  try {
    const auto options = sizing::SizeOptions();
    if (index < 0 || static_cast<std::size_t>(index) >= options.size()) return TORSVIT_E_ARGUMENT;
    const sizing::TSizeOption& o = options[static_cast<std::size_t>(index)];
    torsvit_size_option_info i{};
    i.Searched = o.Searched ? 1 : 0;
    i.Name = o.Name;
    i.Value = o.Value != nullptr ? o.Value : "";
    i.Meaning = o.Meaning;
    i.Group = o.Group;
    i.Unit = OptionUnits()[static_cast<std::size_t>(index)].c_str();
    i.Least = o.Least;
    i.Most = o.Most;
    return api::WriteSized(i, out);
  } catch (...) {
    // Only the first call makes the tables, and only memory can fail it.
    return TORSVIT_E_NO_MEMORY;
  }
}

TORSVIT_CTX_API int torsvit_size(torsvit_context* ctx, const char* const* options,
                                 torsvit_size_row* rows, int capacity, torsvit_size_result* out) {
  using namespace torsvit;
  if (ctx == nullptr || options == nullptr || capacity < 0 || (capacity > 0 && rows == nullptr))
    return TORSVIT_E_ARGUMENT;
  if (capacity > 0 && !api::SizeKnown(*rows)) return TORSVIT_E_SIZE;
  if (out != nullptr && !api::SizeKnown(*out)) return TORSVIT_E_SIZE;
  return Guarded(ctx, [&]() -> int {
    // Taken inside the frame: a list too long for the memory left is
    // answered as such, not thrown at the host.
    sizing::TSizeTexts texts;
    for (const char* const* o = options; *o != nullptr; o += 2) {
      if (o[1] == nullptr) return TORSVIT_E_ARGUMENT;
      texts[o[0]] = o[1];
    }
    auto search = sizing::BuildSizeSearch(texts, ctx->Platform, ctx->Platform.Folder());
    if (!search.ok()) {
      ctx->Refusal = std::move(search.refusal());
      return TORSVIT_E_TASK;
    }
    const sizing::TSizeSearch& s = search.value();
    TSizingOptions o;
    o.Top = s.Top;
    o.Threads = s.Jobs;
    // The binding check's evidence costs about as much again as the
    // search: gathered only when no spring passes, to say why.
    o.Diagnose = false;
    TSizingResult r = SizeSprings(s.Task, o);
    if (r.Admissible == 0) {
      o.Diagnose = true;
      r = SizeSprings(s.Task, o);
    }
    // The texts the rows point to live on the context until its next call.
    ctx->SizeTexts.clear();
    for (const TSizingMaterial& m : s.Task.Materials) ctx->SizeTexts.push_back(m.Name);
    std::string leftOut;
    for (const std::string& n : s.LeftOut) leftOut += (leftOut.empty() ? "" : "; ") + n;
    ctx->SizeTexts.push_back(leftOut);
    const int count = static_cast<int>(r.Best.size());
    const std::size_t stride = capacity > 0 ? static_cast<std::size_t>(rows->Size) : 0;
    for (int i = 0; i < count && i < capacity; ++i) {
      const TSizingSpring& spring = r.Best[static_cast<std::size_t>(i)];
      const sizing::TSizeRow row =
          sizing::SizeRowOf(s.Task, spring, StandardVerdict(SizingInput(s.Task, spring)));
      torsvit_size_row w{};
      w.Verdict = VerdictCode(row.Verdict);
      w.Material = ctx->SizeTexts[static_cast<std::size_t>(row.Material)].c_str();
      w.Wire = row.Wire;
      w.OuterDiameter = row.OuterDiameter;
      w.Coils = row.Coils;
      w.Index = row.Index;
      w.Rate = row.Rate;
      w.WorkingAngle = row.WorkingAngle;
      w.AngleDeviation = row.AngleDeviation;
      w.AngleM2 = row.AngleM2;
      w.StressM2 = row.StressM2;
      w.Allowable = row.Allowable;
      w.InnerDiameterM2 = row.InnerDiameterM2;
      w.BodyLengthM2 = row.BodyLengthM2;
      w.Mass = row.Mass;
      auto* at = reinterpret_cast<torsvit_size_row*>(reinterpret_cast<unsigned char*>(rows) +
                                                     static_cast<std::size_t>(i) * stride);
      // Every row is as large as the first: the array's stride.
      at->Size = static_cast<int32_t>(stride);
      api::WriteSized(w, at);
    }
    if (out != nullptr) {
      torsvit_size_result w{};
      w.Count = count;
      w.Tried = static_cast<int64_t>(r.Tried);
      w.Admissible = static_cast<int64_t>(r.Admissible);
      w.NoSpring = static_cast<int64_t>(r.NoSpring);
      w.Binding = "";
      if (r.Admissible == 0)
        if (const auto b = BindingCheck(s.Task, r)) w.Binding = SizingCheckName(b->Check);
      w.LeftOut = ctx->SizeTexts.back().c_str();
      api::WriteSized(w, out);
    }
    return count;
  });
}
