// SPDX-License-Identifier: MIT
#include "serve/serve.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <torsvit/version.h>

#include "commands/materials.h"
#include "commands/size.h"
#include "commands/tablelist.h"
#include "io/files.h"
#include "io/jsontext.h"
#include "io/task.h"
#include "render/drawing.h"
#include "render/drawing_of.h"
#include "render/output.h"
#include "render/report.h"
#include "run/calls.h"
#include "run/derived.h"
#include "run/explain.h"
#include "serve/guard.h"
#include "serve/http_server.h"
#include "serve/serve_files.h"

namespace torsvit::cli {

namespace {

// The springs a sizing request may list (each is about 3 KB of JSON);
// beside it the combinations it may try (--search-combinations, 10¹⁰ by
// default: the page's example tries 4·10⁷ in a tenth of a second, and the
// searches of 10¹⁰ tried here end within two seconds) and the time it may
// take (--search-seconds).
constexpr int kMaxSizeTop = 200;

// Nothing from elsewhere: the page's own script and style only, requests
// to this server only, no frames, no form posts anywhere.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'";
// The report carries its style inline and no script at all.
constexpr const char* kReportPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; frame-ancestors 'none'; "
    "base-uri 'none'; form-action 'none'";

using TJsonOut = nlohmann::ordered_json;

std::string Dump(const TJsonOut& j) { return DumpJson(j); }

// The body as the command reads a task file, with its bound on nesting.
nlohmann::json ParseBody(const std::string& body) { return ParseJson(body, "the request"); }

struct TAnswer {
  int Status = 200;
  std::string Type = "application/json";
  std::string Body;
  std::string Download;  // a file name: the body is sent as an attachment
  const char* Policy = kPagePolicy;
  std::vector<std::pair<std::string, std::string>> Headers;  // further ones ("Allow")
};

// A request beyond what the server spends on one (answered 422, naming
// the limit).
struct TBudgetError : std::runtime_error {
  TBudgetError(const std::string& why, std::string field = {})
      : std::runtime_error(why), Field(std::move(field)) {}
  std::string Field;  // the key of the request that goes past the limit, if one does
};

// A count as a reader takes it in: "38688000", "9.4·10¹⁴", "10¹⁰".
std::string ShortCount(double n) {
  if (n < 1e8) return std::to_string(static_cast<uint64_t>(n));
  int e = 0;
  double m = n;
  while (m >= 9.95) {  // 9.96 would show as 10.0
    m /= 10;
    ++e;
  }
  constexpr const char* kSuper[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string power;
  for (const char c : std::to_string(e)) power += kSuper[c - '0'];
  char mantissa[16];
  std::snprintf(mantissa, sizeof mantissa, "%.1f", m);
  const std::string head = mantissa;
  if (head == "1.0") return "10" + power;
  return (head.ends_with(".0") ? head.substr(0, head.size() - 2) : head) + "·10" + power;
}

TAnswer Plain(int status, std::string type, std::string body) {
  TAnswer a;
  a.Status = status;
  a.Type = std::move(type);
  a.Body = std::move(body);
  return a;
}

TAnswer JsonAnswer(int status, const TJsonOut& j) {
  return Plain(status, "application/json", Dump(j));
}

// The field the refusal names travels beside its text, so that the page
// can show the text beside that field.
TAnswer ErrorAnswer(int status, const std::string& message, const std::string& field = {}) {
  TJsonOut j = TJsonOut::object();
  j["format"] = kJsonFormat;
  j["error"] = message;
  if (!field.empty()) j["key"] = field;
  return JsonAnswer(status, j);
}

// The task of a request: the same object a --task file holds, for the
// command its path names. The server writes no file of a request's
// naming; the parameter file comes from /api/paramfile instead.
// The units the page shows that a request names (task::kDisplayUnitsKey),
// taken out of its task: what --units is to the command, the task's own
// "units" aside.
std::optional<task::TUnits> TakeDisplayUnits(nlohmann::json& j) {
  const auto it = j.find(task::kDisplayUnitsKey);
  if (it == j.end()) return std::nullopt;
  const auto u = task::DisplayUnitsByName(it->is_string() ? it->get<std::string>() : std::string(),
                                          Quoted(*it));
  if (!u.ok()) throw TInputError(u.refusal());
  j.erase(it);
  return u.value();
}

TTask TaskOfBody(TCommand c, const std::string& body) {
  nlohmann::json j = ParseBody(body);
  if (!j.is_object()) throw TInputError("the request: a task is a JSON object");
  if (j.contains("save"))
    throw TInputError(
        "save: the server writes no file; POST the spring to /api/paramfile for the parameter "
        "file");
  TTaskBuilder b(c);
  if (const auto shown = TakeDisplayUnits(j)) b.SetUnits(*shown);
  b.AddJson(j, "");
  return b.Finish();
}

// The images of the tables every request reads: read once, and read again
// when a file may have changed since (TTableWatch, as a context keeps its
// tables), so that an edited table shows in the next request.
struct TTableSnapshot {
  std::shared_ptr<const TTableImages> Images;
  TTableWatch Watch;
  uint64_t Generation = 0;
};

class TServedTables {
 public:
  explicit TServedTables(std::string dir) : dir_(std::move(dir)) {}

  std::shared_ptr<const TTableSnapshot> Current() {
    if (auto now = Taken(); now && !now->Watch.Changed(SystemPlatform())) return now;
    // One request reads them; the others that saw the change take its images.
    std::lock_guard<std::mutex> one(reading_);
    auto now = Taken();
    if (now && !now->Watch.Changed(SystemPlatform())) return now;
    auto fresh = std::make_shared<TTableSnapshot>();
    auto images = std::make_shared<TTableImages>();
    for (const std::string& name : LibraryTableFiles()) {
      const std::string path = dir_ + name;
      const TFileStamp before = SystemPlatform().StampOf(path);
      auto bytes = SystemPlatform().ReadWholeFile(path);
      fresh->Watch.Watch(path, before, bytes.has_value());
      images->Files.emplace(path, std::move(bytes));
    }
    fresh->Images = std::move(images);
    fresh->Generation = now ? now->Generation + 1 : 1;
    std::lock_guard<std::mutex> g(lock_);
    snapshot_ = fresh;
    return fresh;
  }

 private:
  std::shared_ptr<const TTableSnapshot> Taken() {
    std::lock_guard<std::mutex> g(lock_);
    return snapshot_;
  }

  std::string dir_;
  std::mutex lock_, reading_;
  std::shared_ptr<const TTableSnapshot> snapshot_;
};

// A library state with what it worked out of the tables' images kept, as
// a batch's worker keeps it; each request takes one that no other request
// holds and resets it, so that it starts as a freshly loaded library
// does: no two requests share the rows a design search leaves.
struct TEngineSlot {
  explicit TEngineSlot(const std::string& tables) : Platform(tables), Engine(Platform) {}
  TCliPlatform Platform;
  TEngine Engine;
  std::unique_ptr<TRmTables> Rm;  // the strength tables' rows, for the verdict
  uint64_t Generation = 0;        // of the images it holds
};

class TEngines {
 public:
  TEngines(std::string tables, TServedTables& images)
      : tables_(std::move(tables)), images_(images) {}

  // A slot with the tables' current images, reset for a new task.
  std::unique_ptr<TEngineSlot> Take() {
    std::unique_ptr<TEngineSlot> slot;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!free_.empty()) {
        slot = std::move(free_.back());
        free_.pop_back();
      }
    }
    if (!slot) slot = std::make_unique<TEngineSlot>(tables_);
    const auto now = images_.Current();
    if (slot->Generation != now->Generation) {
      // Other images: what the state kept of the old ones goes.
      slot->Platform.HoldTables(now->Images);
      slot->Engine.KeepTables(false);
      ResetState(slot->Engine, slot->Platform);
      slot->Engine.KeepTables(true);
      slot->Rm = std::make_unique<TRmTables>(slot->Platform);
      slot->Generation = now->Generation;
    }
    ResetState(slot->Engine, slot->Platform);
    // A request that ended in a throw may have left its warnings.
    slot->Platform.TakeWarnings();
    return slot;
  }

