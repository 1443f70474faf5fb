// SPDX-License-Identifier: MIT
#include "boundary/transfer.h"

#include <cstring>

#include "core/absent.h"

namespace torsvit {

double ZeroIfSmall(double value, double limit) { return value > limit ? value : 0.0; }

void CopyRecString(TRecString& dst, const TRecString& src) {
  dst.Length = src.Length;
  std::memcpy(dst.Chars, src.Chars, src.Length);
}

bool TransferInput(TLibState& s) {
  try {
    const TInputRec& in = s.WorkInput;
    TSpringRec& w = s.WorkSpring;
    CopyRecString(w.Mat_Spring, in.Mat_Spring);
    CopyRecString(w.InpMat_Spring, in.InpMat_Spring);
    w.typCalc = in.typCalc;
    w.Klass_Spring = in.Klass_Spring;
    w.Typ_Spring = in.Typ_Spring;
    w.Ro = ZeroIfSmall(in.Ro, kAbsent);
    w.G = ZeroIfSmall(in.G, kAbsent);
    w.E = ZeroIfSmall(in.E, kAbsent);
    w.Mu = ZeroIfSmall(in.Mu, kAbsent);
    w.Ghd = ZeroIfSmall(in.Ghd, kAbsent);
    w.rGhd = ZeroIfSmall(in.rGhd, kAbsent);
    w.Tau = ZeroIfSmall(in.Tau, kAbsent);
    w.RTau = ZeroIfSmall(in.RTau, kAbsent);
    w.InpTau = ZeroIfSmall(in.InpTau, kAbsent);
    w.T = ZeroIfSmall(in.T, kAbsent);
    w.D1 = ZeroIfSmall(in.D1, kAbsent);
    w.Dpr1 = ZeroIfSmall(in.Dpr1, kAbsent);
    w.AngleN = ZeroIfSmall(in.AngleN, kAbsent);
    w.M0 = ZeroIfSmall(in.M0, kAbsent);
    w.M1 = ZeroIfSmall(in.M1, kAbsent);
    w.M2 = ZeroIfSmall(in.M2, kAbsent);
    w.M3 = ZeroIfSmall(in.M3, kAbsent);
    w.T0 = ZeroIfSmall(in.T0, kAbsent);
    w.T1 = ZeroIfSmall(in.T1, kAbsent);
    // The designer's working angle is also the angle the design search
    // turns the spring through between M1 and M2.
    w.T2p = ZeroIfSmall(in.AngleN, kAbsent);
    w.T3 = ZeroIfSmall(in.T3, kAbsent);
    w.Clearance = ZeroIfSmall(in.Clearance, kAbsent);
    w.N_Spire = ZeroIfSmall(in.N_Spire, kAbsent);
    w.N_SpireA = ZeroIfSmall(in.N_SpireA, kAbsent);
    w.N_SpireX = ZeroIfSmall(in.N_SpireX, kAbsent);
    w.ResursN = ZeroIfSmall(in.ResursN, kAbsent);
    w.ScrolBarNs = in.ScrolBarNs;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace torsvit
