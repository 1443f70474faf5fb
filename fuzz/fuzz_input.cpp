// SPDX-License-Identifier: MIT
// Arbitrary input records, sizes and modes through the three calculation
// frames, against valid tables and against a fuzzed one, holding each frame
// to what it promises the host about its codes and the caller's buffers.
//
// Input layout: one control byte (bits 0-1 the frame, bit 2 a declared size
// from the next four bytes instead of 1480, bit 3 the fuzzed tables, bits
// 4-5 the decimal separator and whether the designer's own strength is
// used), the user mode (four bytes), the declared size (four bytes), the
// 1480-byte record (zeros where the input ends), then the table bytes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "boundary/entry.h"
#include "fuzz_support.h"

using namespace torsvit;
using namespace torsvit::fuzz;

namespace {

constexpr unsigned char kUntouched = 0xA5;  // what the caller left in its buffers

const std::string& ValidDir() {
  static const std::string dir = [] {
    std::string d = CleanDir("valid");
    WriteValidTables(d);
    return d;
  }();
  return dir;
}

const std::string& FuzzedDir() {
  static const std::string dir = CleanDir("fuzzed");
  return dir;
}

// The doubles of a spring record that a calculation computes or carries.
void ForEachDouble(const TSpringRec& r, void (*f)(double)) {
  const double all[] = {r.Tau,         r.RTau,      r.InpTau,  r.G,       r.Ro,        r.E,
                        r.Mu,          r.rGhd,      r.Ghd,     r.Coef_Z,  r.Clearance, r.T,
                        r.Dpr1,        r.D1,        r.AngleN,  r.SpringN, r.ResursN,   r.Ho,
                        r.M0,          r.M1,        r.M2,      r.M3,      r.T0,        r.T1,
                        r.T2,          r.T3,        r.T2p,     r.N_Spire, r.N_SpireA,  r.N_SpireX,
                        r.Mass_Spring, r.Lr_Spring, r.C_Spring};
  for (double v : all) f(v);
}

// A task made only of finite numbers never gives an admissible spring with
// a NaN in it: a NaN fails every comparison, so it would have slipped
// through each test the spring was meant to pass. Infinities may appear
// where an absurd task overflows (a modulus of 1E308, an outer diameter
// of 1E155 mm), and once one figure is infinite the formulas that take it
// may give a NaN (infinity over infinity) as the library's arithmetic
// has it; such a spring is outside what this check claims.
bool AllFinite(const TInputRec& in) {
  const double all[] = {in.Tau,  in.RTau,    in.InpTau,    in.G,       in.Ro, in.E,      in.Mu,
                        in.rGhd, in.Ghd,     in.Clearance, in.Dpr1,    in.D1, in.AngleN, in.N_Spire,
                        in.T,    in.ResursN, in.M0,        in.M1,      in.M2, in.M3,     in.T0,
                        in.T1,   in.T3,      in.N_SpireX,  in.N_SpireA};
  for (double v : all)
    if (!std::isfinite(v)) return false;
  return true;
}

bool AnyInfinite(const TSpringRec& r) {
  static bool any;
  any = false;
  ForEachDouble(r, [](double v) { any = any || std::isinf(v); });
  return any;
}

// The designer's own strength is read as sent, without the filter of the
// other doubles: when it is no positive number (a NaN among them), no
// spring can be admissible. (A tiny positive one gives a tiny limit
// moment, which the verification, having no test of M0 against M3, still
// admits.)
void CheckAccepted(const TInputRec& in, const TSpringRec& r) {
  if (AllFinite(in) && !AnyInfinite(r))
    ForEachDouble(r, [](double v) { FUZZ_CHECK(!std::isnan(v)); });
  if (in.UseInpTau) FUZZ_CHECK(in.InpTau > 0);
}

void RunProjekt(TLibState& s, int32_t size, const TInputRec& in) {
  TSpringRec rows[TORSVIT_DESIGN_ROWS];
  std::memset(rows, kUntouched, sizeof rows);
  TSpringRec before[TORSVIT_DESIGN_ROWS];
  std::memcpy(before, rows, sizeof rows);
  const uint8_t code = EntryProjekt(s, size, in, rows);
  FUZZ_CHECK(code <= TORSVIT_PROJEKT_NO_STRESS);
  FUZZ_CHECK(SameBytes(s.WorkInput, in));
  if (size != TORSVIT_INPUT_REC_SIZE) {
    FUZZ_CHECK(code == TORSVIT_PROJEKT_SIZE);
    FUZZ_CHECK(std::memcmp(rows, before, sizeof rows) == 0);
    return;
  }
  FUZZ_CHECK(code != TORSVIT_PROJEKT_SIZE);
  if (code == TORSVIT_PROJEKT_OK) {
    FUZZ_CHECK(std::memcmp(rows, s.SpringVariants, sizeof rows) == 0);
    FUZZ_CHECK(s.VariantCount >= 1);
    for (int32_t i = 0; i < s.VariantCount && i < TORSVIT_DESIGN_ROWS; ++i)
      CheckAccepted(in, rows[i]);
    return;
  }
  // Refused or nothing kept: the first row is cleared, the rest is the
  // caller's.
  FUZZ_CHECK(AllZero(rows[0]));
  FUZZ_CHECK(std::memcmp(rows + 1, before + 1, sizeof rows - sizeof rows[0]) == 0);
}

void RunVerify(TLibState& s, int32_t size, const TInputRec& in) {
  TSpringRec row;
  std::memset(&row, kUntouched, sizeof row);
  const TSpringRec before = row;
  const uint8_t code = EntryVerify(s, size, in, &row);
  FUZZ_CHECK(code <= TORSVIT_VERIFY_TWIST && code != 1);
  FUZZ_CHECK(SameBytes(s.WorkInput, in));
  if (size != TORSVIT_INPUT_REC_SIZE) FUZZ_CHECK(code == TORSVIT_VERIFY_SIZE);
  if (code == TORSVIT_VERIFY_SIZE || code == TORSVIT_VERIFY_TRANSFER) {
    FUZZ_CHECK(SameBytes(row, before));
  } else if (code == TORSVIT_VERIFY_OK) {
    FUZZ_CHECK(SameBytes(row, s.WorkSpring));
    CheckAccepted(in, row);
  } else {
    FUZZ_CHECK(AllZero(row));
  }
}

void RunUser(TLibState& s, int32_t size, int32_t mode, const TInputRec& in) {
  TSpringRec row;
  std::memset(&row, kUntouched, sizeof row);
  const TSpringRec before = row;
  const int32_t modeBefore = s.UserMode;
  const uint8_t code = EntryUser(s, size, in, mode, &row);
  FUZZ_CHECK(code <= TORSVIT_USER_SIZE);
  FUZZ_CHECK(SameBytes(s.WorkInput, in));
  if (size != TORSVIT_INPUT_REC_SIZE) {
    FUZZ_CHECK(code == TORSVIT_USER_SIZE);
    FUZZ_CHECK(SameBytes(row, before) && s.UserMode == modeBefore);
    return;
  }
  FUZZ_CHECK(code != TORSVIT_USER_SIZE && s.UserMode == mode);
  if (mode < 0 || mode > 2) FUZZ_CHECK(code == TORSVIT_USER_FAILED);
  if (code == TORSVIT_USER_OK) {
    FUZZ_CHECK(SameBytes(row, s.WorkSpring));
    CheckAccepted(in, row);
  } else {
    FUZZ_CHECK(AllZero(row));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TBytes in(data, size);
  const uint8_t control = in.U8();
  const int32_t mode = in.I32();
  const int32_t declared = in.I32();
  TInputRec task;
  in.Take(&task, sizeof task);
  if (control & 0x20) task.UseInpTau = 1;

  TFuzzPlatform platform;
  platform.Separator = (control & 0x10) ? ',' : '.';
  if (control & 0x08) {
    // One fuzzed image stands for every table the calculations may read.
    const std::string_view table = in.Rest();
    platform.Dir = FuzzedDir();
    for (const char* name : kTableNames) WriteBytes(platform.Dir + name, table);
  } else {
    platform.Dir = ValidDir();
  }
  TLibState s;
  s.Platform = &platform;

  const int32_t recSize = (control & 0x04) ? declared : TORSVIT_INPUT_REC_SIZE;
  switch (control & 0x03) {
    case 0: RunProjekt(s, recSize, task); break;
    case 1: RunVerify(s, recSize, task); break;
    default: RunUser(s, recSize, mode, task); break;
  }
  return 0;
}
