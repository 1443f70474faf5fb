// SPDX-License-Identifier: MIT
// The table of bad and borderline tasks (cases.json) through the context
// library as a C host calls it: a task draft set field by field, and a
// record filled by hand and checked. Built into every tree (also the
// sanitizer trees and Win32 under wine), so that no refusal of the rule
// book reads past a buffer or lets a fault out of the library; run_rules.py
// drives the same doors through ctypes beside the command and Python.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "text/cp1251.h"
#include "torsvit/context.h"

namespace {

using nlohmann::json;

// What a door gave: a refusal (field and sentence) or an answer (code and
// the draft's warnings), shown alike for a message.
struct TOutcome {
  bool Refused = false;
  std::string Field, Text;
  int Code = 0;
  std::optional<std::vector<std::string>> Warnings;

  std::string Shown() const {
    if (Refused) return "refused [" + Field + "] " + Text;
    std::string w;
    if (Warnings)
      for (const auto& s : *Warnings) w += " | " + s;
    return "answered " + std::to_string(Code) + w;
  }
};

std::string CasesPath() { return TORSVIT_RULES_CASES; }

json Table() {
  std::ifstream in(CasesPath(), std::ios::binary);
  EXPECT_TRUE(in) << CasesPath();
  std::stringstream all;
  all << in.rdbuf();
  return json::parse(all.str());
}

// A value of the table as a C host has it; nullopt for a value JSON alone
// can hold (a number written past a double's range).
std::optional<json> ValueOf(const json& v) {
  if (!v.is_object()) return v;
  if (v.contains("float")) {
    const std::string f = v.at("float");
    const double d = f == "nan"   ? std::numeric_limits<double>::quiet_NaN()
                     : f == "inf" ? std::numeric_limits<double>::infinity()
                                  : -std::numeric_limits<double>::infinity();
    return json(d);
  }
  if (v.contains("repeat")) {
    std::string s;
    for (int i = 0; i < v.at("times").get<int>(); ++i) s += v.at("repeat").get<std::string>();
    return json(s);
  }
  return std::nullopt;
}

struct TCase {
  std::string Name, Command;
  std::vector<std::pair<std::string, json>> Task;  // mode left out
  int Mode = -1;
  bool Expressible = true;  // every value one a C host can give
  const json* Raw = nullptr;
};

TCase CaseOf(const json& c, const json& bases) {
  TCase t;
  t.Name = c.at("name");
  t.Command = c.at("command");
  t.Raw = &c;
  json task = bases.at(c.at("base").get<std::string>());
  for (const auto& name : c.value("drop", json::array())) task.erase(name.get<std::string>());
  const json set = c.value("set", json::object());
  for (const auto& [name, v] : set.items()) task[name] = v;
  const bool typed = c.value("typed", false);
  for (const auto& [name, v] : task.items()) {
    const auto value = ValueOf(v);
    if (!value || value->is_boolean() || value->is_null() || value->is_structured()) {
      t.Expressible = false;
      continue;
    }
    if (name == "mode") {
      const std::string m = value->is_string() ? value->get<std::string>() : "";
      t.Mode = m == "wire"    ? TORSVIT_USER_MODE_WIRE
               : m == "pitch" ? TORSVIT_USER_MODE_PITCH
               : m == "coils" ? TORSVIT_USER_MODE_COILS
                              : -2;
      if (t.Mode == -2) t.Expressible = false;
      continue;
    }
    // A text for a number field is, for a C host, text a designer typed:
    // only a typed case gives one.
    const int at = torsvit_field_find(name.c_str());
    torsvit_field_info info{};
    info.Size = sizeof info;
    const bool text =
        at >= 0 && torsvit_field_at(at, &info) == TORSVIT_OK && info.Kind == TORSVIT_FIELD_TEXT;
    if (value->is_string() && !text && !typed) t.Expressible = false;
    t.Task.emplace_back(name, *value);
  }
  return t;
}

bool Applies(const TCase& c, const std::string& door) {
  const json& raw = *c.Raw;
  if (raw.contains("doors")) {
    for (const auto& d : raw.at("doors"))
      if (d == door) return c.Expressible;
    return false;
  }
  return door == "context" && c.Expressible;
}

TOutcome Expected(const TCase& c, const std::string& door) {
  const json& raw = *c.Raw;
  const json* special = nullptr;
  if (raw.contains("faults") && raw.at("faults").contains(door))
    special = &raw.at("faults").at(door);
  else if (raw.contains("at") && raw.at("at").contains(door))
    special = &raw.at("at").at(door);
  TOutcome o;
  if (special != nullptr && special->is_string()) {
    o.Refused = true;
    o.Text = *special;
    o.Field = "?";  // a fault's text is pinned without its field
    return o;
  }
  if (special != nullptr && special->contains("message")) {
    o.Refused = true;
    o.Text = special->at("message");
    o.Field = special->at("field");
    return o;
  }
  if (special != nullptr) {
    o.Code = special->at("code");
    if (special->contains("warnings")) o.Warnings = special->at("warnings");
    return o;
  }
  if (raw.contains("refused")) {
    o.Refused = true;
    o.Text = raw.at("refused").at("message");
    o.Field = raw.at("refused").at("field");
    return o;
  }
  o.Code = raw.at("answer").at("ctx");
  o.Warnings = raw.at("answer").at("warnings").get<std::vector<std::string>>();
  return o;
}

void ExpectSame(const TCase& c, const std::string& door, const TOutcome& got) {
  const TOutcome want = Expected(c, door);
  bool same = want.Refused == got.Refused;
  if (same && want.Refused)
    same = want.Text == got.Text && (want.Field == "?" || want.Field == got.Field);
  if (same && !want.Refused)
    same = want.Code == got.Code &&
           (!want.Warnings || !got.Warnings || *want.Warnings == *got.Warnings);
  EXPECT_TRUE(same) << door << ": " << c.Name << "\n  expected " << want.Shown() << "\n  got      "
                    << got.Shown();
}

TOutcome Refusal(int (*get)(const void*, torsvit_task_message*), const void* handle) {
  torsvit_task_message m{};
  m.Size = sizeof m;
  EXPECT_EQ(get(handle, &m), TORSVIT_E_TASK);
  TOutcome o;
  o.Refused = true;
  o.Field = m.Field;
  o.Text = m.Text;
  return o;
}

TOutcome TaskRefusal(const torsvit_task* t) {
  return Refusal(
      [](const void* h, torsvit_task_message* m) {
        return torsvit_task_refusal(static_cast<const torsvit_task*>(h), m);
      },
      t);
}

TOutcome ContextRefusal(const torsvit_context* ctx) {
  return Refusal(
      [](const void* h, torsvit_task_message* m) {
        return torsvit_context_refusal(static_cast<const torsvit_context*>(h), m);
      },
      ctx);
}

struct TLibrary {
  torsvit_context* Ctx = nullptr;
  TInputRec Input{};
  TSpringRec Rows[TORSVIT_DESIGN_ROWS]{};
  TLibrary() { EXPECT_EQ(torsvit_context_new(nullptr, &Ctx), TORSVIT_OK); }
  ~TLibrary() { torsvit_context_free(Ctx); }

