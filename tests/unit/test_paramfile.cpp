// SPDX-License-Identifier: MIT
// The parameter file: every line of it, the file names, and saves that
// fail without losing the file that was there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include "boundary/entry.h"
#include "paramfile/paramfile.h"
#include "support/test_platform.h"

namespace torsvit {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TTempDir;
using test::TTestLib;
using test::Utf8Path;
using test::WriteFileBytes;

TRecString RecString(const std::string& bytes) {
  EXPECT_LE(bytes.size(), 255u) << "a record string holds at most 255 bytes";
  TRecString s{};
  s.Length = static_cast<uint8_t>(bytes.size());
  std::memcpy(s.Chars, bytes.data(), bytes.size());
  return s;
}

TRecString NameOf(const fs::path& p) { return RecString(Utf8Path(p)); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    out.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "the file ends without CR LF";
  return out;
}

std::vector<std::string> FolderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const char* const kAllZero =
    "typCalc 0\r\nTau 0,000\r\nRTau 0,000\r\nInpTau 0,000\r\nGhd 0,000\r\nrGhd 0,000\r\n"
    "Coef_Z 0,000\r\nRo 0\r\nG 0\r\nE 0\r\nMu 0,000\r\nKlass_Spring 0\r\nTyp_Spring 0\r\n"
    "UserMaterial 0\r\nClearance 0\r\nT 0\r\nDpr1 0\r\nD1 0\r\nAngleN 0\r\nSpringN 0\r\n"
    "ResursN 0\r\nHo 0\r\nAngleI 0\r\nM0 0,000\r\nM1 0,000\r\nM2 0,000\r\nM3 0,000\r\n"
    "T0 0,000\r\nT1 0,000\r\nT2 0,000\r\nT2p 0,000\r\nT3 0,000\r\nN_Spire 0\r\n"
    "N_SpireA 0\r\nN_SpireX 0\r\nMass_Spring 0,00000\r\nLr_Spring 0,000\r\nC_Spring 0,000\r\n"
    "Mat_Spring \r\nInpMat_Spring \r\nOther_Material 0\r\nScrolBarNs 0\r\n#\r\n";

// A record with a different value in every field that is written, and
// bytes in the unused areas that must not show.
TSpringRec EveryField() {
  TSpringRec r;
  std::memset(&r, 0xEE, sizeof r);
  r.Tau = 1.5;
  r.RTau = 2.25;
  r.InpTau = 1500;
  r.G = 80000;
  r.Ro = 7850;
  r.E = 206000.5;
  r.Mu = 0.3;
  r.rGhd = 1000;
  r.Ghd = 950.1234;
  r.Coef_Z = 0.12345;
  r.Klass_Spring = 1;
  r.Typ_Spring = 3;
  r.UserMaterial = 7;
  r.typCalc = 2;
  r.Clearance = 0.5;
  r.T = 2.7;
  r.Dpr1 = 2.2;
  r.D1 = 20;
  r.AngleN = 45;
  r.SpringN = 9;
  r.ResursN = 1000000;
  r.Ho = 21.6;
  r.AngleI = -90;
  r.M0 = 100;
  r.M1 = 500.25;
  r.M2 = 1000;
  r.M3 = 1500.5;
  r.T0 = 1.1;
  r.T1 = 5.5;
  r.T2 = 11;
  r.T3 = 16.5;
  r.T2p = 45.125;
  r.N_Spire = 8;
  r.N_SpireA = 0.25;
  r.N_SpireX = 0.75;
  r.Mass_Spring = 0.0247275;
  r.Lr_Spring = 456.789;
  r.C_Spring = 12.3;
  r.Mat_Spring = RecString("65\xC3");                                  // 65Г
  r.InpMat_Spring = RecString("\xD1\xF2\xE0\xEB\xFC 60\xD1\x32\xC0");  // Сталь 60С2А
  r.Other_Material = 1;
  r.ScrolBarNs = 3;
  return r;
}

const char* const kEveryField =
    "typCalc 2\r\nTau 1,500\r\nRTau 2,250\r\nInpTau 1500,000\r\nGhd 950,123\r\nrGhd 1000,000\r\n"
    "Coef_Z 0,123\r\nRo 7850\r\nG 80000\r\nE 206000.5\r\nMu 0,300\r\nKlass_Spring 1\r\n"
    "Typ_Spring 3\r\nUserMaterial 7\r\nClearance 0.5\r\nT 2.7\r\nDpr1 2.2\r\nD1 20\r\n"
    "AngleN 45\r\nSpringN 9\r\nResursN 1000000\r\nHo 21.6\r\nAngleI -90\r\nM0 100,000\r\n"
    "M1 500,250\r\nM2 1000,000\r\nM3 1500,500\r\nT0 1,100\r\nT1 5,500\r\nT2 11,000\r\n"
    "T2p 45,125\r\nT3 16,500\r\nN_Spire 8\r\nN_SpireA 0.25\r\nN_SpireX 0.75\r\n"
    "Mass_Spring 0,02473\r\nLr_Spring 456,789\r\nC_Spring 12,300\r\nMat_Spring 65\xC3\r\n"
    "InpMat_Spring \xD1\xF2\xE0\xEB\xFC 60\xD1\x32\xC0\r\nOther_Material 1\r\nScrolBarNs 3\r\n"
    "#\r\n";

// ---- The text ---------------------------------------------------------------

TEST(ParamFile, AllZeroRecordGivesEveryLine) {
  EXPECT_EQ(ParamFileText(TSpringRec{}, '.'), kAllZero);
  EXPECT_EQ(ParamFileText(TSpringRec{}, ','), kAllZero);  // no fraction, no separator
}

TEST(ParamFile, EveryFieldOnItsLineInTheFileOrder) {
  EXPECT_EQ(ParamFileText(EveryField(), '.'), kEveryField);
}

TEST(ParamFile, WorkedExampleWithPointAndComma) {
  TSpringRec r{};
  r.typCalc = 2;
  r.Ro = 7850;
  r.Mu = 0.3;
  r.Clearance = 0.5;
  r.Mass_Spring = 0.0247275;
  r.Mat_Spring = RecString("65\xC3");
  for (const char sep : {'.', ','}) {
    const auto lines = Lines(ParamFileText(r, sep));
    ASSERT_EQ(lines.size(), 43u);
    EXPECT_EQ(lines[0], "typCalc 2");
    EXPECT_EQ(lines[1], "Tau 0,000");
    EXPECT_EQ(lines[7], "Ro 7850");
    EXPECT_EQ(lines[10], "Mu 0,300");  // the fixed formats keep their comma
    EXPECT_EQ(lines[14], sep == '.' ? "Clearance 0.5" : "Clearance 0,5");
    EXPECT_EQ(lines[35], "Mass_Spring 0,02473");
    EXPECT_EQ(lines[38], "Mat_Spring 65\xC3");
    EXPECT_EQ(lines[40], "Other_Material 0");
    EXPECT_EQ(lines[42], "#");
  }
}

TEST(ParamFile, AnyNonzeroOtherMaterialIsOne) {
  for (const int flag : {1, 2, 0x80, 0xFF}) {
    TSpringRec r{};
    r.Other_Material = static_cast<uint8_t>(flag);
    EXPECT_EQ(Lines(ParamFileText(r, '.'))[40], "Other_Material 1") << flag;
  }
}

TEST(ParamFile, LongestNameAndLineBreaksInANameKeepFortyThreeLines) {
  TSpringRec r{};
  r.Mat_Spring = RecString(std::string(255, '\xC0'));
  r.InpMat_Spring = RecString("a\r\nb\nc\rd");
  const auto lines = Lines(ParamFileText(r, '.'));
  ASSERT_EQ(lines.size(), 43u);
  EXPECT_EQ(lines[38], "Mat_Spring " + std::string(255, '\xC0'));
  EXPECT_EQ(lines[39], "InpMat_Spring a  b c d");
  EXPECT_EQ(lines[40], "Other_Material 0");
}

TEST(ParamFile, NotFiniteValuesAreSpelledOut) {
  TSpringRec r{};
  r.Ro = std::numeric_limits<double>::quiet_NaN();
  r.M1 = -std::numeric_limits<double>::infinity();
  const auto lines = Lines(ParamFileText(r, '.'));
  EXPECT_EQ(lines[7], "Ro NAN");
  EXPECT_EQ(lines[24], "M1 -INF");
}

// ---- Reading a file back ----------------------------------------------------

TSpringRec ReadBack(const std::string& bytes) {
  TParamFileFault fault;
  const std::optional<TSpringRec> r = ReadParamFile(bytes, fault);
  EXPECT_TRUE(r.has_value()) << "line " << fault.Line << ": " << fault.Problem;
  return r.value_or(TSpringRec{});
}

// The file of a record, with one line put in place of line n (1 to 43).
std::string WithLine(const TSpringRec& r, int n, const std::string& line) {
  auto lines = Lines(ParamFileText(r, '.'));
  lines.at(static_cast<std::size_t>(n - 1)) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

TEST(ParamFileRead, EveryFieldBackAndTheSameBytesAgain) {
  for (const char sep : {'.', ','}) {
    for (const TSpringRec& original : {TSpringRec{}, EveryField()}) {
      const std::string file = ParamFileText(original, sep);
      const TSpringRec back = ReadBack(file);
      EXPECT_EQ(ParamFileText(back, sep), file) << sep;
    }
  }
  const TSpringRec back = ReadBack(kEveryField);
  // What the file keeps exactly comes back exactly; the rest at its decimals.
  EXPECT_EQ(back.E, 206000.5);
  EXPECT_EQ(back.T, 2.7);
  EXPECT_EQ(back.Ghd, 950.123);
  EXPECT_EQ(back.Coef_Z, 0.123);
  EXPECT_EQ(back.Mass_Spring, 0.02473);
  EXPECT_EQ(back.T2p, 45.125);
  EXPECT_EQ(back.AngleI, -90);
  EXPECT_EQ(back.UserMaterial, 7);
  EXPECT_EQ(back.ScrolBarNs, 3);
  EXPECT_EQ(back.Other_Material, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.InpMat_Spring.Chars),
                        back.InpMat_Spring.Length),
            "\xD1\xF2\xE0\xEB\xFC 60\xD1\x32\xC0");
  // The areas no file holds are zero, not what the saved record had there.
  TSpringRec holes = back;
  std::memset(&holes.Unused1, 0, sizeof holes.Unused1);
  EXPECT_EQ(std::memcmp(&holes, &back, sizeof back), 0);
  EXPECT_EQ(back.Pad1[0] | back.Pad2[0] | back.Unused2[0] | back.Unused1[0], 0);
}

