#include "tablelist.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "engine.h"

namespace torsvit::cli {

namespace {

struct TKnownTable {
  const char* File;
  const char* Role;
  bool Catalogue;
};

constexpr TKnownTable kTables[] = {
    {"spces000.DBF", "wire catalogue (design)", true},
    {"spces001.DBF", "strength, spring type 1, any material", false},
    {"spces002.DBF", "strength, spring type 2, \"Проволока Б-2\"", false},
    {"spces003.DBF", "strength, spring type 2, \"Проволока Б-2А-П\"", false},
    {"spces004.DBF", "strength, spring type 2, \"51ХФА-Ш\"", false},
};

std::string Number(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Why the file at path cannot be read, in the system's words.
std::string Unreadable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
  if (::access(path.c_str(), R_OK) != 0) return std::generic_category().message(errno);
  return "it cannot be read";
}

TTableReport Inspect(const std::string& dir, const TKnownTable& known) {
  TTableReport r;
  r.File = known.File;
  r.Role = known.Role;
  r.Catalogue = known.Catalogue;
  const std::string path = dir + known.File;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    r.Status = "missing";
    r.Problem = "not found in the folder";
    return r;
  }
  auto bytes = SystemPlatform().ReadWholeFile(path);
  if (!bytes || S_ISDIR(st.st_mode)) {
    r.Status = "unreadable";
    r.Problem = Unreadable(path);
    return r;
  }
  TTableView t;
  if (!t.Open(std::move(*bytes))) {
    r.Status = "damaged";
    r.Problem = "not a dBase table the library can open";
    return r;
  }
  const bool hasDpr = t.HasField("DPR");
  const bool hasRm = t.HasField("RM");
  if (!hasDpr || (!known.Catalogue && !hasRm)) {
    r.Status = "damaged";
    r.Problem = std::string("has no field ") + (!hasDpr ? "\"DPR\"" : "\"RM\"");
    return r;
  }
  // Only the records the file holds: a header may count far more than
  // there are (up to 2^31 - 1), and those read as blanks.
  const int32_t held = t.HeldCount();
  for (int32_t i = 1; i <= held; ++i)
    r.Rows.push_back({t.Number(i, "DPR"), hasRm ? t.Number(i, "RM") : 0});
  const int32_t counted = t.RecordCount();
  r.Status = "ok";
  if (held < counted) {
    r.Status = "damaged";
    r.Problem = "the header counts " + std::to_string(counted) + " records, the file holds " +
                std::to_string(held) + "; the rest read as blanks (diameter and strength 0)";
    return r;
  }
  if (r.Rows.empty()) {
    r.Status = "damaged";
    r.Problem = "holds no records";
  }
  for (std::size_t i = 1; i < r.Rows.size(); ++i) {
    // Both lookups walk the records in order and take the first diameter
    // that reaches the wanted one, so a step down hides what follows.
    if (r.Rows[i].Dpr <= r.Rows[i - 1].Dpr) {
      r.Status = "not ascending";
      r.Problem = "not ascending in \"DPR\": record " + std::to_string(i + 1) + " holds " +
                  Number(r.Rows[i].Dpr, 2) + " after " + Number(r.Rows[i - 1].Dpr, 2);
      break;
    }
  }
  return r;
}

}  // namespace

std::vector<TTableReport> InspectTables(const std::string& dir) {
  std::vector<TTableReport> reports;
  for (const TKnownTable& known : kTables) reports.push_back(Inspect(dir, known));
  return reports;
}

std::string TablesText(const std::string& dir, const std::vector<TTableReport>& reports) {
  std::string out = "Tables in " + dir + "\n";
  for (const TTableReport& r : reports) {
    out += "\n" + r.File + "  " + r.Role + "\n";
    if (r.Status != "ok") out += "  " + r.Status + ": " + r.Problem + "\n";
    if (r.Rows.empty()) continue;
    out += "  " + std::to_string(r.Rows.size()) + (r.Catalogue ? " diameters" : " rows") + ", " +
           Number(r.Rows.front().Dpr, 2) + " to " + Number(r.Rows.back().Dpr, 2) + " mm\n";
    // Eight entries a line: diameters alone, or diameter mm: strength N/mm².
    if (!r.Catalogue) out += "  DPR mm: RM N/mm²\n";
    std::string line;
    for (std::size_t i = 0; i < r.Rows.size(); ++i) {
      std::string cell = Number(r.Rows[i].Dpr, 2);
      if (!r.Catalogue) cell += ": " + Number(r.Rows[i].Rm, 0);
      cell.insert(0,
                  (r.Catalogue ? 6 : 12) - std::min<std::size_t>(cell.size(), r.Catalogue ? 6 : 12),
                  ' ');
      line += cell;
      if (i % 8 == 7 || i + 1 == r.Rows.size()) {
        out += " " + line + "\n";
        line.clear();
      }
    }
  }
  return out;
}

TJson TablesJson(const std::string& dir, const std::vector<TTableReport>& reports) {
  TJson j = TJson::object();
  j["tables"] = dir;
  TJson files = TJson::array();
  for (const TTableReport& r : reports) {
    TJson f = TJson::object();
    f["file"] = r.File;
    f["role"] = r.Role;
    f["status"] = r.Status;
    if (!r.Problem.empty()) f["problem"] = r.Problem;
    TJson rows = TJson::array();
    for (const TTableRow& row : r.Rows) {
      TJson one = TJson::object();
      one["DPR"] = row.Dpr;
      if (!r.Catalogue) one["RM"] = row.Rm;
      rows.push_back(std::move(one));
    }
    f["rows"] = std::move(rows);
    files.push_back(std::move(f));
  }
  j["files"] = std::move(files);
  return j;
}

}  // namespace torsvit::cli
