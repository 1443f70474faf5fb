// SPDX-License-Identifier: MIT
// Writes the seed corpora of the fuzz targets from the same fixtures the
// tests use: run once after a change of input layout, then commit the
// files.  Usage: torsvit_fuzz_seeds <corpus folder>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "fuzz_support.h"
#include "paramfile/paramfile.h"
#include "support/worked_example.h"

using namespace torsvit;
using namespace torsvit::fuzz;

namespace {

std::string Bytes(const void* p, std::size_t n) { return {static_cast<const char*>(p), n}; }

std::string I32Bytes(int32_t v) { return Bytes(&v, sizeof v); }

// The design worked example.
TInputRec Task() {
  TInputRec in{};
  TorsvitWorkedTask(&in);
  in.Klass_Spring = 1;
  in.Typ_Spring = 1;
  return in;
}

// The worked example's first candidate, to be checked or completed.
TInputRec SpringTask() {
  TInputRec in = Task();
  TorsvitWorkedCandidate(&in);
  in.M0 = 500;
  return in;
}

void Put(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(dir);
  WriteBytes((dir / name).string(), bytes);
}

std::string InputSeed(uint8_t control, int32_t mode, const TInputRec& in,
                      const std::string& table = "") {
  return Bytes(&control, 1) + I32Bytes(mode) + I32Bytes(TORSVIT_INPUT_REC_SIZE) +
         Bytes(&in, sizeof in) + table;
}

// The context target's layout: the input target's without the declared
// size, which the context interface does not take.
std::string ContextSeed(uint8_t control, int32_t mode, const TInputRec& in,
                        const std::string& table = "") {
  return Bytes(&control, 1) + I32Bytes(mode) + Bytes(&in, sizeof in) + table;
}

// A sizing search of the context target: its control byte, then each
// option by name (0xFF, the name, a zero) with its value (and a zero).
std::string SizeSeed(std::initializer_list<std::pair<const char*, const char*>> options) {
  std::string bytes = "\x80";
  for (const auto& [name, value] : options)
    bytes += "\xFF" + std::string(name) + '\0' + std::string(value) + '\0';
  return bytes;
}

void SetName(TRecString& s, const std::string& name) {
  s.Length = static_cast<uint8_t>(name.size());
  std::memcpy(s.Chars, name.data(), name.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];

  // Tables: valid ones, an empty one, one with a deleted record, one cut
  // inside its last record.
  const std::string catalogue = ValidCatalogue();
  const std::string strength = ValidStrength(2370);
  dbf::TDbfOptions deleted;
  deleted.DeletedRecords = {2};
  Put(root / "dbf", "catalogue", catalogue);
  Put(root / "dbf", "strength", strength);
  Put(root / "dbf", "empty", dbf::DbfBytes({{"DPR", 'N', 6, 3}, {"RM", 'N', 6, 1}}, {}));
  Put(root / "dbf", "deleted",
      dbf::DbfBytes({{"DPR", 'N', 6, 3}, {"RM", 'N', 6, 1}},
                    {{"0.500", "2300.0"}, {"0.560", "2250.0"}, {"0.600", "2200.0"}}, deleted));
  Put(root / "dbf", "cut", catalogue.substr(0, catalogue.size() - 4));

  // Input records: each frame and mode on the valid tables, and the
  // design and one user mode over a fuzzed copy of a valid table.
  Put(root / "input", "projekt", InputSeed(0x00, 0, Task()));
  Put(root / "input", "verify", InputSeed(0x01, 0, SpringTask()));
  Put(root / "input", "user-wire", InputSeed(0x02, 0, SpringTask()));
  Put(root / "input", "user-pitch", InputSeed(0x02, 1, SpringTask()));
  Put(root / "input", "user-coils", InputSeed(0x02, 2, SpringTask()));
  Put(root / "input", "projekt-table", InputSeed(0x08, 0, Task(), strength));
  Put(root / "input", "verify-table", InputSeed(0x09, 0, SpringTask(), catalogue));
  Put(root / "context", "projekt", ContextSeed(0x00, 0, Task()));
  Put(root / "context", "verify", ContextSeed(0x01, 0, SpringTask()));
  Put(root / "context", "user-wire", ContextSeed(0x02, 0, SpringTask()));
  Put(root / "context", "user-coils", ContextSeed(0x02, 2, SpringTask()));
  Put(root / "context", "projekt-table", ContextSeed(0x08, 0, Task(), strength));
  // Sizing searches: a plain one, one of several options, one refused.
  Put(root / "context", "size", SizeSeed({{"top", "3"}}));
  Put(root / "context", "size-options",
      SizeSeed({{"materials", "spces002,spces003"},
                {"Load", "opening"},
                {"objective", "outer"},
                {"outside-scope", "1"},
                {"D1-step", "0.5"}}));
  Put(root / "context", "size-refused", SizeSeed({{"F2", "10"}, {"format", "json"}}));

  // Spring records: all zeros, and a full one with names, to the library's
  // own file and to a name of the caller's.
  TSpringRec zero{};
  TSpringRec full{};
  full.typCalc = 2;
  full.Ro = 7850;
  full.Mu = 0.3;
  full.Clearance = 0.5;
  full.M1 = -12.3456;
  full.Mass_Spring = 0.0247275;
  full.Other_Material = 2;
  full.ScrolBarNs = 3;
  SetName(full.Mat_Spring, "65\xC3");
  SetName(full.InpMat_Spring, "\x35\x31\xD5\xD4\xC0\x2D\xD8");
  const std::string size = I32Bytes(TORSVIT_SPRING_REC_SIZE);
  Put(root / "save", "tmp-zero", std::string(1, '\x00') + size + Bytes(&zero, sizeof zero));
  Put(root / "save", "tmp-full", std::string(1, '\x02') + size + Bytes(&full, sizeof full));
  Put(root / "save", "use-full",
      std::string(1, '\x09') + size + Bytes(&full, sizeof full) + std::string(1, '\x08') +
          "spring.txt");

  // Parameter files as the writer makes them, with either separator and
  // with LF alone, for the reader.
  Put(root / "load", "zero", ParamFileText(zero, '.'));
  Put(root / "load", "full-point", ParamFileText(full, '.'));
  Put(root / "load", "full-comma", ParamFileText(full, ','));
  std::string lf = ParamFileText(full, ',');
  lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  Put(root / "load", "full-lf", lf);

  // Task lines of the command: a line of each command, a bad one, a spring
  // file, and what once broke the command: nesting without end, bytes that
  // are not UTF-8, a NUL after the document, numbers out of range.
  const std::string design =
      R"({"command": "design", "M1": 500, "M2": 1000, "AngleN": 90, "D1": 20, "rGhd": 1000, )"
      R"("E": 200000, "Ro": 7850, "Clearance": 0.5, "ScrolBarNs": 3, "UseInpTau": 1, )"
      R"("InpTau": 1800})";
  const std::string spring =
      R"("D1": 20, "Dpr1": 2, "Clearance": 0.5, "N_Spire": 8, "E": 200000, "rGhd": 1000, )"
      R"("Ro": 7850)";
  Put(root / "command", "design", design);
  Put(root / "command", "verify",
      R"({"command": "verify", )" + spring +
          R"(, "M0": 500, "Typ_Spring": 1, "UseInpTau": 1, "InpTau": 1600})");
  Put(root / "command", "user-coils",
      R"({"command": "user", "mode": "coils", "D1": 20, "Dpr1": 2, "Clearance": 0.5, "M3": 600, )"
      R"("T3": 120, "M1": 200, "M2": 400, "E": 200000, "rGhd": 1200, "Ro": 7850, )"
      R"("UseInpTau": 1, "InpTau": 1600})");
  Put(root / "command", "bad-user-line",
      R"({"command": "user", "mode": "wire", "D1": 20, "Dpr1": 2, "N_Spire": 10, "M1": "200"})");
  Put(root / "command", "cyrillic-material",
      R"({"command": "design", "M1": 500, "M2": 1000, "AngleN": 90, "D1": 20, "rGhd": 1000, )"
      R"("E": 200000, "Ro": 7850, "Clearance": 0.5, "ScrolBarNs": 3, "Klass_Spring": 1, )"
      R"("Typ_Spring": 2, "Mat_Spring": "51ХФА-Ш", "explain": true})");
  Put(root / "command", "spring-rows",
      R"({"candidates": 1, "rows": [{"kept": true, "spring": {)" + spring +
          R"(, "Mat_Spring": "65Г", "Other_Material": true}}]})");
  Put(root / "command", "deep-nesting",
      R"({"command": )" + std::string(3000, '[') + std::string(3000, ']') + "}");
  std::string candidates = R"({"rows": [], "candidates": )";
  for (int i = 0; i < 1000; ++i) candidates += R"({"a": )";
  candidates += "1" + std::string(1000, '}') + "}";
  Put(root / "command", "deep-candidates", candidates);
  Put(root / "command", "not-utf8",
      "{\"command\": \"verify\", \"Mat_Spring\": \"\xCF\xF0\xEE\xE2\", \"save\": \"\xC0.txt\"}");
  Put(root / "command", "nul-after", std::string("{\"command\": \"verify\"}\0garbage", 29));
  Put(root / "command", "underflow",
      R"({"command": "verify", )" + spring +
          R"(, "M0": 1e-400, "Typ_Spring": 1, "UseInpTau": 1, "InpTau": 1600})");
  Put(root / "command", "wide-numbers",
      R"({"command": "verify", )" + spring +
          R"(, "M0": 1e300, "UseInpTau": 1, "InpTau": 1e300, "ScrolBarNs": 9.2e18})");

  // What a connection of the server sends: a page's request, a task,
  // requests one after another in other forms (HTTP/1.0 kept alive, an
  // absolute address, an Origin), and every framing the server refuses at
  // once.
  const std::string task = R"({"M2":1000})";
  Put(root / "http", "get", "GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n");
  Put(root / "http", "post",
      "POST /api/design HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
          std::to_string(task.size()) + "\r\n\r\n" + task);
  Put(root / "http", "pipelined",
      "GET /api/fields HTTP/1.1\r\nHost: localhost:8080\r\n\r\n"
      "HEAD /app.js HTTP/1.0\r\nConnection: keep-alive\r\nHost: [::1]:8080\r\n\r\n"
      "GET http://springs.test:8080/ HTTP/1.1\r\nHost: springs.test:8080\r\n"
      "Origin: http://springs.test:8080\r\n\r\n");
  Put(root / "http", "framing",
      "POST /api/size HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: 4\r\n"
      "Content-Length: 5\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n"
      "Content-Encoding: gzip\r\nX-A: a\r\n b\r\n\r\n{}");
  return 0;
}