TEST(ParamFileRead, EachFormatAsTheWriterSpellsIt) {
  struct TCase {
    int Line;
    const char* Text;
    double Value;  // NaN: not a number
  };
  const double inf = std::numeric_limits<double>::infinity();
  const TCase cases[] = {
      {8, "Ro 7850", 7850},
      {15, "Clearance 0.5", 0.5},
      {15, "Clearance 0,5", 0.5},
      {17, "Dpr1 1,5E-7", 1.5e-7},
      {17, "Dpr1 1.5E-7", 1.5e-7},
      {17, "Dpr1 5E-5", 5e-5},
      {18, "D1 1E15", 1e15},
      {18, "D1 123456789012345", 123456789012345.0},
      {18, "D1 -2.25", -2.25},
      {25, "M1 -12,346", -12.346},
      {25, "M1 1234567,800", 1234567.8},
      {36, "Mass_Spring 0,02473", 0.02473},
      {9, "G NAN", std::numeric_limits<double>::quiet_NaN()},
      {9, "G INF", inf},
      {27, "M3 -INF", -inf},
  };
  for (const TCase& c : cases) {
    const std::string file = WithLine(TSpringRec{}, c.Line, c.Text);
    const TSpringRec r = ReadBack(file);
    const auto lines =
        Lines(ParamFileText(r, std::string(c.Text).find('.') != std::string::npos ? '.' : ','));
    EXPECT_EQ(lines[static_cast<std::size_t>(c.Line - 1)], c.Text) << "written again";
    double got = 0;
    const std::size_t offset = c.Line == 8    ? offsetof(TSpringRec, Ro)
                               : c.Line == 9  ? offsetof(TSpringRec, G)
                               : c.Line == 15 ? offsetof(TSpringRec, Clearance)
                               : c.Line == 17 ? offsetof(TSpringRec, Dpr1)
                               : c.Line == 18 ? offsetof(TSpringRec, D1)
                               : c.Line == 25 ? offsetof(TSpringRec, M1)
                               : c.Line == 27 ? offsetof(TSpringRec, M3)
                                              : offsetof(TSpringRec, Mass_Spring);
    std::memcpy(&got, reinterpret_cast<const unsigned char*>(&r) + offset, sizeof got);
    if (std::isnan(c.Value))
      EXPECT_TRUE(std::isnan(got)) << c.Text;
    else
      EXPECT_EQ(got, c.Value) << c.Text;
  }
  // A negative value that the decimals round to zero stays negative, so it
  // is written as it was read.
  const TSpringRec tiny = ReadBack(WithLine(TSpringRec{}, 25, "M1 -0,000"));
  EXPECT_TRUE(tiny.M1 < 0 && tiny.M1 > -1e-300);
  EXPECT_EQ(Lines(ParamFileText(tiny, '.'))[24], "M1 -0,000");
}