  void Give(std::unique_ptr<TEngineSlot> slot) {
    std::lock_guard<std::mutex> g(lock_);
    free_.push_back(std::move(slot));
  }

 private:
  std::string tables_;
  TServedTables& images_;
  std::mutex lock_;
  std::vector<std::unique_ptr<TEngineSlot>> free_;
};

// A slot taken for one request, given back when it ends (also by a throw:
// the next Take resets it).
class TSlotHeld {
 public:
  explicit TSlotHeld(TEngines& engines) : engines_(engines), slot_(engines.Take()) {}
  ~TSlotHeld() { engines_.Give(std::move(slot_)); }
  TSlotHeld(const TSlotHeld&) = delete;
  TSlotHeld& operator=(const TSlotHeld&) = delete;
  TEngineSlot& operator*() const { return *slot_; }

 private:
  TEngines& engines_;
  std::unique_ptr<TEngineSlot> slot_;
};

TAnswer Calculate(TCommand c, const std::string& body, TEngines& engines) {
  const TTask task = TaskOfBody(c, body);
  const TSlotHeld held(engines);
  TEngineSlot& slot = *held;
  const TOutcome o = RunTask(slot.Engine, slot.Platform, task);
  TAnswer a = Plain(200, "application/json", {});
  a.Body.reserve(32768);  // a design's answer is some 18 KB: written without regrowing
  AppendOutcomeJson(o, a.Body, slot.Platform, *slot.Rm);
  return a;
}

TAnswer Report(TCommand c, const std::string& body, const std::string& tables, TEngines& engines) {
  const TTask task = TaskOfBody(c, body);
  TTask run = task;
  run.Explain = true;  // the report explains the search whatever the task asks
  const TSlotHeld held(engines);
  TEngineSlot& slot = *held;
  const TOutcome o = RunTask(slot.Engine, slot.Platform, run);
  TReportPage page;
  // The command that makes the same page, in the units it shows; dated as
  // the command dates it.
  page.CommandLine = std::string("torsvit ") + CommandName(c) + " --task task.json" +
                     (task.Units == task::TUnits::Si ? "" : " --units us");
  page.RunDate = RunDate();
  page.ResultText = CodeMeaning(o.Command, o.Code);
  page.Given = task.Given;
  page.Range = StrengthRangeFor(slot.Platform, tables, task.Input);
  TAnswer a = Plain(200, "text/html; charset=utf-8", ReportHtml(o, page));
  a.Download = "torsvit-report.html";
  a.Policy = kReportPolicy;
  return a;
}

// The manufacturing drawing of the task's spring as SVG (a design's: its
// first kept candidate), dated as the report is.
TAnswer Drawing(TCommand c, const std::string& body, TEngines& engines) {
  const TSlotHeld held(engines);
  TEngineSlot& slot = *held;
  const TOutcome o = RunTask(slot.Engine, slot.Platform, TaskOfBody(c, body));
  TDrawingInfo info;
  info.Date = RunDate();
  TDrawing sheet;
  if (const std::string why = DrawOutcome(o, -1, info, sheet); !why.empty())
    return ErrorAnswer(422, "no drawing: " + why);
  TAnswer a = Plain(200, "image/svg+xml", DrawingSvg(sheet));
  a.Download = "torsvit-drawing.svg";
  a.Policy = kReportPolicy;
  return a;
}

// The drawing's spring in space: its centreline at each pose as JSON for
// the page's 3D view, or the free spring as a STEP solid to download. A
// design's "row" picks the kept candidate (else the first, as the drawing).
TAnswer Model(TCommand c, const std::string& body, TEngines& engines, bool step) {
  nlohmann::json j = ParseBody(body);
  int row = -1;
  if (j.is_object() && j.contains("row")) {
    const nlohmann::json& r = j["row"];
    if (!r.is_number_integer() || r.get<long long>() < 0 || r.get<long long>() > 1000000)
      throw TInputError("row: the kept candidate's row, a whole number from 0");
    row = r.get<int>();
    j.erase("row");
  }
  if (step && !StepMissing().empty()) return ErrorAnswer(422, "no model: " + StepMissing());
  const TSlotHeld held(engines);
  TEngineSlot& slot = *held;
  const TOutcome o = RunTask(slot.Engine, slot.Platform, TaskOfBody(c, j.dump()));
  TDrawingInfo info;
  info.Date = RunDate();
  TDrawing sheet;
  if (const std::string why = DrawOutcome(o, c == TCommand::Design ? row : -1, info, sheet);
      !why.empty())
    return ErrorAnswer(422, "no model: " + why);
  if (!step) return Plain(200, "application/json", SpringModelJson(sheet.Model));
  // No path of the request is opened: the file is a private one, read
  // back whole.
  std::string bytes;
  if (const std::string why = DrawingBytes(sheet, TDrawingFormat::Step, bytes); !why.empty())
    return ErrorAnswer(422, "no model: " + why);
  TAnswer a = Plain(200, "model/step", std::move(bytes));
  a.Download = "torsvit-spring.step";
  a.Policy = kReportPolicy;
  return a;
}

// Reads the tables as the command's platform does; a write is kept in
// memory instead of reaching the disk, so that the parameter file goes
// back to the browser and no path of a request is ever opened.
class TMemoryPlatform final : public TPlatform {
 public:
  explicit TMemoryPlatform(const std::string& tables) : files_(tables) {}
  std::string LibraryDir() override { return files_.LibraryDir(); }
  std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) override {
    return files_.ReadWholeFile(path);
  }
  bool WriteFileAtomic(const std::string&, std::string_view bytes) override {
    written_.assign(bytes);
    return true;
  }
  void WarningBox(const std::string& caption, const std::string& text, int flags) override {
    files_.WarningBox(caption, text, flags);
  }
  void PlainMessage(const std::string& text) override { files_.PlainMessage(text); }
  char DecimalSeparator() override { return files_.DecimalSeparator(); }
  const std::string& Written() const { return written_; }

