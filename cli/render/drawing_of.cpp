// SPDX-License-Identifier: MIT
#include "render/drawing_of.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <system_error>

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

namespace {

// What a writer that takes only a path writes, as bytes: into a private
// file of the temporary folder, read back and removed. The libraries'
// streams do not all say when a write is cut short (a full disk): a file
// is whole only when it ends with its format's closing record.
std::string WrittenBytes(const std::function<std::string(const std::string&)>& write,
                         [[maybe_unused]] std::string_view closing,
                         [[maybe_unused]] std::string& bytes) {
#ifdef _WIN32
  // The Win32 build writes SVG alone: the other writers only say why not.
  return write(std::string());
#else
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return "no temporary folder: " + error.message();
  std::string path = (folder / "torsvit-sheet-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return "no temporary file: " + std::generic_category().message(errno);
  ::close(fd);
  std::string why = write(path);
  if (why.empty()) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.size() < closing.size() ||
        bytes.compare(bytes.size() - closing.size(), closing.size(), closing) != 0)
      why = "the file was cut short (is the disk full?)";
  }
  std::remove(path.c_str());
  return why;
#endif
}

}  // namespace

std::string DrawingBytes(const TDrawing& sheet, TDrawingFormat format, std::string& bytes) {
  bytes.clear();
  switch (format) {
    case TDrawingFormat::Dxf:
      return WrittenBytes([&](const std::string& p) { return WriteDrawingDxf(sheet, p); },
                          "\nEOF\n", bytes);
    case TDrawingFormat::Pdf:
      return WrittenBytes([&](const std::string& p) { return WriteDrawingPdf(sheet, p); },
                          "%%EOF\n", bytes);
    case TDrawingFormat::Step:
      return WrittenBytes([&](const std::string& p) { return WriteSpringStep(sheet.Model, p); },
                          "END-ISO-10303-21;\n", bytes);
    case TDrawingFormat::Svg: break;
  }
  bytes = DrawingSvg(sheet);
  return {};
}

std::string WriteDrawingFile(const TDrawing& sheet, const std::string& format,
                             const std::string& path) {
  // Made whole first, then put in the old file's place at once: a write
  // that fails leaves the drawing that was there.
  std::string bytes;
  if (std::string why = DrawingBytes(sheet, DrawingFormatOf(format, path), bytes); !why.empty())
    return why;
  TCliPlatform platform(ProgramDir());
  if (!platform.WriteFileAtomic(path, bytes)) return WhyNotWritten(path, platform.LastWriteErrno());
  return {};
}

}  // namespace torsvit::cli