TEST(ParamFileRead, ValuesOfEveryMagnitudeGiveTheSameFileAgain) {
  const double values[] = {1.0 / 3,
                           2.0 / 3 * 1e-5,
                           0.1,
                           0.0001,
                           0.00009999999999999999,
                           1e-300,
                           5e-324,
                           1e300,
                           9.99999999999999e14,
                           -0.0625,
                           1.0005,
                           -0.0,
                           std::numeric_limits<double>::max(),
                           123456.7,
                           999999999999999.5};
  for (const char sep : {'.', ','})
    for (const double v : values) {
      TSpringRec r = EveryField();
      r.Ro = r.G = r.E = r.T = r.D1 = r.N_Spire = v;                  // general
      r.Tau = r.Ghd = r.M1 = r.T3 = r.Lr_Spring = r.Mass_Spring = v;  // fixed
      const std::string file = ParamFileText(r, sep);
      EXPECT_EQ(ParamFileText(ReadBack(file), sep), file) << v << " " << sep;
    }
}

TEST(ParamFileRead, LineEndsAndNames) {
  const std::string crlf = ParamFileText(EveryField(), ',');
  std::string lf;
  for (char c : crlf)
    if (c != '\r') lf += c;
  const TSpringRec a = ReadBack(crlf);
  const TSpringRec b = ReadBack(lf);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "LF alone";
  lf.pop_back();
  const TSpringRec c = ReadBack(lf);
  EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0) << "no line end after the mark";

  // Empty names, also with the key's blank trimmed away by an editor.
  const TSpringRec empty = ReadBack(WithLine(EveryField(), 39, "Mat_Spring "));
  EXPECT_EQ(empty.Mat_Spring.Length, 0);
  EXPECT_EQ(ReadBack(WithLine(EveryField(), 40, "InpMat_Spring")).InpMat_Spring.Length, 0);
  // A name of blanks and Windows-1251 letters is kept byte for byte.
  const TSpringRec named = ReadBack(WithLine(TSpringRec{}, 39, "Mat_Spring  \xCF\xF0\xEE 2 "));
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(named.Mat_Spring.Chars), named.Mat_Spring.Length),
      " \xCF\xF0\xEE 2 ");
  EXPECT_EQ(ReadBack(WithLine(TSpringRec{}, 41, "Other_Material 1")).Other_Material, 1);
}