 private:
  TCliPlatform files_;
  std::string written_;
};

TAnswer ParamFile(const std::string& body, const std::string& tables) {
  const TSpringRec spring = SpringFromJson(ParseBody(body), 0, "the request");
  TMemoryPlatform platform(tables);
  TEngine engine(platform);
  engine.Reset(platform);
  TRecString name{};
  task::MakeRecString("spring.tmp", name);
  if (engine.Save(spring, name) == 0) return ErrorAnswer(400, "the library wrote no file");
  TAnswer a = Plain(200, "text/plain; charset=windows-1251", platform.Written());
  a.Download = "spring.tmp";
  return a;
}

// Keys of a sizing task the server decides itself: no file or folder of
// a request's naming, a JSON answer of the ranked list, one thread per
// request (many requests already share the cores), and the budget of a
// search (a request does not raise it).
constexpr std::string_view kSizeRefused[] = {"tables", "report",          "task", "all", "format",
                                             "jobs",   "max-combinations"};

bool SizeKeyTaken(std::string_view name) {
  return std::find(std::begin(kSizeRefused), std::end(kSizeRefused), name) ==
         std::end(kSizeRefused);
}

struct TSizeBudget {
  double Seconds = 15;
  double Combinations = 1e10;
};

TAnswer Size(const std::string& body, const std::string& tables, const TSizeBudget& budget,
             const std::atomic<bool>& gone, bool report) {
  nlohmann::json j = ParseBody(body);
  if (!j.is_object()) throw TInputError("the request: a sizing task is a JSON object");
  const auto shown = TakeDisplayUnits(j);
  for (const std::string_view key : kSizeRefused)
    if (j.contains(key))
      throw TInputError(std::string(key) +
                        ": the server does not take it from a request (the tables are fixed "
                        "at start, the answer is the JSON of the ranked list, nothing is "
                        "written)");
  // The server's own budget below decides (422, naming its limit); the
  // command's default would refuse first, in the command's words.
  std::map<std::string, std::string> given = {{"format", "json"}, {"max-combinations", "1e18"}};
  if (shown) given["units"] = task::UnitsName(*shown);
  TSizeRequest rq = BuildSizeRequest(given, &j, tables);
  rq.Jobs = 1;
  if (rq.Top > kMaxSizeTop)
    throw TBudgetError("top: the server lists at most " + std::to_string(kMaxSizeTop) +
                           " springs (asked " + std::to_string(rq.Top) +
                           "); the command lists more (torsvit size --top)",
                       "top");
  if (const double n = SizingCombinations(rq.Task); n > budget.Combinations)
    throw TBudgetError("the search would try " + ShortCount(n) +
                       " combinations (materials × wires × outer diameters × coil counts), "
                       "beyond the server's limit of " +
                       ShortCount(budget.Combinations) +
                       " (serve --search-combinations): take a larger D1-step or coil-step, "
                       "fewer outer diameters or coil counts, or fewer materials");
  // The search ends when its client goes (the page has sent a newer
  // task) or its time is spent.
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(budget.Seconds));
  std::atomic<bool> late{false};
  rq.Stop = [&] {
    if (std::chrono::steady_clock::now() > end) late = true;
    return gone || late;
  };
  // A report's fronts and the evidence of its binding check are gathered
  // by the search itself, as for the command's --report (no file is
  // written here: the page goes back as the answer).
  if (report) rq.Report = "torsvit-size-report.html";
  const TSizeAnswer answer = SizeAnswer(rq);
  if (late && !gone)
    throw TBudgetError("the search took longer than the server's budget of " +
                       ShortNumber(budget.Seconds) +
                       " s (serve --search-seconds): take larger steps, fewer outer diameters or "
                       "coil counts, or fewer materials");
  if (gone) return ErrorAnswer(503, "the client has gone");
  if (!report) return Plain(200, "application/json", SizeJson(rq, answer));
  rq.CommandLine = std::string("torsvit size --task task.json") +
                   (rq.Units == task::TUnits::Si ? "" : " --units us") +
                   " --report torsvit-size-report.html";
  TAnswer a = Plain(200, "text/html; charset=utf-8", SizeReportPage(rq, answer));
  a.Download = "torsvit-size-report.html";
  a.Policy = kReportPolicy;
  return a;
}

