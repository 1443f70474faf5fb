// SPDX-License-Identifier: MIT
#include "materials/strength.h"

#include <cstring>
#include <string>
#include <string_view>

#include "materials/dbase.h"
#include "materials/strength_tables.h"
#include "messages/messages.h"

namespace torsvit {

namespace {

// The whole material name, by its length byte: a name that merely begins
// like a known one, or uses a Latin look-alike letter, is another material.
const TStrengthTable* Type2Table(const TRecString& material) {
  return Type2TableOf({reinterpret_cast<const char*>(material.Chars), material.Length});
}

// "RM" of the first record whose "DPR" reaches d: a wire between two
// listed diameters gets the strength of the thicker one, the safe side.
// A table that cannot be opened is announced and then reads as 0. The
// design search asks once per trial, so the numbers read stay for the call.
// The two columns are kept at hand for the table last asked for, as long
// as the call's columns are.
struct TStrengthColumns {
  std::string File;  // of the table last asked for; empty: none this call
  uint64_t Epoch = 0;
  TDbfColumn* Dpr = nullptr;
  TDbfColumn* Rm = nullptr;

  void Forget() { File.clear(); }
};

double TableStrength(TLibState& s, std::string_view file, std::string_view shownName, double d) {
  TStrengthColumns& kept = s.StrengthCache.Of<TStrengthColumns>();
  const uint64_t epoch = DbfColumnsEpoch(s);
  if (kept.File != file || kept.Epoch != epoch) {
    kept.Dpr = &DbfCallColumn(s, file, "DPR");
    kept.Rm = &DbfCallColumn(s, file, "RM");
    kept.File = file;
    kept.Epoch = epoch;
  }
  if (!kept.Dpr->Opened) PlainMessage(s, TableMissingText(shownName));
  return DbfColumnNumber(*kept.Rm, DbfColumnLocate(*kept.Dpr, d));
}

}  // namespace

TStrengthRule StrengthRuleOf(int32_t klass, int32_t type) {
  using K = TStrengthRule::TKind;
  // Class 1 takes 0.3 of the wire's strength, class 2 0.5, and the fixed
  // figures of types 3 and 4 follow the same steps; class 3 has figures
  // for types 2 and 3 only.
  struct TRow {
    int32_t Class, Type;
    TStrengthRule Rule;
  };
  static constexpr TRow kRules[] = {
      {1, 1, {K::Table, 0.3}},  {1, 2, {K::Material, 0}}, {1, 3, {K::Fixed, 560}},
      {1, 4, {K::Fixed, 480}},  {2, 1, {K::Table, 0.5}},  {2, 2, {K::Material, 0}},
      {2, 3, {K::Fixed, 960}},  {2, 4, {K::Fixed, 800}},  {3, 2, {K::Fixed, 1350}},
      {3, 3, {K::Fixed, 1050}},
  };
  for (const TRow& r : kRules)
    if (r.Class == klass && r.Type == type) return r.Rule;
  return {};
}

std::vector<TType2Material> Type2Materials() {
  std::vector<TType2Material> out;
  for (const TStrengthTable& m : StrengthTables())
    if (m.Type == 2) out.push_back({m.Material1251, m.File, m.Class1, m.Class2});
  return out;
}

const char* StrengthTableFile(const TInputRec& in) {
  if (in.UseInpTau) return nullptr;
  const TStrengthTable* t = StrengthTableOfRule(in.Klass_Spring, in.Typ_Spring, in.Mat_Spring);
  return t == nullptr ? nullptr : t->File;
}

double MaterialStrength(TLibState& s, double d) {
  const TInputRec& in = s.WorkInput;
  if (in.UseInpTau) return in.InpTau;
  const TStrengthRule rule = StrengthRuleOf(in.Klass_Spring, in.Typ_Spring);
  switch (rule.Kind) {
    case TStrengthRule::TKind::None: return 0;
    case TStrengthRule::TKind::Fixed: return rule.Figure;
    case TStrengthRule::TKind::Table:
      // The general table serves every material of this type; the warning
      // names it in capitals.
      return rule.Figure * TableStrength(s, StrengthTables().front().File, "SPCES001.DBF", d);
    case TStrengthRule::TKind::Material: {
      const TStrengthTable* m = Type2Table(in.Mat_Spring);
      if (m == nullptr) {
        // An unknown material has no table to read; the warning names none.
        PlainMessage(s, TableMissingText(""));
        return 0;
      }
      const double rm = TableStrength(s, m->File, m->File, d);
      return (in.Klass_Spring == 1 ? m->Class1 : m->Class2) * rm;
    }
  }
  return 0;
}

}  // namespace torsvit