TEST(ParamFileRead, DamagedOrShortFileNamesItsLine) {
  const std::string good = ParamFileText(EveryField(), '.');
  const auto cut = [&](int lines) {
    std::size_t at = 0;
    for (int i = 0; i < lines; ++i) at = good.find("\r\n", at) + 2;
    return good.substr(0, at);
  };
  struct TCase {
    std::string File;
    int Line;
    const char* Says;
  };
  const TCase cases[] = {
      {"", 1, "ends here"},
      {cut(20), 21, "ends here"},
      {cut(42), 43, "ends here"},
      {WithLine(EveryField(), 5, "Gdh 950,123"), 5, "\"Ghd \""},
      {WithLine(EveryField(), 5, "Ghd"), 5, "\"Ghd \""},
      {WithLine(EveryField(), 1, "typCalc 2.5"), 1, "not a whole number"},
      {WithLine(EveryField(), 1, "typCalc "), 1, "not a whole number"},
      {WithLine(EveryField(), 12, "Klass_Spring 3000000000"), 12, "out of range"},
      {WithLine(EveryField(), 2, "Tau 1.500"), 2, "not a number"},
      {WithLine(EveryField(), 2, "Tau 1,5E3"), 2, "not a number"},
      {WithLine(EveryField(), 8, "Ro 7 850"), 8, "not a number"},
      {WithLine(EveryField(), 8, "Ro 7850 "), 8, "not a number"},
      {WithLine(EveryField(), 8, "Ro 1E400"), 8, "not a number"},
      {WithLine(EveryField(), 8, "Ro --1"), 8, "not a number"},
      {WithLine(EveryField(), 8, "Ro nan"), 8, "not a number"},
      {WithLine(EveryField(), 39, "Mat_Spring " + std::string(256, 'x')), 39, "at most 255"},
      {WithLine(EveryField(), 41, "Other_Material 2"), 41, "0 or 1"},
      {WithLine(EveryField(), 43, "# "), 43, "end mark"},
      {good + "x", 44, "after the end mark"},
      {good + "\r\n", 44, "after the end mark"},
  };
  for (const TCase& c : cases) {
    TParamFileFault fault;
    EXPECT_FALSE(ReadParamFile(c.File, fault).has_value()) << c.Says;
    EXPECT_EQ(fault.Line, c.Line) << c.Says << ": " << fault.Problem;
    EXPECT_NE(fault.Problem.find(c.Says), std::string::npos) << fault.Problem;
  }
}