  // The calculation on Input: its code, or the refusal of its own check.
  TOutcome Calculate(const TCase& c, int mode) {
    int code = 0;
    if (c.Command == "design")
      code = std::min(torsvit_design(Ctx, &Input, Rows, TORSVIT_DESIGN_ROWS), 0);
    else if (c.Command == "verify")
      code = torsvit_verify(Ctx, &Input, Rows);
    else
      code = torsvit_user(Ctx, &Input, mode, Rows);
    if (code == TORSVIT_E_TASK) return ContextRefusal(Ctx);
    TOutcome o;
    o.Code = code;
    return o;
  }

  TOutcome Draft(const TCase& c) {
    torsvit_task* t = nullptr;
    EXPECT_EQ(torsvit_task_new(c.Command.c_str(), c.Mode, &t), TORSVIT_OK);
    struct TFree {
      torsvit_task* T;
      ~TFree() { torsvit_task_free(T); }
    } owned{t};
    for (const auto& [name, v] : c.Task) {
      int code = 0;
      if (v.is_number_integer())
        code = torsvit_task_set_whole(t, name.c_str(), v.get<int64_t>());
      else if (v.is_number())
        code = torsvit_task_set_number(t, name.c_str(), v.get<double>());
      else
        code = torsvit_task_set_text(t, name.c_str(), v.get<std::string>().c_str());
      if (code != TORSVIT_OK) {
        EXPECT_EQ(code, TORSVIT_E_TASK) << name;
        return TaskRefusal(t);
      }
    }
    if (const int code = torsvit_task_finish(t, &Input); code != TORSVIT_OK) {
      EXPECT_EQ(code, TORSVIT_E_TASK);
      return TaskRefusal(t);
    }
    std::vector<std::string> warnings;
    for (int i = 0; i < torsvit_task_warning_count(t); ++i) {
      torsvit_task_message m{};
      m.Size = sizeof m;
      EXPECT_EQ(torsvit_task_warning_at(t, i, &m), TORSVIT_OK);
      warnings.emplace_back(m.Text);
    }
    TOutcome o = Calculate(c, c.Mode);
    if (!o.Refused) o.Warnings = warnings;
    return o;
  }

