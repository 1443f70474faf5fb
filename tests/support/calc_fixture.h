/* SPDX-License-Identifier: MIT */
// What the calculation tests share: a library folder with a small wire
// catalogue and a general strength table, the tasks of the worked
// examples, and checks on the bytes of returned records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/test_platform.h"
#include "torsvit/torsvit.h"

namespace torsvit::test {

// Catalogue diameters of the standard fixture, from 1.0 to 6.0 mm.
extern const std::vector<double> kFixtureCatalogue;
// "DPR", "RM" of the standard spces001.DBF. Class 2 uses half of RM, so
// the strength is 1600 at 2.0 mm and 1800 at 2.5 mm.
extern const std::vector<std::pair<double, double>> kFixtureStrength;

void WriteCatalogue(const TTempDir& dir, const std::vector<double>& diameters);
void WriteGeneralStrength(const TTempDir& dir, const std::vector<std::pair<double, double>>& rows);

// A temporary library folder with the standard tables and a library state
// that reads from it.
struct TCalcLib {
  TTempDir Dir;
  TTestLib Lib;
  explicit TCalcLib(bool withTables = true);
  TLibState& State() { return Lib.State; }
  const std::vector<TShown>& Shown() const { return Lib.Platform.Shown; }
};

void SetName(TRecString& s, const std::string& name);

// The design task of the worked example (class 2, type 1).
TInputRec DesignTask();
// The spring of the verification example (class 2, type 1).
TInputRec VerifyTask();
// The spring of the user examples for mode 0 (wire given) and mode 2
// (limit moment and its twist given); mode 1 is mode 0 with T = 2.5 and no
// wire.
TInputRec UserWireTask();
TInputRec UserPitchTask();
TInputRec UserCoilsTask();

// Fills every area of the input that the library never reads.
void FillUnreadAreas(TInputRec& in, unsigned char byte);

template <class T>
std::string Bytes(const T& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

template <class T>
bool AllZero(const T& r) {
  return Bytes(r) == std::string(sizeof r, '\0');
}

// The host's own fields, the padding and the unused areas of a returned
// record are zero.
::testing::AssertionResult HostAreasZero(const TSpringRec& r);

// a within `digits` significant digits of the printed value b.
::testing::AssertionResult Near(double a, double b, int digits = 6);

}  // namespace torsvit::test