// ---- The saves ----------------------------------------------------------------

TEST(ParamSave, TmpBesideTheLibraryWithoutAnyCalculation) {
  TTempDir dir;
  TTestLib lib(dir.DirString());
  const TSpringRec r = EveryField();
  EXPECT_EQ(EntrySaveTmp(lib.State, 1104, r, 12345), 1);
  EXPECT_EQ(ReadFileBytes(dir / "torsvit.tmp"), kEveryField);
  EXPECT_EQ(std::memcmp(&lib.State.WorkSpring, &r, sizeof r), 0);
  EXPECT_TRUE(lib.State.LibDir.empty());  // the save neither reads nor sets it
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"torsvit.tmp"});
}

TEST(ParamSave, SelectorsNameTheirFiles) {
  TTempDir dir;
  TTestLib lib(dir.DirString());
  const TRecString none{};
  EXPECT_TRUE(WriteParamFile(lib.State, kParamFileTas, TSpringRec{}, 0, none));
  EXPECT_TRUE(WriteParamFile(lib.State, kParamFileDat, TSpringRec{}, 0, none));
  EXPECT_EQ(ReadFileBytes(dir / "torsvit.tas"), kAllZero);
  EXPECT_EQ(ReadFileBytes(dir / "torsvit.dat_tqn"), kAllZero);
  for (const int32_t unknown : {0, 100, 105, -102}) {
    TSpringRec r{};
    r.typCalc = unknown;
    EXPECT_FALSE(WriteParamFile(lib.State, unknown, r, 0, NameOf(dir / "x.txt")));
    EXPECT_EQ(lib.State.WorkSpring.typCalc, unknown);  // copied all the same
  }
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"torsvit.dat_tqn", "torsvit.tas"}));
}

TEST(ParamSave, UseWritesTheCallersNameInWindows1251) {
  TTempDir dir;
  TTestLib lib;
  // "пружина.txt" as the host spells it
  const TRecString name =
      RecString(Utf8Path(dir.Path()) + static_cast<char>(fs::path::preferred_separator) +
                "\xEF\xF0\xF3\xE6\xE8\xED\xE0.txt");
  EXPECT_EQ(EntrySaveUse(lib.State, 1104, EveryField(), 0, &name), 1);
  EXPECT_EQ(ReadFileBytes(dir.Path() / fs::path(u8"пружина.txt")), kEveryField);
}