  // The task as a record a host filled itself: each field at the offset
  // the library gives, a field not given 0.
  TOutcome Record(const TCase& c) {
    Input = TInputRec{};
    auto* bytes = reinterpret_cast<unsigned char*>(&Input);
    for (const auto& [name, v] : c.Task) {
      const int at = torsvit_field_find(name.c_str());
      torsvit_field_info f{};
      f.Size = sizeof f;
      EXPECT_EQ(torsvit_field_at(at, &f), TORSVIT_OK) << name;
      EXPECT_GE(f.Offset, 0) << name;
      unsigned char* p = bytes + f.Offset;
      if (f.Kind == TORSVIT_FIELD_NUMBER) {
        const double d = v.get<double>();
        std::memcpy(p, &d, sizeof d);
      } else if (f.Kind == TORSVIT_FIELD_WHOLE) {
        const auto w = static_cast<int32_t>(v.get<int64_t>());
        std::memcpy(p, &w, sizeof w);
      } else if (f.Kind == TORSVIT_FIELD_FLAG) {
        *p = static_cast<unsigned char>(v.get<int64_t>());
      } else {
        const auto text = torsvit::Utf8ToCp1251(v.get<std::string>());
        EXPECT_TRUE(text && text->size() <= 255) << name;
        if (!text) continue;
        p[0] = static_cast<unsigned char>(text->size());
        std::memcpy(p + 1, text->data(), text->size());
      }
    }
    const int mode = c.Mode < 0 ? 0 : c.Mode;
    const int code = torsvit_check_input(Ctx, &Input, c.Command.c_str(), mode);
    if (code == TORSVIT_OK) {
      TOutcome o = Calculate(c, mode);
      o.Warnings = std::vector<std::string>{};
      return o;
    }
    EXPECT_EQ(code, TORSVIT_E_TASK);
    const TOutcome checked = ContextRefusal(Ctx);
    // The calculation refuses the same record in the same words.
    const TOutcome calculated = Calculate(c, mode);
    EXPECT_EQ(calculated.Shown(), checked.Shown()) << c.Name;
    return checked;
  }
};

// Every door the table names is one the runners know: a misspelt door
// would leave its cases unrun and the table passing.
void ExpectKnownDoors(const json& c) {
  static const std::vector<std::string> kDoors = {"command", "options", "batch", "serve",
                                                  "context", "record",  "python"};
  const auto known = [&](const std::string& d) {
    EXPECT_NE(std::find(kDoors.begin(), kDoors.end(), d), kDoors.end())
        << c.at("name").get<std::string>() << ": no door " << d;
  };
  for (const auto& d : c.value("doors", json::array())) known(d.get<std::string>());
  for (const char* part : {"faults", "at"}) {
    const json doors = c.value(part, json::object());
    for (const auto& [d, _] : doors.items()) known(d);
  }
}

TEST(Rules, EveryCaseThroughTheContextLibrarysDraftAndRecordCheck) {
  const json table = Table();
  TLibrary lib;
  for (const json& raw : table.at("cases")) {
    ExpectKnownDoors(raw);
    const TCase c = CaseOf(raw, table.at("bases"));
    if (Applies(c, "context")) ExpectSame(c, "context", lib.Draft(c));
    if (Applies(c, "record")) ExpectSame(c, "record", lib.Record(c));
  }
}

}  // namespace