const char* KindName(TKind k) {
  switch (k) {
    case TKind::Number: return "number";
    case TKind::Whole: return "whole";
    case TKind::Flag: return "flag";
    case TKind::Text: return "text";
  }
  return "";
}

TJsonOut NamesJson(const std::vector<const TField*>& fields) {
  TJsonOut a = TJsonOut::array();
  for (const TField* f : fields) a.push_back(f->Name);
  return a;
}

// What the page needs to build its forms: every input with its unit and
// meaning, the inputs each command cannot do without, the result codes.
TJsonOut FieldsJson() {
  TJsonOut j = TJsonOut::object();
  j["format"] = kJsonFormat;
  j["version"] = TORSVIT_VERSION;
  TJsonOut inputs = TJsonOut::array();
  // Each field with its kind, its choices (whole numbers Low to High, or
  // texts) and its meaning, from which the page takes its labels.
  const auto entry = [](const TField& f) {
    TJsonOut e = {
        {"name", f.Name}, {"kind", KindName(f.Kind)}, {"unit", f.Unit}, {"meaning", f.Meaning}};
    if (f.Low <= f.High) e["choice"] = {f.Low, f.High};
    if (const auto texts = task::TextChoices(f); !texts.empty()) e["texts"] = texts;
    return e;
  };
  for (const TField& f : InputFields()) inputs.push_back(entry(f));
  j["inputs"] = inputs;
  TJsonOut standard = TJsonOut::array();
  for (const TField& k : KeyFields()) standard.push_back(entry(k));
  j["standard"] = standard;
  TJsonOut required = TJsonOut::object();
  required["design"] = NamesJson(task::CalcInputs(task::kDesign));
  required["verify"] = NamesJson(task::CalcInputs(task::kVerify));
  for (int32_t m : {TORSVIT_USER_MODE_WIRE, TORSVIT_USER_MODE_PITCH, TORSVIT_USER_MODE_COILS})
    required[std::string("user ") + ModeName(m)] =
        NamesJson(task::CalcInputs(task::CalcOf(TCommand::User, m)));
  j["required"] = required;
  j["strength"] = {{"own", NamesJson(task::StrengthInputs(true))},
                   {"rules", NamesJson(task::StrengthInputs(false))}};
  TJsonOut codes = TJsonOut::object();
  for (TCommand c : {TCommand::Design, TCommand::Verify, TCommand::User}) {
    TJsonOut list = TJsonOut::object();
    for (uint8_t code : AnsweredCodes(c)) list[std::to_string(code)] = CodeMeaning(c, code);
    codes[CommandName(c)] = list;
  }
  j["codes"] = codes;
  TJsonOut size = TJsonOut::array();
  for (const TSizeOption& o : SizeOptions())
    if (SizeKeyTaken(o.Name)) {
      TJsonOut e = {{"name", o.Name},
                    {"value", o.Value != nullptr ? o.Value : "flag"},
                    {"meaning", o.Meaning},
                    {"group", o.Group}};
      // The strength tables the sizing may search, for the page's list.
      if (std::string_view(o.Name) == "materials") {
        TJsonOut texts = TJsonOut::array();
        for (const TStrengthTable& t : StrengthTables()) {
          std::string stem = t.File;
          stem = stem.substr(0, stem.find('.'));
          for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          texts.push_back(stem);
        }
        e["texts"] = texts;
      }
      size.push_back(e);
    }
  j["size"] = size;
  // The page converts by the rule book's one table of units: each kind by
  // its record unit, with its inch-pound unit and how many record units
  // one of that is.
  TJsonOut units = TJsonOut::array();
  for (const task::TQuantity& q : task::Quantities())
    units.push_back({{"kind", q.Kind}, {"si", q.Si}, {"us", q.Us}, {"us_in_si", q.UsInSi}});
  j["units"] = units;
  // The key that asks a report or drawing in the page's units.
  j["display_units_key"] = task::kDisplayUnitsKey;
  return j;
}