TEST(ParamSave, UseTakesARelativeNameFromTheCurrentFolder) {
  TTempDir dir;
  TTestLib lib;
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  const TRecString name = RecString("spring.txt");
  const uint8_t ok = EntrySaveUse(lib.State, 1104, TSpringRec{}, 0, &name);
  fs::current_path(before);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(ReadFileBytes(dir / "spring.txt"), kAllZero);
}

TEST(ParamSave, SavingTwiceReplacesTheFile) {
  TTempDir dir;
  TTestLib lib(dir.DirString());
  WriteFileBytes(dir / "torsvit.tmp", std::string(5000, 'x'));  // longer than the new file
  EXPECT_EQ(EntrySaveTmp(lib.State, 1104, EveryField(), 0), 1);
  EXPECT_EQ(EntrySaveTmp(lib.State, 1104, EveryField(), 0), 1);
  EXPECT_EQ(ReadFileBytes(dir / "torsvit.tmp"), kEveryField);
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"torsvit.tmp"});
}

TEST(ParamSave, WrongSizeWritesNothingAndKeepsWorkSpring) {
  TTempDir dir;
  TTestLib lib(dir.DirString());
  WriteFileBytes(dir / "torsvit.tmp", "earlier");
  lib.State.WorkSpring.M1 = 42;
  const TRecString name = NameOf(dir / "torsvit.tmp");
  for (const int32_t size : {0, 1103, 1105, 1480, -1104}) {
    EXPECT_EQ(EntrySaveTmp(lib.State, size, EveryField(), 0), 0) << size;
    EXPECT_EQ(EntrySaveUse(lib.State, size, EveryField(), 0, &name), 0) << size;
  }
  EXPECT_EQ(lib.State.WorkSpring.M1, 42);
  EXPECT_EQ(ReadFileBytes(dir / "torsvit.tmp"), "earlier");
}

// ---- Saves that fail: false, and whatever was there stays as it was ------------

// Saves r through ECTQNPSAVEUSE under the given name.
uint8_t SaveAs(TTestLib& lib, const std::string& name1251) {
  const TRecString name = RecString(name1251);
  return EntrySaveUse(lib.State, 1104, EveryField(), 0, &name);
}

TEST(ParamSaveFails, NamesThatNameNoFile) {
  TTempDir dir;
  TTestLib lib(dir.DirString());
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  const uint8_t empty = SaveAs(lib, "");
  const uint8_t nul = SaveAs(lib, std::string("a\0b.txt", 7));  // would be cut to "a"
  fs::current_path(before);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(nul, 0);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(ParamSaveFails, BadPathsLeaveTheFolderAsItWas) {
  TTempDir dir;
  TTestLib lib;
  const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
  WriteFileBytes(dir / "keep.txt", "earlier");
  fs::create_directory(dir / "sub");
  const std::string base = Utf8Path(dir.Path()) + sep;
  struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"into a missing folder", base + "missing" + sep + "x.txt"},
      {"a folder", base + "sub"},
      {"a folder with its separator", base + "sub" + sep},
      {"the folder itself", base},
  };
  for (const auto& c : cases) EXPECT_EQ(SaveAs(lib, c.name), 0) << c.what;
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"keep.txt", "sub"}));
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
  EXPECT_EQ(ReadFileBytes(dir / "keep.txt"), "earlier");
}

