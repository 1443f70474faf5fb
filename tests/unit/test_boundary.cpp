// SPDX-License-Identifier: MIT
// The frames of the five functions: size checks, which bytes each call
// touches, and the state it carries to the next call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "boundary/entry.h"
#include "boundary/transfer.h"
#include "support/calc_fixture.h"
#include "support/test_platform.h"

namespace torsvit {
namespace {

using test::TTestLib;

template <class T>
T Filled(unsigned char byte) {
  T r;
  std::memset(&r, byte, sizeof r);
  return r;
}

template <class T>
bool AllBytes(const T& r, unsigned char byte) {
  const auto* p = reinterpret_cast<const unsigned char*>(&r);
  for (std::size_t i = 0; i < sizeof r; ++i)
    if (p[i] != byte) return false;
  return true;
}

TEST(Boundary, WrongSizeLeavesOutputAndStateButReplacesWorkInput) {
  TTestLib lib;
  TInputRec in = test::DesignTask();
  in.M1 = 123;

  TSpringRec row = Filled<TSpringRec>(0xAB);
  EXPECT_EQ(EntryVerify(lib.State, 1104, in, &row), TORSVIT_VERIFY_SIZE);
  EXPECT_TRUE(AllBytes(row, 0xAB));
  EXPECT_EQ(lib.State.WorkInput.M1, 123);

  lib.State.UserMode = 1;
  lib.State.WorkSpring.M2 = 77;
  in.M1 = 456;
  EXPECT_EQ(EntryUser(lib.State, 1104, in, 2, &row), TORSVIT_USER_SIZE);
  EXPECT_TRUE(AllBytes(row, 0xAB));
  EXPECT_EQ(lib.State.UserMode, 1);
  EXPECT_EQ(lib.State.WorkSpring.M2, 77);  // not cleared by a refused call
  EXPECT_EQ(lib.State.WorkInput.M1, 456);

  TSpringRec rows[20];
  std::memset(rows, 0xCD, sizeof rows);
  EXPECT_EQ(EntryProjekt(lib.State, 1479, in, rows), TORSVIT_PROJEKT_SIZE);
  for (const auto& r : rows) EXPECT_TRUE(AllBytes(r, 0xCD));
}

TEST(Boundary, UnknownUserModeGivesOneWithRowCleared) {
  TTestLib lib;
  TSpringRec row = Filled<TSpringRec>(0xAB);
  EXPECT_EQ(EntryUser(lib.State, 1480, test::DesignTask(), 3, &row), TORSVIT_USER_FAILED);
  EXPECT_TRUE(AllBytes(row, 0));
  EXPECT_EQ(lib.State.UserMode, 3);
  EXPECT_EQ(EntryUser(lib.State, 1480, test::DesignTask(), -1, &row), TORSVIT_USER_FAILED);
  EXPECT_EQ(lib.State.UserMode, -1);
}

TEST(Boundary, FailedDesignClearsOnlyTheFirstRow) {
  TTestLib lib;
  TInputRec in = test::DesignTask();
  in.rGhd = 0;  // no allowable stress: nothing can be designed
  TSpringRec rows[20];
  std::memset(rows, 0xCD, sizeof rows);
  EXPECT_NE(EntryProjekt(lib.State, 1480, in, rows), TORSVIT_PROJEKT_OK);
  EXPECT_TRUE(AllBytes(rows[0], 0));
  for (int i = 1; i < 20; ++i) EXPECT_TRUE(AllBytes(rows[i], 0xCD)) << "row " << i;
}

TEST(Boundary, NullOutputAnswersNotProcessed) {
  TTestLib lib;
  EXPECT_EQ(EntryProjekt(lib.State, 1480, test::DesignTask(), nullptr), TORSVIT_PROJEKT_TRANSFER);
  EXPECT_EQ(EntryVerify(lib.State, 1480, test::DesignTask(), nullptr), TORSVIT_VERIFY_TRANSFER);
  EXPECT_EQ(EntryUser(lib.State, 1480, test::DesignTask(), 0, nullptr), TORSVIT_USER_FAILED);
  EXPECT_EQ(EntrySaveUse(lib.State, 1104, TSpringRec{}, 0, nullptr), 0);
}

TEST(Boundary, SavesRefuseAWrongSize) {
  test::TTempDir dir;
  TTestLib lib(dir.DirString());
  EXPECT_EQ(EntrySaveTmp(lib.State, 1480, TSpringRec{}, 0), 0);
  TRecString name{};
  EXPECT_EQ(EntrySaveUse(lib.State, 1103, TSpringRec{}, 0, &name), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A system build reads the tables from a folder of their own; the save of
// torsvit.tmp still goes beside the library.
TEST(Boundary, TablesFromTheirOwnFolderAndTheSaveBesideTheLibrary) {
  test::TCalcLib tables;
  test::TTempDir libraryDir;
  TTestLib lib(libraryDir.DirString());
  lib.Platform.Tables = tables.Dir.DirString();
  TSpringRec rows[20]{};
  EXPECT_EQ(EntryProjekt(lib.State, 1480, test::DesignTask(), rows), TORSVIT_PROJEKT_OK);
  EXPECT_TRUE(lib.Platform.Shown.empty());
  EXPECT_EQ(EntrySaveTmp(lib.State, 1104, rows[0], 0), 1);
  EXPECT_TRUE(std::filesystem::exists(libraryDir / "torsvit.tmp"));
  EXPECT_FALSE(std::filesystem::exists(tables.Dir / "torsvit.tmp"));
}

// ---- Input transfer --------------------------------------------------------

TEST(Transfer, ZeroIfSmallKeepsOnlyClearlyPositiveValues) {
  const double limit = 0.0001;
  const double above = std::nextafter(limit, 1.0);
  struct {
    double in, out;
  } cases[] = {
      {0.0001, 0},
      {above, above},
      {-5, 0},
      {1e-5, 0},
      {0, 0},
      {-0.0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
      {std::numeric_limits<double>::denorm_min(), 0},
      {1e300, 1e300},
  };
  for (const auto& c : cases) {
    const double got = ZeroIfSmall(c.in, limit);
    EXPECT_EQ(got, c.out) << "for " << c.in;
    EXPECT_FALSE(std::signbit(got)) << "for " << c.in;
  }
}

TEST(Transfer, CopiesEveryFieldToItsPlace) {
  TTestLib lib;
  TInputRec& in = lib.State.WorkInput;
  in = Filled<TInputRec>(0x5A);  // the unread areas hold garbage
  // Each double a distinct value, so a field copied from the wrong source
  // shows.
  double* doubles[] = {&in.Tau,     &in.RTau, &in.InpTau, &in.G,        &in.Ro,
                       &in.E,       &in.Mu,   &in.rGhd,   &in.Ghd,      &in.Clearance,
                       &in.Dpr1,    &in.D1,   &in.AngleN, &in.N_Spire,  &in.T,
                       &in.ResursN, &in.M0,   &in.M1,     &in.M2,       &in.M3,
                       &in.T0,      &in.T1,   &in.T3,     &in.N_SpireX, &in.N_SpireA};
  double v = 1;
  for (double* d : doubles) *d = v++;
  in.typCalc = -7;
  in.Klass_Spring = -1;
  in.Typ_Spring = 99;
  in.ScrolBarNs = 7;
  in.Mat_Spring.Length = 3;
  std::memcpy(in.Mat_Spring.Chars, "abc", 3);
  in.InpMat_Spring.Length = 0;

  ASSERT_TRUE(TransferInput(lib.State));
  const TSpringRec& w = lib.State.WorkSpring;
  EXPECT_EQ(w.Tau, 1);
  EXPECT_EQ(w.RTau, 2);
  EXPECT_EQ(w.InpTau, 3);
  EXPECT_EQ(w.G, 4);
  EXPECT_EQ(w.Ro, 5);
  EXPECT_EQ(w.E, 6);
  EXPECT_EQ(w.Mu, 7);
  EXPECT_EQ(w.rGhd, 8);
  EXPECT_EQ(w.Ghd, 9);
  EXPECT_EQ(w.Clearance, 10);
  EXPECT_EQ(w.Dpr1, 11);
  EXPECT_EQ(w.D1, 12);
  EXPECT_EQ(w.AngleN, 13);
  EXPECT_EQ(w.T2p, 13);
  EXPECT_EQ(w.N_Spire, 14);
  EXPECT_EQ(w.T, 15);
  EXPECT_EQ(w.ResursN, 16);
  EXPECT_EQ(w.M0, 17);
  EXPECT_EQ(w.M1, 18);
  EXPECT_EQ(w.M2, 19);
  EXPECT_EQ(w.M3, 20);
  EXPECT_EQ(w.T0, 21);
  EXPECT_EQ(w.T1, 22);
  EXPECT_EQ(w.T3, 23);
  EXPECT_EQ(w.N_SpireX, 24);
  EXPECT_EQ(w.N_SpireA, 25);
  EXPECT_EQ(w.typCalc, -7);
  EXPECT_EQ(w.Klass_Spring, -1);
  EXPECT_EQ(w.Typ_Spring, 99);
  EXPECT_EQ(w.ScrolBarNs, 7);
  // Nothing feeds these: they stay as the cleared record had them.
  for (double d : {w.T2, w.Coef_Z, w.SpringN, w.Ho, w.Mass_Spring, w.Lr_Spring, w.C_Spring})
    EXPECT_EQ(d, 0);
  EXPECT_EQ(w.UserMaterial, 0);
  EXPECT_EQ(w.AngleI, 0);
  EXPECT_EQ(w.Other_Material, 0);
  EXPECT_TRUE(AllBytes(w.Unused1, 0));
  EXPECT_TRUE(AllBytes(w.Unused2, 0));
  // Strings by their length byte only; what the host left behind is not copied.
  EXPECT_EQ(w.Mat_Spring.Length, 3);
  EXPECT_EQ(std::memcmp(w.Mat_Spring.Chars, "abc", 3), 0);
  for (int i = 3; i < 255; ++i) ASSERT_EQ(w.Mat_Spring.Chars[i], 0) << i;
  EXPECT_TRUE(AllBytes(w.InpMat_Spring, 0));
}

TEST(Transfer, FullLengthStringFillsAllBytes) {
  TTestLib lib;
  lib.State.WorkInput.Mat_Spring.Length = 255;
  std::memset(lib.State.WorkInput.Mat_Spring.Chars, 'x', 255);
  ASSERT_TRUE(TransferInput(lib.State));
  EXPECT_EQ(lib.State.WorkSpring.Mat_Spring.Length, 255);
  EXPECT_TRUE(AllBytes(lib.State.WorkSpring.Mat_Spring.Chars, 'x'));
}

TEST(Transfer, SmallWorkingAngleIsAbsentInBothPlaces) {
  TTestLib lib;
  lib.State.WorkInput.AngleN = 0.00005;
  ASSERT_TRUE(TransferInput(lib.State));
  EXPECT_EQ(lib.State.WorkSpring.AngleN, 0);
  EXPECT_EQ(lib.State.WorkSpring.T2p, 0);
}

}  // namespace
}  // namespace torsvit
