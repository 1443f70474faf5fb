// SPDX-License-Identifier: MIT
#include "support/calc_fixture.h"

#include <cmath>

#include "support/dbf_builder.h"
#include "support/worked_example.h"

namespace torsvit::test {

const std::vector<double> kFixtureCatalogue = {1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.5, 2.8,
                                               3.0, 3.2, 3.5, 3.6, 4.0, 4.5, 5.0, 5.5, 6.0};

const std::vector<std::pair<double, double>> kFixtureStrength = {
    {1.0, 4200}, {1.6, 3800}, {2.0, 3200}, {2.5, 3600},
    {2.8, 3400}, {3.2, 3300}, {4.0, 3100}, {6.0, 2900}};

void WriteCatalogue(const TTempDir& dir, const std::vector<double>& diameters) {
  WriteTable(dir.Path(), "spces000.DBF", CatalogueTable(diameters));
}

void WriteGeneralStrength(const TTempDir& dir, const std::vector<std::pair<double, double>>& rows) {
  WriteTable(dir.Path(), "spces001.DBF", DprRmTable(rows));
}

TCalcLib::TCalcLib(bool withTables) : Lib(Dir.DirString()) {
  if (!withTables) return;
  WriteCatalogue(Dir, kFixtureCatalogue);
  WriteGeneralStrength(Dir, kFixtureStrength);
}

void SetName(TRecString& s, const std::string& name) {
  s = TRecString{};
  s.Length = static_cast<uint8_t>(name.size());
  std::memcpy(s.Chars, name.data(), name.size());
}

namespace {
TInputRec Material() {
  TInputRec in{};
  in.E = 200000;
  in.Ro = 7850;
  in.Klass_Spring = 2;
  in.Typ_Spring = 1;
  in.ResursN = 1000000;
  SetName(in.Mat_Spring, "wire");
  return in;
}
}  // namespace

TInputRec DesignTask() {
  TInputRec in = Material();
  TorsvitWorkedTask(&in);
  return in;
}

TInputRec VerifyTask() {
  TInputRec in = Material();
  TorsvitVerifyExample(&in);
  return in;
}

TInputRec UserWireTask() {
  TInputRec in = Material();
  TorsvitUserWireExample(&in);
  return in;
}

TInputRec UserPitchTask() {
  TInputRec in = UserWireTask();
  in.Dpr1 = 0;
  in.T = 2.5;
  return in;
}

TInputRec UserCoilsTask() {
  TInputRec in = Material();
  TorsvitUserCoilsExample(&in);
  return in;
}

void FillUnreadAreas(TInputRec& in, unsigned char byte) {
  const auto fill = [byte](auto& area) { std::memset(area, byte, sizeof area); };
  fill(in.NotRead1);
  fill(in.NotRead2);
  fill(in.NotRead3);
  fill(in.NotRead4);
  fill(in.NotRead5);
  fill(in.NotRead6);
  fill(in.NotRead7);
  fill(in.NotRead8);
  fill(in.NotRead9);
  fill(in.NotRead10);
  fill(in.NotRead11);
  fill(in.NotRead12);
  fill(in.NotRead13);
  // Behind the length bytes of both strings, too.
  std::memset(in.Mat_Spring.Chars + in.Mat_Spring.Length, byte, 255 - in.Mat_Spring.Length);
  std::memset(in.InpMat_Spring.Chars + in.InpMat_Spring.Length, byte,
              255 - in.InpMat_Spring.Length);
}

::testing::AssertionResult HostAreasZero(const TSpringRec& r) {
  if (r.UserMaterial != 0) return ::testing::AssertionFailure() << "UserMaterial";
  if (r.AngleI != 0) return ::testing::AssertionFailure() << "AngleI";
  if (r.Other_Material != 0) return ::testing::AssertionFailure() << "Other_Material";
  if (!AllZero(r.Pad1) || !AllZero(r.Pad2)) return ::testing::AssertionFailure() << "padding";
  if (!AllZero(r.Unused1) || !AllZero(r.Unused2))
    return ::testing::AssertionFailure() << "unused area";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(double a, double b, int digits) {
  const double tolerance = 0.5 * std::pow(10.0, 1 - digits) * std::fabs(b);
  if (std::fabs(a - b) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " is not " << b << " to " << digits << " digits";
}

}  // namespace torsvit::test
