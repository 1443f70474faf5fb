#include "paramfile/paramfile.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "text/cp1251.h"
#include "paramfile/numformat.h"

namespace torsvit {

namespace {

// The host's fixed-point fields: width 10, and 8 for the moments and the
// twist angles.
constexpr int32_t kWideField = 10;
constexpr int32_t kNarrowField = 8;

class TLines {
 public:
  explicit TLines(char separator) : separator_(separator) {}

  void Line(std::string_view text) {
    out_.append(text);
    out_.append("\r\n");
  }
  void Integer(std::string_view key, int32_t v) { Keyed(key, FormatInteger(v)); }
  void General(std::string_view key, double v) { Keyed(key, FormatGeneral(v, separator_)); }
  void Fixed(std::string_view key, int32_t width, int32_t decimals, double v) {
    Keyed(key, FormatFixedComma(width, decimals, v));
  }
  // A name is written byte for byte, except that a line break inside it
  // would split the line and shift every line after it: such bytes become
  // blanks, so a reader still finds 43 lines in their places.
  void Text(std::string_view key, const TRecString& v) {
    std::string chars(reinterpret_cast<const char*>(v.Chars), v.Length);
    for (char& c : chars)
      if (c == '\r' || c == '\n') c = ' ';
    Keyed(key, chars);
  }
  std::string Take() { return std::move(out_); }

 private:
  void Keyed(std::string_view key, const std::string& value) {
    out_.append(key);
    out_.push_back(' ');
    Line(value);
  }

  char separator_;
  std::string out_;
};

// The file name for a selector; empty when there is none to write.
std::string TargetPath(TLibState& s, int32_t selector, const TRecString& fileName) {
  const char* own = nullptr;
  switch (selector) {
    case kParamFileTas: own = "torsvit.tas"; break;
    case kParamFileTmp: own = "torsvit.tmp"; break;
    case kParamFileDat: own = "torsvit.dat_tqn"; break;
    case kParamFileUser: {
      const std::string_view name(reinterpret_cast<const char*>(fileName.Chars), fileName.Length);
      // No name names no file; a NUL would silently cut the path short and
      // write somewhere the caller did not ask for.
      if (name.empty() || name.find('\0') != std::string_view::npos) return {};
      return Cp1251ToUtf8(name);
    }
    default: return {};
  }
  const std::string dir = s.Platform->LibraryDir();
  // Without the library's own folder the file would land wherever the
  // process happens to stand: that is not "beside the library".
  return dir.empty() ? std::string() : dir + own;
}

}  // namespace

std::string ParamFileText(const TSpringRec& r, char separator) {
  TLines f(separator);
  f.Integer("typCalc", r.typCalc);
  f.Fixed("Tau", kWideField, 3, r.Tau);
  f.Fixed("RTau", kWideField, 3, r.RTau);
  f.Fixed("InpTau", kWideField, 3, r.InpTau);
  f.Fixed("Ghd", kWideField, 3, r.Ghd);
  f.Fixed("rGhd", kWideField, 3, r.rGhd);
  f.Fixed("Coef_Z", kWideField, 3, r.Coef_Z);
  f.General("Ro", r.Ro);
  f.General("G", r.G);
  f.General("E", r.E);
  f.Fixed("Mu", kNarrowField, 3, r.Mu);
  f.Integer("Klass_Spring", r.Klass_Spring);
  f.Integer("Typ_Spring", r.Typ_Spring);
  f.Integer("UserMaterial", r.UserMaterial);
  f.General("Clearance", r.Clearance);
  f.General("T", r.T);
  f.General("Dpr1", r.Dpr1);
  f.General("D1", r.D1);
  f.General("AngleN", r.AngleN);
  f.General("SpringN", r.SpringN);
  f.General("ResursN", r.ResursN);
  f.General("Ho", r.Ho);
  f.Integer("AngleI", r.AngleI);
  f.Fixed("M0", kNarrowField, 3, r.M0);
  f.Fixed("M1", kNarrowField, 3, r.M1);
  f.Fixed("M2", kNarrowField, 3, r.M2);
  f.Fixed("M3", kNarrowField, 3, r.M3);
  f.Fixed("T0", kNarrowField, 3, r.T0);
  f.Fixed("T1", kNarrowField, 3, r.T1);
  f.Fixed("T2", kNarrowField, 3, r.T2);
  f.Fixed("T2p", kNarrowField, 3, r.T2p);
  f.Fixed("T3", kNarrowField, 3, r.T3);
  f.General("N_Spire", r.N_Spire);
  f.General("N_SpireA", r.N_SpireA);
  f.General("N_SpireX", r.N_SpireX);
  f.Fixed("Mass_Spring", kWideField, 5, r.Mass_Spring);
  f.Fixed("Lr_Spring", kWideField, 3, r.Lr_Spring);
  f.Fixed("C_Spring", kWideField, 3, r.C_Spring);
  f.Text("Mat_Spring", r.Mat_Spring);
  f.Text("InpMat_Spring", r.InpMat_Spring);
  f.Line(r.Other_Material != 0 ? "Other_Material 1" : "Other_Material 0");
  f.Integer("ScrolBarNs", r.ScrolBarNs);
  f.Line("#");
  return f.Take();
}

bool WriteParamFile(TLibState& s, int32_t selector, const TSpringRec& spring, int32_t /*extra*/,
                    const TRecString& fileName) {
  try {
    if (&spring != &s.WorkSpring) std::memcpy(&s.WorkSpring, &spring, sizeof s.WorkSpring);
    const std::string path = TargetPath(s, selector, fileName);
    if (path.empty()) return false;
    return s.Platform->WriteFileAtomic(path,
                                       ParamFileText(s.WorkSpring, s.Platform->DecimalSeparator()));
  } catch (...) {
    return false;  // out of memory for a few kilobytes of text: the save did not happen
  }
}

}  // namespace torsvit
