/* SPDX-License-Identifier: MIT */
/*
 * The worked examples of the calculations, on top of whatever material the
 * record holds. First the design search's, the one include/torsvit/torsvit.h
 * shows and examples/worked.json gives the command: a working range of 500
 * to 1000 N·mm through 90° on a spring of 20 mm outer diameter, 1000 N/mm²
 * allowed, E 200000 N/mm², ρ 7850 kg/m³, 0.5 mm between the coils, and the
 * coil counts on half coils. For the C hosts, the unit tests, the
 * benchmarks and the fuzz seeds alike: C99 and C++, nothing but the
 * library's public header.
 *
 * The task alone leaves the strength to the caller, who sets the class,
 * type and material for the tables it runs on; the whole example is the
 * task file's: 65Г with its own strength of 1800 N/mm², so no table is
 * read (the public header sets class 1 and type 1 as well, which its own
 * strength leaves unread).
 */
#ifndef TORSVIT_TESTS_SUPPORT_WORKED_EXAMPLE_H
#define TORSVIT_TESTS_SUPPORT_WORKED_EXAMPLE_H

#include <string.h>

#include "torsvit/torsvit.h"

/* The task's figures, on top of whatever the record holds. */
static inline void TorsvitWorkedTask(TInputRec* in) {
  in->M1 = 500;
  in->M2 = 1000;
  in->AngleN = 90;
  in->D1 = 20;
  in->rGhd = 1000;
  in->E = 200000;
  in->Ro = 7850;
  in->Clearance = 0.5;
  in->ScrolBarNs = 3;
}

/* The material name of the example, 65Г in Windows-1251. */
#define TORSVIT_WORKED_MATERIAL "65\xC3"

/* The whole example as examples/worked.json gives it, in a cleared record. */
static inline void TorsvitWorkedExample(TInputRec* in) {
  memset(in, 0, sizeof *in);
  TorsvitWorkedTask(in);
  in->UseInpTau = 1;
  in->InpTau = 1800;
  in->Mat_Spring.Length = (uint8_t)(sizeof TORSVIT_WORKED_MATERIAL - 1);
  memcpy(in->Mat_Spring.Chars, TORSVIT_WORKED_MATERIAL, sizeof TORSVIT_WORKED_MATERIAL - 1);
}

/* The spring the whole example's design proposes first: its wire, coils
   and pitch, and its limit moment M3 with the twist T3 there, as a
   verification or a user calculation is given it. */
static inline void TorsvitWorkedCandidate(TInputRec* in) {
  in->Dpr1 = 2.5;
  in->N_Spire = 22.5;
  in->T = 3;
  in->M3 = 1363.54;
  in->T3 = 252.656;
}

/* The spring of the verification example: 2 mm wire on a 20 mm outer
   diameter (index 9), 8 coils with 1.5 more for the legs and 0.5 extra,
   0.5 mm between the coils, at M0 500 N·mm with 1000 N/mm² allowed. */
static inline void TorsvitVerifyExample(TInputRec* in) {
  in->D1 = 20;
  in->Dpr1 = 2;
  in->Clearance = 0.5;
  in->N_Spire = 8;
  in->N_SpireA = 1.5;
  in->N_SpireX = 0.5;
  in->M0 = 500;
  in->rGhd = 1000;
}

/* The user calculation with the wire given: the same 2 mm wire and 20 mm
   outer diameter, 10 coils, 200 to 500 N·mm at 1000 N/mm². With the pitch
   given instead the wire is 0 and the pitch T 2.5 mm. */
static inline void TorsvitUserWireExample(TInputRec* in) {
  in->D1 = 20;
  in->Dpr1 = 2;
  in->N_Spire = 10;
  in->Clearance = 0.5;
  in->M1 = 200;
  in->M2 = 500;
  in->rGhd = 1000;
}

/* The user calculation with the limit moment given: 600 N·mm at 120° on
   the same wire and diameter, working from 200 to 400 N·mm at 1200 N/mm². */
static inline void TorsvitUserCoilsExample(TInputRec* in) {
  in->D1 = 20;
  in->Dpr1 = 2;
  in->Clearance = 0.5;
  in->M3 = 600;
  in->T3 = 120;
  in->M1 = 200;
  in->M2 = 400;
  in->rGhd = 1200;
}

#endif
