/* SPDX-License-Identifier: MIT */
/*
 * The worked example of the design search, the one include/torsvit/torsvit.h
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

#endif
