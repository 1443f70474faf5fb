// SPDX-License-Identifier: MIT
#include "serve/serve.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include <httplib.h>

#include "commands/size.h"
#include "io/files.h"
#include "io/jsontext.h"
#include "io/task.h"
#include "render/output.h"
#include "render/report.h"
#include "run/calls.h"
#include "run/derived.h"
#include "serve/serve_files.h"

namespace torsvit::cli {

namespace {

// A task is a few hundred bytes and a spring record about two thousand;
// anything far larger is no request of the page.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;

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

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The body as the command reads a task file, with its bound on nesting.
nlohmann::json ParseBody(const std::string& body) { return ParseJson(body, "the request"); }

struct TAnswer {
  int Status = 200;
  std::string Type = "application/json";
  std::string Body;
  std::string Download;  // a file name: the body is sent as an attachment
  const char* Policy = kPagePolicy;
};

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
  j["error"] = message;
  if (!field.empty()) j["key"] = field;
  return JsonAnswer(status, j);
}

// The task of a request: the same object a --task file holds, for the
// command its path names. The server writes no file of a request's
// naming; the parameter file comes from /api/paramfile instead.
TTask TaskOfBody(TCommand c, const std::string& body) {
  const nlohmann::json j = ParseBody(body);
  if (!j.is_object()) throw TInputError("the request: a task is a JSON object");
  if (j.contains("save"))
    throw TInputError(
        "save: the server writes no file; POST the spring to /api/paramfile for the parameter "
        "file");
  TTaskBuilder b(c);
  b.AddJson(j, "");
  return b.Finish();
}

// Every calculation on a library state of its own, as a freshly loaded
// library has it: no two requests share the rows a design search leaves.
TOutcome RunAlone(const TTask& task, const std::string& tables) {
  TCliPlatform platform(tables);
  auto state = std::make_unique<TEngine>(platform);
  ResetState(*state, platform);
  return RunTask(*state, platform, task);
}

TAnswer Calculate(TCommand c, const std::string& body, const std::string& tables) {
  const TTask task = TaskOfBody(c, body);
  return JsonAnswer(200, OutcomeJson(RunAlone(task, tables)));
}

TAnswer Report(TCommand c, const std::string& body, const std::string& tables) {
  const TTask task = TaskOfBody(c, body);
  TTask run = task;
  run.Explain = true;  // the report explains the search whatever the task asks
  TCliPlatform platform(tables);
  auto state = std::make_unique<TEngine>(platform);
  ResetState(*state, platform);
  const TOutcome o = RunTask(*state, platform, run);
  TReportPage page;
  page.CommandLine = std::string("torsvit ") + CommandName(c) + " --task task.json";
  page.ResultText = CodeMeaning(o.Command, o.Code);
  page.Given = task.Given;
  page.Range = StrengthRangeFor(platform, tables, task.Input);
  TAnswer a = Plain(200, "text/html; charset=utf-8", ReportHtml(o, page));
  a.Download = "torsvit-report.html";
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

TAnswer Size(const std::string& body, const std::string& tables) {
  const nlohmann::json j = ParseBody(body);
  if (!j.is_object()) throw TInputError("the request: a sizing task is a JSON object");
  for (const std::string_view key : kSizeRefused)
    if (j.contains(key))
      throw TInputError(std::string(key) +
                        ": the server does not take it from a request (the tables are fixed "
                        "at start, the answer is the JSON of the ranked list, nothing is "
                        "written)");
  TSizeRequest rq = BuildSizeRequest({{"format", "json"}}, &j, tables);
  rq.Jobs = 1;
  std::ostringstream out, err;
  const int status = RunSize(rq, out, err, false, false);
  if (status == kExitBadInput || out.str().empty()) {
    std::string why = err.str();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    return ErrorAnswer(400, why.empty() ? "the sizing gave no answer" : why);
  }
  return Plain(200, "application/json", out.str());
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
  TJsonOut inputs = TJsonOut::array();
  for (const TField& f : InputFields()) {
    TJsonOut e = {
        {"name", f.Name}, {"kind", KindName(f.Kind)}, {"unit", f.Unit}, {"meaning", f.Meaning}};
    if (f.Low <= f.High) e["choice"] = {f.Low, f.High};
    inputs.push_back(e);
  }
  j["inputs"] = inputs;
  TJsonOut standard = TJsonOut::array();
  for (const TField& k : KeyFields())
    standard.push_back({{"name", k.Name}, {"unit", k.Unit}, {"meaning", k.Meaning}});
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
    if (SizeKeyTaken(o.Name))
      size.push_back({{"name", o.Name},
                      {"value", o.Value != nullptr ? o.Value : "flag"},
                      {"meaning", o.Meaning},
                      {"group", o.Group}});
  j["size"] = size;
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
  TJsonOut a = TJsonOut::array();
  for (const TPreset& p : kPresets) {
    const TServedFile* f = FindServed(std::string("preset/") + p.File);
    if (f == nullptr) continue;
    a.push_back({{"name", p.File},
                 {"command", p.Command},
                 {"title", p.Title},
                 {"task", TJsonOut::parse(f->Bytes)}});
  }
  return a;
}

// The Host names a request may carry: the served address itself, and for
// the loopback address the names that always mean it. Anything else is a
// page of another site reaching this server through its own name (DNS
// rebinding) and is refused.
std::vector<std::string> AllowedHosts(const TServeOptions& o, int port) {
  const std::string p = ":" + std::to_string(port);
  std::vector<std::string> names;
  const auto add = [&](const std::string& host) {
    const std::string h =
        host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
    names.push_back(Lower(h + p));
    if (port == 80) names.push_back(Lower(h));
  };
  add(o.Listen);
  if (o.Listen == "127.0.0.1" || o.Listen == "localhost" || o.Listen == "::1") {
    add("127.0.0.1");
    add("localhost");
    add("::1");
  }
  for (const std::string& h : o.Hosts) add(h);
  return names;
}

struct TServer {
  std::string Tables;
  std::vector<std::string> Hosts;

  bool HostAllowed(const httplib::Request& req) const {
    if (req.get_header_value_count("Host") != 1) return false;
    const std::string host = Lower(req.get_header_value("Host"));
    return std::find(Hosts.begin(), Hosts.end(), host) != Hosts.end();
  }

  // A request from a page of another origin (a form or script of some
  // other site) is refused even when it names this host.
  bool OriginAllowed(const httplib::Request& req) const {
    if (!req.has_header("Origin")) return true;
    const std::string origin = Lower(req.get_header_value("Origin"));
    for (const std::string& h : Hosts)
      if (origin == "http://" + h) return true;
    return false;
  }

  TAnswer Post(const std::string& path, const std::string& body) const {
    for (TCommand c : {TCommand::Design, TCommand::Verify, TCommand::User}) {
      const std::string name = CommandName(c);
      if (path == "/api/" + name) return Calculate(c, body, Tables);
      if (path == "/api/report/" + name) return Report(c, body, Tables);
    }
    if (path == "/api/paramfile") return ParamFile(body, Tables);
    if (path == "/api/size") return Size(body, Tables);
    return ErrorAnswer(404, "no such API: " + path);
  }

  TAnswer Get(const std::string& path) const {
    if (path == "/api/fields") return JsonAnswer(200, FieldsJson());
    if (path == "/api/presets") return JsonAnswer(200, PresetsJson());
    const std::string name = path == "/" ? "index.html" : path.substr(1);
    if (name.rfind("preset/", 0) != 0)
      if (const TServedFile* f = FindServed(name))
        return Plain(200, MediaType(f->Name), std::string(f->Bytes));
    return ErrorAnswer(404, "nothing here: " + path);
  }

  TAnswer Answer(const httplib::Request& req) const {
    if (!HostAllowed(req))
      return ErrorAnswer(403, "Host \"" + req.get_header_value("Host") +
                                  "\": this server answers only for " + Hosts.front());
    if (!OriginAllowed(req))
      return ErrorAnswer(403, "Origin \"" + req.get_header_value("Origin") +
                                  "\": requests from other sites are refused");
    const bool getPath =
        req.path == "/api/fields" || req.path == "/api/presets" || req.path.rfind("/api/", 0) != 0;
    if (req.method == "GET" && getPath) return Get(req.path);
    if (req.method != "GET" && req.method != "POST")
      return ErrorAnswer(405, req.method + " " + req.path + ": use GET or POST");
    if (req.method == "GET" || getPath)
      return ErrorAnswer(405, req.method + " " + req.path + ": use " +
                                  (getPath ? "GET" : "POST with the task as its body"));
    // Only a JSON body: a plain form of another site cannot send one
    // without the browser asking this server first, which it never allows.
    const std::string type = Lower(req.get_header_value("Content-Type"));
    if (type != "application/json" && type.rfind("application/json;", 0) != 0)
      return ErrorAnswer(415, "the request: send the task as Content-Type application/json");
    try {
      return Post(req.path, req.body);
    } catch (const TInputError& e) {
      return ErrorAnswer(400, e.what(), e.Field);
    } catch (const std::exception& e) {
      return ErrorAnswer(500, std::string("internal error: ") + e.what());
    }
  }
};

void Send(const TAnswer& a, httplib::Response& res) {
  res.status = a.Status;
  res.set_header("Content-Security-Policy", a.Policy);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
  if (!a.Download.empty())
    res.set_header("Content-Disposition", "attachment; filename=\"" + a.Download + "\"");
  res.set_content(a.Body, a.Type.c_str());
}

// Why httplib answered an error itself, before any handler saw the request.
std::string StatusText(int status) {
  switch (status) {
    case 400: return "the request: not a well-formed HTTP request";
    case 413:
      return "the request: body larger than " + std::to_string(kMaxBodyBytes >> 10) +
             " KiB; a task is a few hundred bytes";
    case 414: return "the request: address too long";
    default: return "the request could not be answered (HTTP " + std::to_string(status) + ")";
  }
}

}  // namespace

int RunServe(const TServeOptions& options) {
  if (options.Port < 0 || options.Port > 65535)
    throw TInputError("--port: must be 0 (any free port) to 65535");
  TServer served;
  served.Tables = options.Tables.empty() ? DefaultTablesDir() : TablesDirFromOption(options.Tables);

  // The signals go to one thread of ours, which stops the server; every
  // other thread (httplib's workers among them) keeps them blocked.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  server.set_payload_max_length(kMaxBodyBytes);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  // Headers and body go out in two writes; without this the body waits
  // for the client's delayed acknowledgement of the headers.
  server.set_tcp_nodelay(true);
  const auto handle = [&served](const httplib::Request& req, httplib::Response& res) {
    Send(served.Answer(req), res);
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Delete(".*", handle);
  server.Patch(".*", handle);
  server.Options(".*", handle);
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Send(ErrorAnswer(res.status, StatusText(res.status)), res);
        return httplib::Server::HandlerResponse::Handled;
      }));

  const int port = options.Port == 0
                       ? server.bind_to_any_port(options.Listen)
                       : (server.bind_to_port(options.Listen, options.Port) ? options.Port : -1);
  if (port <= 0) {
    std::cerr << "torsvit: serve: cannot listen on " << options.Listen << " port " << options.Port
              << "\n";
    return kExitBadInput;
  }
  served.Hosts = AllowedHosts(options, port);
  if (options.ListenGiven)
    std::cerr << "torsvit: warning: serve: listening on " << options.Listen
              << ": whoever reaches this address can use the designer (there is no login and "
                 "no encryption); requests are answered for the Host "
              << served.Hosts.front() << " and the names of --allow-host only\n";
  std::cout << "torsvit serve: http://" << served.Hosts.front() << "/ (Ctrl-C stops)" << std::endl;

  std::atomic<bool> done{false};
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stops, &sig);
    if (!done) server.stop();
  });
  server.listen_after_bind();
  done = true;
  server.stop();
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  std::cout << "torsvit serve: stopped" << std::endl;
  return kExitOk;
}

}  // namespace torsvit::cli
