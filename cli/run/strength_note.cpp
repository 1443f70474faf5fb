// SPDX-License-Identifier: MIT
#include "run/strength_note.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "io/task.h"

namespace torsvit::cli {

namespace {

// %g keeps six significant digits and drops trailing zeros: 2.50 gives "2.5".
std::string Mm(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

// Each system call's errno is turned into words at once, before another call can overwrite it.
std::string TableFileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::generic_category().message(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  // The size counts for regular files only. A file of exactly kMaxTableBytes passes, and the shift
  // by 20 turns bytes into MiB.
  if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > kMaxTableBytes)
    return "it holds " + std::to_string(st.st_size) + " bytes, more than the " +
           std::to_string(kMaxTableBytes >> 20) + " MiB a table may have";
  if (::access(path.c_str(), R_OK) != 0) return std::generic_category().message(errno);
  return {};
}

std::string WhyStrengthIsZero(TPlatform& p, const std::string& dir, const TInputRec& task,
                              double wire) {
  // An own strength takes the place of the table, so no file is looked at on this path.
  if (task.UseInpTau) return task.InpTau > kAbsent ? "" : "the own strength InpTau is 0";
  const auto file = StrengthTableOf(task);
  if (!file) {
    // The rules with a fixed figure give one that is not 0; what is left
    // is a class, type or material that has no strength at all.
    const int32_t klass = task.Klass_Spring, type = task.Typ_Spring;
    if ((klass == 1 || klass == 2) && type >= 3 && type <= 4) return {};
    if (klass == 3 && (type == 2 || type == 3)) return {};
    if ((klass == 1 || klass == 2) && type == 2)
      return "the material \"" + RecStringUtf8(task.Mat_Spring) +
             "\" has no strength table for spring type 2 (the materials with one are " +
             Type2MaterialNames("and") + ")";
    return "spring class " + std::to_string(klass) + " has no strength for spring type " +
           std::to_string(type);
  }
  const std::string path = dir + *file;
  auto bytes = p.ReadWholeFile(path);
  if (!bytes) {
    // The cause is sought only after the read has failed; when none is found, the sentence ends
    // without one.
    const std::string why = TableFileProblem(path);
    return "the strength table " + *file + " could not be read" +
           (why.empty() ? std::string() : ": " + why);
  }
  TTableView t;
  if (!t.Open(std::move(*bytes))) return *file + " is no dBase table the library can open";
  if (!t.HasField("DPR")) return *file + " has no field \"DPR\"";
  if (!t.HasField("RM")) return *file + " has no field \"RM\"";
  if (t.RecordCount() == 0) return *file + " holds no records";
  // The tests above make sure that both fields and at least one record exist before a row is
  // looked up.
  const int32_t n = t.Locate("DPR", wire);
  if (t.Number(n, "RM") != 0) return {};
  std::string text = Cp1251ToUtf8(t.Text(n, "RM"));
  // A field of blanks only becomes empty here: the first erase takes everything, and in the second
  // npos + 1 wraps to 0.
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return "record " + std::to_string(n) + " of " + *file + " (DPR " + Mm(t.Number(n, "DPR")) +
         " mm, the row for wire " + Mm(wire) + " mm) holds \"" + text +
         "\" in \"RM\", which is blank or no number and reads as 0";
}

}  // namespace torsvit::cli
