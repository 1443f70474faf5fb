// SPDX-License-Identifier: MIT
#include "commands/load.h"

#include <iostream>
#include <memory>

#include <torsvit/version.h>

#include "io/files.h"

namespace torsvit::cli {

namespace {

std::string FieldText(const TSpringRec& r, const TField& f) {
  switch (f.Kind) {
    case TKind::Number: return ExactNumber(GetDouble(&r, f));
    case TKind::Whole: return std::to_string(GetInt(&r, f));
    case TKind::Flag: return std::to_string(GetByte(&r, f));
    case TKind::Text: return "\"" + RecStringUtf8(GetString(&r, f)) + "\"";
  }
  return {};
}

// One field a line: name, value, unit and meaning, left-aligned for
// reading down the names.
std::string LoadText(const TSpringRec& r) {
  std::string text;
  for (const TField& f : SpringFields()) {
    std::string line = f.Name;
    line.resize(16, ' ');
    std::string value = FieldText(r, f);
    line += value + std::string(value.size() < 20 ? 20 - value.size() : 1, ' ');
    std::string unit = f.Unit;
    line += unit + std::string(unit.size() < 9 ? 9 - unit.size() : 1, ' ') + f.Meaning;
    text += line + "\n";
  }
  return text;
}

}  // namespace

TJson LoadJson(const std::string& file, const TSpringRec& spring) {
  TJson j = TJson::object();
  j["format"] = kJsonFormat;
  j["version"] = TORSVIT_VERSION;
  j["command"] = "load";
  j["file"] = file;
  j["spring"] = SpringJson(spring);
  return j;
}

int RunLoad(const TLoadOptions& o) {
  const std::string format = o.Format.empty() ? "table" : o.Format;
  if (format != "table" && format != "json")
    throw TInputError("--format: must be table or json, not \"" + o.Format + "\"");
  if (o.File.empty()) throw TInputError("load: no parameter file named");
  const std::string where = InputName(o.File);
  // A parameter file is 43 short lines; a mebibyte is no parameter file.
  const std::string bytes = ReadInputText(o.File, "load", 1u << 20, "parameter file");
  int line = 0;
  std::string problem;
  const std::optional<TSpringRec> spring = ReadParamFileBytes(bytes, line, problem);
  if (!spring)
    throw TInputError(where + ": line " + std::to_string(line) + ": " + problem +
                      " (not a parameter file as the library saves it)");
  if (!o.Out.empty()) {
    TCliPlatform platform(ProgramDir());
    auto state = std::make_unique<TEngine>(platform);
    ResetState(*state, platform);
    const std::string why = SaveSpring(*state, platform, *spring, o.Out);
    if (!why.empty()) throw TInputError("--out: cannot write \"" + o.Out + "\": " + why);
  }
  if (format == "json")
    std::cout << DumpJson(LoadJson(o.File, *spring), 2) << "\n";
  else if (o.Out.empty() || !o.Format.empty())
    std::cout << LoadText(*spring);
  if (!o.Out.empty() && format != "json") std::cout << "saved " << o.Out << "\n";
  return kExitOk;
}

}  // namespace torsvit::cli
