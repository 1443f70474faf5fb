// SPDX-License-Identifier: MIT
#include "commands/materials.h"

#include <cmath>

#include <torsvit/version.h>

#include "engine.h"
#include "io/texttable.h"
#include "run/explain.h"

namespace torsvit::cli {

namespace {

// A figure of the table, or "-" where the source gave none.
std::string Figure(double v) { return v > 0 && std::isfinite(v) ? ShortNumber(v, 6) : "-"; }

// E over the grade's diameters: one figure, or its first and last band.
std::string ModulusText(const TGrade& g, bool shear) {
  const auto at = [&](const TGradeModuli& m) { return shear ? m.G : m.E; };
  const double first = at(g.Moduli.front()), last = at(g.Moduli.back());
  return first == last ? Figure(first) : Figure(first) + "…" + Figure(last);
}

std::string StrengthText(const TGrade& g) {
  if (g.Rows.empty())
    return "Rm = " + ShortNumber(g.A, 6) + "·d^-" + ShortNumber(g.M, 6) + " (minimum)";
  const bool max = g.Rows.front().Max > 0;
  return std::to_string(g.Rows.size()) + " rows, " + (max ? "minimum and maximum" : "minimum");
}

}  // namespace

std::string MaterialsText() {
  TTable t;
  t.Names = {"grade", "standard", "d", "E", "G", "ρ", "max. T", "fatigue kind", "strength"};
  t.Units = {"", "", "mm", "N/mm²", "N/mm²", "kg/m³", "°C", "", ""};
  for (const TGrade& g : Grades())
    t.Rows.push_back({g.Name, g.Standard, GradeDiameters(g), ModulusText(g, false),
                      ModulusText(g, true), Figure(g.Density), Figure(g.MaxTemperature),
                      WireKindName(g.Kind), StrengthText(g)});
  std::string out = RenderTable(t);
  out += "\nSources (the whole list with each figure: data/grades/SOURCES.md):\n";
  for (const TGrade& g : Grades()) out += "  " + std::string(g.Name) + ": " + g.Source + "\n";
  out += "\nNot offered (no figure is made up):\n";
  for (const auto& [name, why] : GradesNotOffered()) out += "  " + name + ": " + why + "\n";
  out +=
      "\nA task names one with --material NAME (letter case, spaces and hyphens aside; "
      "\"music wire\", \"1.4310\" and other common names too); size takes names and the "
      "groups " +
      GradeGroupNames() + " with --materials. Rm is the grade's minimum for the wire.\n";
  return out;
}

TJson MaterialsJson() {
  TJson grades = TJson::array();
  const auto num = [](double v) { return v > 0 && std::isfinite(v) ? TJson(v) : TJson(); };
  for (const TGrade& g : Grades()) {
    TJson moduli = TJson::array();
    for (const TGradeModuli& m : g.Moduli)
      moduli.push_back({{"up_to", m.UpTo < 1e8 ? TJson(m.UpTo) : TJson()}, {"E", m.E}, {"G", m.G}});
    TJson j = {{"name", g.Name},
               {"standard", g.Standard},
               {"wire", g.Wire},
               {"diameter_min", g.DMin},
               {"diameter_max", g.DMax},
               {"moduli", std::move(moduli)},
               {"density", num(g.Density)},
               {"max_service_temperature", num(g.MaxTemperature)},
               {"fatigue_kind", WireKindName(g.Kind)},
               {"group", g.Groups},
               {"source", g.Source}};
    if (g.Rows.empty()) {
      j["strength"] = {{"A", g.A}, {"m", g.M}};
    } else {
      TJson rows = TJson::array();
      for (const TGradeRow& r : g.Rows)
        rows.push_back({{"d", r.D}, {"rm_min", r.Min}, {"rm_max", num(r.Max)}});
      j["strength"] = {{"rows", std::move(rows)}};
    }
    grades.push_back(std::move(j));
  }
  TJson absent = TJson::array();
  for (const auto& [name, why] : GradesNotOffered())
    absent.push_back({{"name", name}, {"why", why}});
  return {{"format", kJsonFormat},
          {"version", TORSVIT_VERSION},
          {"command", "materials"},
          {"grades", std::move(grades)},
          {"not_offered", std::move(absent)},
          {"rm", "the grade's minimum tensile strength for the wire"},
          {"sources", "data/grades/SOURCES.md"}};
}

}  // namespace torsvit::cli
