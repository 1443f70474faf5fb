/* SPDX-License-Identifier: MIT */
/* A host as the Microsoft toolchain builds it: compiled for the MSVC ABI,
   linked by an MSVC-compatible linker with /SAFESEH against the kit's
   torsvit.lib and nothing else (no C runtime, so the entry point is its
   own). Verifies the worked spring through the import library; exits 0
   when the call comes back with the spring. */
#include <torsvit/torsvit.h>

/* What the C runtime would define for an object that uses floating point. */
int _fltused = 0;

int __stdcall start(void) {
  static TInputRec in;
  static TSpringRec row;
  in.D1 = 20;
  in.Dpr1 = 2;
  in.Clearance = 0.5;
  in.N_Spire = 8;
  in.N_SpireA = 1.5;
  in.N_SpireX = 0.5;
  in.ResursN = 1000000;
  in.E = 200000;
  in.M0 = 500;
  in.rGhd = 1000;
  in.Ro = 7850;
  in.Typ_Spring = 1;
  in.UseInpTau = 1;
  in.InpTau = 1600;
  if (ECTQNVERIFY((int32_t)sizeof in, in, &row) != TORSVIT_VERIFY_OK) return 1;
  return row.N_Spire == 10 && row.M3 > 718 && row.M3 < 719 ? 0 : 2;
}
