/* SPDX-License-Identifier: MIT */
/* The design task of the worked example, for the host programs that try an
   installed copy: class 1, type 1, so the strength comes from the default
   tables beside the library. */
#ifndef TORSVIT_CONSUMER_WORKED_EXAMPLE_H
#define TORSVIT_CONSUMER_WORKED_EXAMPLE_H

#include <string.h>
#include <torsvit/torsvit.h>

static TInputRec WorkedExample(void) {
  TInputRec in;
  memset(&in, 0, sizeof in);
  in.M1 = 500;
  in.M2 = 1000;
  in.AngleN = 90;
  in.D1 = 20;
  in.rGhd = 1000;
  in.E = 200000;
  in.Ro = 7850;
  in.Clearance = 0.5;
  in.Klass_Spring = 1;
  in.Typ_Spring = 1;
  in.ScrolBarNs = 3;
  return in;
}

#endif