// The examples offered as presets, each with the command it is for.
struct TPreset {
  const char* File;
  const char* Command;
  const char* Title;
};
constexpr TPreset kPresets[] = {
    {"worked.json", "design", "design: the worked example (500 and 1000 N·mm over 90°, 20 mm)"},
    {"verify.json", "verify", "verify: 2 mm wire, 20 mm outside, 8 coils"},
    {"user-wire.json", "user", "user, wire given: 2 mm wire, 10 coils"},
    {"user-pitch.json", "user", "user, pitch given: 2.5 mm pitch, 10 coils"},
    {"user-coils.json", "user", "user, coils from the limit moment: 600 N·mm at 120°"},
    {"size-hinge.json", "size", "size: a hinge spring, 1 to 3 N at 30 mm over 120°"},
};

const TServedFile* FindServed(std::string_view name) {
  for (const TServedFile& f : ServedFiles())
    if (f.Name == name) return &f;
  return nullptr;
}

std::string MediaType(std::string_view name) {
  const auto ends = [&](std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  return "application/json";
}

TJsonOut PresetsJson() {
  TJsonOut j = TJsonOut::object();
  j["format"] = kJsonFormat;
  TJsonOut a = TJsonOut::array();
  for (const TPreset& p : kPresets) {
    const TServedFile* f = FindServed(std::string("preset/") + p.File);
    if (f == nullptr) continue;
    a.push_back({{"name", p.File},
                 {"command", p.Command},
                 {"title", p.Title},
                 {"task", TJsonOut::parse(f->Bytes)}});
  }
  j["presets"] = std::move(a);
  return j;
}

// The addresses of the API, by the method that each takes.
bool PostApi(const std::string& path) {
  for (TCommand c : {TCommand::Design, TCommand::Verify, TCommand::User}) {
    const std::string name = CommandName(c);
    if (path == "/api/" + name || path == "/api/report/" + name || path == "/api/drawing/" + name ||
        path == "/api/model/" + name || path == "/api/step/" + name)
      return true;
  }
  return path == "/api/paramfile" || path == "/api/size" || path == "/api/report/size";
}

bool GetApi(const std::string& path) {
  return path == "/api/fields" || path == "/api/presets" || path == "/api/materials";
}

constexpr const char* kApiList =
    "GET /api/fields, GET /api/presets, GET /api/materials; POST /api/design, /api/verify, "
    "/api/user, /api/report/design (verify, user, size), /api/drawing/design (verify, user), "
    "/api/model/design and /api/step/design (verify, user), /api/paramfile, /api/size";

// Which workers answer a request (THttpRoute): the sizing's own few, so
// that searches cannot hold up the quick calculations, and the
// calculations'; what is answered from memory (the page, the fields) and
// every refusal are answered at once.
constexpr int kCalculations = 0, kSizing = 1;

struct TServer {
  std::string Tables;
  std::unique_ptr<TServedTables> Images;
  std::unique_ptr<TEngines> Engines;
  std::vector<std::string> Hosts;
  std::string Fields, Presets, Materials;  // made once: the same for every request
  TSizeBudget Budget;

  int Route(const THttpRequest& req) const {
    if (req.Method != "POST" || !PostApi(req.Path) || ScreenRequest(req, Hosts)) return -1;
    return req.Path == "/api/size" || req.Path == "/api/report/size" ? kSizing : kCalculations;
  }

  TAnswer Post(const std::string& path, const std::string& body,
               const std::atomic<bool>& gone) const {
    for (TCommand c : {TCommand::Design, TCommand::Verify, TCommand::User}) {
      const std::string name = CommandName(c);
      if (path == "/api/" + name) return Calculate(c, body, *Engines);
      if (path == "/api/report/" + name) return Report(c, body, Tables, *Engines);
      if (path == "/api/drawing/" + name) return Drawing(c, body, *Engines);
      if (path == "/api/model/" + name) return Model(c, body, *Engines, false);
      if (path == "/api/step/" + name) return Model(c, body, *Engines, true);
    }
    if (path == "/api/paramfile") return ParamFile(body, Tables);
    return Size(body, Tables, Budget, gone, path == "/api/report/size");
  }

  TAnswer Get(const std::string& path) const {
    if (path == "/api/fields") return Plain(200, "application/json", Fields);
    if (path == "/api/presets") return Plain(200, "application/json", Presets);
    if (path == "/api/materials") return Plain(200, "application/json", Materials);
    const std::string name = path == "/" ? "index.html" : path.substr(1);
    if (name.rfind("preset/", 0) != 0)
      if (const TServedFile* f = FindServed(name))
        return Plain(200, MediaType(f->Name), std::string(f->Bytes));
    return ErrorAnswer(404, "nothing here: " + path);
  }

  TAnswer Answer(const THttpRequest& req, const std::atomic<bool>& gone) const {
    if (const auto bad = ScreenRequest(req, Hosts)) {
      TAnswer a = ErrorAnswer(bad->Status, bad->Why);
      a.Headers = bad->Headers;
      return a;
    }
    const std::string& path = req.Path;
    const bool post = req.Method == "POST";
    if (path.rfind("/api/", 0) == 0 && !GetApi(path) && !PostApi(path))
      return ErrorAnswer(404, "no such API: " + path + " (the API: " + kApiList + ")");
    if (!post && PostApi(path)) {
      TAnswer a =
          ErrorAnswer(405, req.Method + " " + path + ": use POST with the task as its body");
      a.Headers = {{"Allow", "POST"}};
      return a;
    }
    if (!post) return Get(path);
    if (!PostApi(path)) {
      TAnswer a = ErrorAnswer(405, "POST " + path + ": use GET");
      a.Headers = {{"Allow", "GET, HEAD"}};
      return a;
    }
    try {
      return Post(path, req.Body, gone);
    } catch (const TInputError& e) {
      return ErrorAnswer(400, e.what(), e.Field);
    } catch (const TBudgetError& e) {
      return ErrorAnswer(422, e.what(), e.Field);
    } catch (const std::exception& e) {
      return ErrorAnswer(500, std::string("internal error: ") + e.what());
    }
  }
};

THttpAnswer Send(TAnswer&& a) {
  THttpAnswer h;
  h.Status = a.Status;
  h.Headers = {{"Content-Type", a.Type},
               {"Content-Security-Policy", a.Policy},
               {"X-Content-Type-Options", "nosniff"},
               {"Referrer-Policy", "no-referrer"},
               {"Cache-Control", "no-store"}};
  if (!a.Download.empty())
    h.Headers.emplace_back("Content-Disposition", "attachment; filename=\"" + a.Download + "\"");
  h.Headers.insert(h.Headers.end(), a.Headers.begin(), a.Headers.end());
  h.Body = std::move(a.Body);
  return h;
}

}  // namespace