TEST(ParamSaveFails, LibraryFolderWithAnOverLongName) {
  // No file system takes a name of 256 characters.
  TTempDir dir;
  const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
  TTestLib lib(dir.DirString() + std::string(256, 'n') + sep);
  EXPECT_EQ(EntrySaveTmp(lib.State, 1104, EveryField(), 0), 0);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// Saves under a name relative to the folder dir, as a host would that
// stands in it.
uint8_t SaveInFolder(TTestLib& lib, const fs::path& dir, const std::string& name1251) {
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const uint8_t ok = SaveAs(lib, name1251);
  fs::current_path(before);
  return ok;
}

TEST(ParamSaveFails, LongestNameIsWritten) {
  TTempDir dir;
  TTestLib lib;
  const std::string name(255, 'n');
  EXPECT_EQ(SaveInFolder(lib, dir.Path(), name), 1);
  EXPECT_EQ(ReadFileBytes(dir / name), kEveryField);
}

TEST(ParamSaveFails, DeviceOrPipeIsNotReplaced) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs or device nodes in folders; DeviceNamesAreNotFiles covers "
                  "its devices";
#else
  // As root a rename onto a device would put a plain file in its place.
  // First on nodes of our own, so that a fault here cannot harm the
  // system's /dev/full.
  TTempDir dir;
  TTestLib lib;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
  EXPECT_EQ(SaveAs(lib, Utf8Path(dir / "pipe")), 0);
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  if (::mknod((dir / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0) {
    EXPECT_EQ(SaveAs(lib, Utf8Path(dir / "full")), 0);
    ASSERT_TRUE(fs::is_character_file(dir / "full"));
  }
  EXPECT_EQ(FolderNames(dir.Path()).size(), fs::exists(dir / "full") ? 2u : 1u);

  ASSERT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_EQ(SaveAs(lib, "/dev/full"), 0);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
#endif
}

TEST(ParamSaveFails, NameTooLongOnceInUtf8) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names count UTF-16 units, not UTF-8 bytes";
#else
  // 128 Cyrillic letters fit the record, but are 256 bytes in UTF-8: one
  // more than a Linux file name may have.
  TTempDir dir;
  TTestLib lib;
  WriteFileBytes(dir / "keep.txt", "earlier");
  EXPECT_EQ(SaveInFolder(lib, dir.Path(), std::string(128, '\xEF')), 0);
  EXPECT_EQ(SaveInFolder(lib, dir.Path(), std::string(127, '\xEF')), 1);  // 254 bytes
  EXPECT_EQ(FolderNames(dir.Path()).size(), 2u);
  EXPECT_EQ(ReadFileBytes(dir / "keep.txt"), "earlier");
#endif
}

TEST(ParamSaveFails, DiskFullMidWriteKeepsTheEarlierFile) {
#ifdef _WIN32
  GTEST_SKIP() << "the file size limit that stands in for a full disk is POSIX only";
#else
  // A file size limit makes the disk "fill up" after 100 bytes of the new
  // file: the write fails part way, as on a full disk.
  TTempDir dir;
  TTestLib lib(dir.DirString());
  const std::string earlier = ParamFileText(TSpringRec{}, '.');
  WriteFileBytes(dir / "torsvit.tmp", earlier);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = old;
  tight.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  const uint8_t ok = EntrySaveTmp(lib.State, 1104, EveryField(), 0);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(ReadFileBytes(dir / "torsvit.tmp"), earlier);
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"torsvit.tmp"});
#endif
}

TEST(ParamSaveFails, FolderNobodyMayWriteIn) {
#ifdef _WIN32
  GTEST_SKIP() << "/proc exists on Linux only";
#else
  // /proc takes no new files, not even from root; /proc/version is a plain
  // file in it.
  TTestLib lib;
  ASSERT_TRUE(fs::is_regular_file("/proc/version"));
  const std::string earlier = ReadFileBytes("/proc/version");
  EXPECT_EQ(SaveAs(lib, "/proc/version"), 0);
  EXPECT_EQ(SaveAs(lib, "/proc/torsvit.tmp"), 0);
  EXPECT_EQ(ReadFileBytes("/proc/version"), earlier);
  EXPECT_FALSE(fs::exists("/proc/torsvit.tmp"));
#endif
}

// A read-only file stays as it is on both systems: Windows refuses to
// replace it, and a POSIX save refuses too, also as root, who could.
TEST(ParamSaveFails, ReadOnlyFileIsNotReplaced) {
  TTempDir dir;
  TTestLib lib;
  WriteFileBytes(dir / "keep.txt", "earlier");
  fs::permissions(dir / "keep.txt",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(SaveAs(lib, Utf8Path(dir / "keep.txt")), 0);
  fs::permissions(dir / "keep.txt", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(ReadFileBytes(dir / "keep.txt"), "earlier");
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"keep.txt"});
}

#ifndef _WIN32
// ---- What a POSIX save keeps of the file it replaces ---------------------------

