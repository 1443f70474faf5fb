// SPDX-License-Identifier: MIT
#include "commands/tablelist.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <torsvit/version.h>

#include "engine.h"
#include "run/strength_note.h"

namespace torsvit::cli {

namespace {

struct TKnownTable {
  std::string File;
  std::string Role;
  bool Catalogue;
};

// The wire catalogue, then every strength table with the rule that reads
// it.
const std::vector<TKnownTable>& KnownTables() {
  static const std::vector<TKnownTable> known = [] {
    std::vector<TKnownTable> k = {{"spces000.DBF", "wire catalogue (design)", true}};
    for (const TStrengthTable& t : StrengthTables())
      k.push_back({t.File,
                   "strength, spring type " + std::to_string(t.Type) + ", " +
                       (*t.Material == '\0' ? std::string("any material")
                                            : "\"" + std::string(t.Material) + "\""),
                   false});
    return k;
  }();
  return known;
}

}  // namespace

std::vector<std::string> LibraryTableFiles() {
  std::vector<std::string> names;
  for (const TKnownTable& t : KnownTables()) names.push_back(t.File);
  return names;
}

namespace {

// A table's number as the listing shows it; from 1e15 on in scientific
// form, so that no value is ever cut to the width of the buffer.
std::string Number(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, std::fabs(v) < 1e15 ? "%.*f" : "%.*e", decimals, v);
  return buf;
}

// Why the file at path cannot be read, in words.
std::string Unreadable(const std::string& path) {
  const std::string why = TableFileProblem(path);
  return why.empty() ? "it cannot be read" : why;
}

// The characters of a number field that the library's reading drops (all
// but digits, signs, the point and the comma); blanks are only padding.
std::string Dropped(const std::string& text) {
  std::string dropped;
  for (char c : text)
    if (std::string_view("0123456789+-., ").find(c) == std::string_view::npos) dropped += c;
  return dropped;
}

// More notes than this on one table say nothing new.
constexpr std::size_t kMostNotes = 20;

// What the calculations read otherwise than a reader of the table would
// expect: records marked deleted, which they read like any other, and
// number fields with characters that their reading drops ("1e999" reads
// as 1999, "0x7D0" as 70).
std::vector<std::string> Notes(TTableView& t, int32_t held, bool strength) {
  std::vector<std::string> notes;
  std::size_t more = 0;
  const auto note = [&](std::string text) {
    if (notes.size() < kMostNotes)
      notes.push_back(std::move(text));
    else
      ++more;
  };
  for (int32_t i = 1; i <= held; ++i) {
    const std::string at = "record " + std::to_string(i);
    if (t.MarkedDeleted(i))
      note(at + " is marked deleted; the calculations read it like any other");
    for (const char* field : {"DPR", "RM"}) {
      if (!strength && std::string_view(field) == "RM") continue;
      const std::string text = t.Text(i, field);
      const std::string dropped = Dropped(text);
      if (dropped.empty()) continue;
      char value[64];
      std::snprintf(value, sizeof value, "%.15g", t.Number(i, field));
      std::string shown = text;
      shown.erase(0, shown.find_first_not_of(' '));
      shown.erase(shown.find_last_not_of(' ') + 1);
      note(at + ": \"" + field + "\" holds \"" + Cp1251ToUtf8(shown) +
           "\", which the calculations read as " + value + " (they drop \"" +
           Cp1251ToUtf8(dropped) + "\")");
    }
  }
  if (more > 0) notes.push_back("and " + std::to_string(more) + " more notes of this kind");
  return notes;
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
  r.Notes = Notes(t, held, !known.Catalogue);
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
  for (const TKnownTable& known : KnownTables()) reports.push_back(Inspect(dir, known));
  return reports;
}

std::string TablesText(const std::string& dir, const std::vector<TTableReport>& reports) {
  std::string out = "Tables in " + dir + "\n";
  for (const TTableReport& r : reports) {
    out += "\n" + r.File + "  " + r.Role + "\n";
    if (r.Status != "ok") out += "  " + r.Status + ": " + r.Problem + "\n";
    for (const std::string& n : r.Notes) out += "  note: " + n + "\n";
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
  j["format"] = kJsonFormat;
  j["version"] = TORSVIT_VERSION;
  j["command"] = "tables";
  j["tables"] = dir;
  TJson files = TJson::array();
  for (const TTableReport& r : reports) {
    TJson f = TJson::object();
    f["file"] = r.File;
    f["role"] = r.Role;
    f["status"] = r.Status;
    if (!r.Problem.empty()) f["problem"] = r.Problem;
    if (!r.Notes.empty()) f["notes"] = r.Notes;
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
