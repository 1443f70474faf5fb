// SPDX-License-Identifier: MIT
#include "render/drawing_of.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "io/files.h"
#include "run/explain.h"
#include "run/verdict.h"

namespace torsvit::cli {

namespace {

// The wire as the task names it: the designer's own strength, or the
// strength table's spring type and class.
std::string MaterialText(const TInputRec& in, task::TUnits u) {
  if (in.UseInpTau != 0)
    return "designer's own strength " + ShortNumber(task::ShownValue(in.InpTau, "N/mm²", u), 5) +
           " " + task::ShownUnit("N/mm²", u);
  return "strength table of spring type " + std::to_string(in.Typ_Spring) + ", class " +
         std::to_string(in.Klass_Spring);
}

}  // namespace

// The day of the run; SOURCE_DATE_EPOCH fixes it,
// so that a page made twice from one task can be the same page.
std::string RunDate() {
  std::time_t now = std::time(nullptr);
  if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH"); fixed != nullptr && *fixed != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(fixed, &end, 10);
    if (*end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
  }
  std::tm day{};
#if defined(_WIN32)
  gmtime_s(&day, &now);
#else
  gmtime_r(&now, &day);
#endif
  char text[16] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

std::string DrawOutcome(const TOutcome& o, int row, TDrawingInfo info, TDrawing& out) {
  const std::vector<TStandardShown> shown = StandardOutcome(o);
  const auto pick = std::find_if(shown.begin(), shown.end(),
                                 [&](const TStandardShown& s) { return row < 0 || s.Row == row; });
  if (pick == shown.end())
    return shown.empty() ? "the library offered no spring to draw"
                         : "the design kept no candidate of row " + std::to_string(row);
  const TSpringRec* spring =
      o.Command == TCommand::Design ? &o.Rows.at(static_cast<std::size_t>(pick->Row)) : nullptr;
  const TStandardInput in = StandardInputOf(o, spring);
  const TStandardResult& r = pick->Result;
  if (std::string why = DrawingProblem(in, r); !why.empty()) return why;
  // A named grade is the material with its standard; else the task's
  // own strength or table.
  if (!r.Grade.empty())
    info.Material = r.Grade + (r.GradeStandard.empty() || r.Grade.find(r.GradeStandard) == 0
                                   ? std::string()
                                   : " (" + r.GradeStandard + ")");
  else
    info.Material = MaterialText(o.Input, o.Units);
  info.Cycles = in.ResursN;
  info.ShotPeened = in.ShotPeened;
  info.Units = o.Units;
  out = MakeDrawing(in, r, info);
  return {};
}

std::string WriteDrawingFile(const TDrawing& sheet, const std::string& format,
                             const std::string& path) {
  switch (DrawingFormatOf(format, path)) {
    case TDrawingFormat::Dxf: return WriteDrawingDxf(sheet, path);
    case TDrawingFormat::Pdf: return WriteDrawingPdf(sheet, path);
    case TDrawingFormat::Step: return WriteSpringStep(sheet.Model, path);
    case TDrawingFormat::Svg: break;
  }
  TCliPlatform platform(ProgramDir());
  if (!platform.WriteFileAtomic(path, DrawingSvg(sheet)))
    return WhyNotWritten(path, platform.LastWriteErrno());
  return {};
}

}  // namespace torsvit::cli