// A private file stays private and a shared one shared: the new file has
// the old one's permission bits, whatever the umask would give.
TEST(ParamSaveKeeps, PermissionBitsOfTheOldFile) {
  TTempDir dir;
  TTestLib lib;
  for (const mode_t mode : {0600, 0640, 0664, 0606}) {
    WriteFileBytes(dir / "spring.txt", "earlier");
    ASSERT_EQ(::chmod((dir / "spring.txt").c_str(), mode), 0);
    EXPECT_EQ(SaveAs(lib, Utf8Path(dir / "spring.txt")), 1);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "spring.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(ReadFileBytes(dir / "spring.txt"), kEveryField);
  }
}

// A process that may give files away (root) keeps the old file's owner
// and group; any other keeps what it may.
TEST(ParamSaveKeeps, OwnerOfTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may keep another user's ownership";
  TTempDir dir;
  TTestLib lib;
  WriteFileBytes(dir / "spring.txt", "earlier");
  ASSERT_EQ(::chown((dir / "spring.txt").c_str(), 65534, 65534), 0);
  EXPECT_EQ(SaveAs(lib, Utf8Path(dir / "spring.txt")), 1);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "spring.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(ReadFileBytes(dir / "spring.txt"), kEveryField);
}

// A symbolic link stays a link, and the file it names (here in another
// folder, through a relative link and a chain of two) gets the new
// contents; a link to a file not there yet makes that file.
TEST(ParamSaveKeeps, SymbolicLinksAndTheFilesTheyName) {
  TTempDir dir;
  TTestLib lib;
  fs::create_directory(dir / "real");
  fs::create_directory(dir / "links");
  WriteFileBytes(dir / "real" / "spring.txt", "earlier");
  fs::create_symlink("../real/spring.txt", dir / "links" / "first");
  fs::create_symlink("first", dir / "links" / "second");
  fs::create_symlink("../real/new.txt", dir / "links" / "dangling");
  EXPECT_EQ(SaveAs(lib, Utf8Path(dir / "links" / "second")), 1);
  EXPECT_EQ(SaveAs(lib, Utf8Path(dir / "links" / "dangling")), 1);
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "first"));
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "second"));
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "dangling"));
  EXPECT_EQ(ReadFileBytes(dir / "real" / "spring.txt"), kEveryField);
  EXPECT_EQ(ReadFileBytes(dir / "real" / "new.txt"), kEveryField);
  EXPECT_EQ(FolderNames(dir / "real"), (std::vector<std::string>{"new.txt", "spring.txt"}));
  EXPECT_EQ(FolderNames(dir / "links"), (std::vector<std::string>{"dangling", "first", "second"}));
  // Links that go round never end in a file: refused.
  fs::create_symlink("loop-b", dir / "links" / "loop-a");
  fs::create_symlink("loop-a", dir / "links" / "loop-b");
  EXPECT_EQ(SaveAs(lib, Utf8Path(dir / "links" / "loop-a")), 0);
  EXPECT_TRUE(fs::is_symlink(dir / "links" / "loop-a"));
}

// The name gets a new file in one step, so another hard link to the old
// file keeps the old contents: the two names part.
TEST(ParamSaveKeeps, HardLinkIsSplit) {
  TTempDir dir;
  TTestLib lib;
  WriteFileBytes(dir / "spring.txt", "earlier");
  fs::create_hard_link(dir / "spring.txt", dir / "other.txt");
  EXPECT_EQ(SaveAs(lib, Utf8Path(dir / "spring.txt")), 1);
  EXPECT_EQ(ReadFileBytes(dir / "spring.txt"), kEveryField);
  EXPECT_EQ(ReadFileBytes(dir / "other.txt"), "earlier");
  EXPECT_EQ(fs::hard_link_count(dir / "spring.txt"), 1u);
}
#else
TEST(ParamSaveFails, DeviceNamesAreNotFiles) {
  TTestLib lib;
  EXPECT_EQ(SaveAs(lib, "NUL"), 0);
  EXPECT_EQ(SaveAs(lib, "CON"), 0);
}
#endif

}  // namespace
}  // namespace torsvit