// The limits of a connection: a request whole within 10 s, 5 s of
// idleness between requests; the workers: as many as the cores for the
// calculations (a fraction of a millisecond each), a quarter of them for
// the sizing (seconds each). A kept-alive client has one request at a
// time, so the calculations' queue holds one of each of 16 clients a
// worker (128 for 8: a page's fields and a few scripts' clients at once)
// and is worked through in milliseconds; the sizing's stays short.
THttpConfig ServeHttpConfig() {
  const std::size_t cores = std::max(2u, std::thread::hardware_concurrency());
  THttpConfig c;
  const std::size_t calc = std::min<std::size_t>(cores, 8);
  const std::size_t size = std::clamp<std::size_t>(cores / 4, 1, 4);
  c.Pools = {{calc, 16 * calc, "every calculation worker is busy; try again in a moment"},
             {size, size, "every sizing worker is busy; try again in a moment"}};
  return c;
}

int RunServe(const TServeOptions& options) {
  if (options.Port < 0 || options.Port > 65535)
    throw TInputError("--port: must be 0 (any free port) to 65535");
  if (!(options.SearchSeconds > 0 && options.SearchSeconds <= 86400))
    throw TInputError("--search-seconds: must lie above 0 and up to 86400 (a day)");
  TServer served;
  if (!(options.SearchCombinations >= 1 && options.SearchCombinations <= 1e18))
    throw TInputError("--search-combinations: must lie from 1 to 1e18");
  served.Budget = {options.SearchSeconds, options.SearchCombinations};
  served.Tables = options.Tables.empty() ? DefaultTablesDir() : TablesDirFromOption(options.Tables);
  served.Images = std::make_unique<TServedTables>(served.Tables);
  served.Engines = std::make_unique<TEngines>(served.Tables, *served.Images);
  served.Fields = Dump(FieldsJson());
  served.Presets = Dump(PresetsJson());
  served.Materials = Dump(MaterialsJson());

  // The signals go to one thread of ours, which stops the server; every
  // other thread (the server's workers among them) keeps them blocked.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);

  THttpServer server(
      ServeHttpConfig(), [&served](const THttpRequest& r) { return served.Route(r); },
      [&served](const THttpRequest& r, const std::atomic<bool>& gone) {
        return Send(served.Answer(r, gone));
      },
      [](int status, const std::string& why) {
        THttpAnswer a = Send(ErrorAnswer(status, why));
        a.Close = true;
        return a;
      });
  std::string problem;
  int port = -1;
  try {
    port = server.Bind(options.Listen, options.Port, problem);
  } catch (const std::system_error& e) {
    problem = std::string("no worker thread could start: ") + e.what();
  }
  if (port <= 0) {
    std::cerr << "torsvit: serve: cannot listen on " << options.Listen << " port " << options.Port
              << (problem.empty() ? "" : ": " + problem) << "\n";
    return kExitBadInput;
  }
  served.Hosts = AllowedHosts(options.Listen, options.Hosts, port);
  if (options.ListenGiven)
    std::cerr << "torsvit: warning: serve: listening on " << options.Listen
              << ": whoever reaches this address can use the designer (there is no login and "
                 "no encryption); requests are answered for the Host "
              << served.Hosts.front() << " and the names of --allow-host only\n";
  std::cout << "torsvit serve: http://" << served.Hosts.front() << "/ (Ctrl-C stops)" << std::endl;

  // The first signal stops the server: its clients are closed, running
  // searches told so, and it ends within a second. A second signal ends
  // the process at once.
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stops, &sig);
    if (done) return;
    server.Stop();
    for (;;) {
      sigwait(&stops, &sig);
      if (done) return;
      constexpr std::string_view kNow = "torsvit serve: stopped at once (a second signal)\n";
      [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kNow.data(), kNow.size());
      std::_Exit(128 + sig);
    }
  });
  const bool ended = server.Run(std::chrono::milliseconds(800));
  done = true;
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  std::cout << "torsvit serve: stopped" << std::endl;
  // A computation that would not end in time still holds the server's
  // state: the process ends without waiting for it.
  if (!ended) std::_Exit(kExitOk);
  return kExitOk;
}

}  // namespace torsvit::cli
