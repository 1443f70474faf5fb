/* SPDX-License-Identifier: MIT */
/* A host program built against an installed torsvit: designs the worked
   example's spring, once with the designer's own strength and once with
   the default tables that lie beside the installed library. Exits 0 when
   both designs come out as they must. */
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <torsvit/torsvit.h>

#include "worked_example.h"

int main(void) {
  static TSpringRec rows[TORSVIT_DESIGN_ROWS];
  TInputRec in = WorkedExample();
  int failed = 0;
  uint8_t code;

  /* The header's version is the one the package or the .pc file names. */
  printf("torsvit %s (%d.%d.%d)\n", TORSVIT_VERSION, TORSVIT_VERSION_MAJOR, TORSVIT_VERSION_MINOR,
         TORSVIT_VERSION_PATCH);
#ifdef TORSVIT_EXPECTED_VERSION
  if (strcmp(TORSVIT_VERSION, TORSVIT_EXPECTED_VERSION) != 0) {
    printf("the header says %s, the package %s\n", TORSVIT_VERSION, TORSVIT_EXPECTED_VERSION);
    failed = 1;
  }
#endif

  /* With a strength of 1800 N/mm² the first candidate is the 2.5 mm wire. */
  in.UseInpTau = 1;
  in.InpTau = 1800;
  code = ECTQNPROJEKT(sizeof in, in, rows, 0);
  printf("own strength: code %d, wire %.2f mm, %.1f coils, M3 %.2f N*mm\n", code, rows[0].Dpr1,
         rows[0].N_Spire, rows[0].M3);
  if (code != TORSVIT_PROJEKT_OK || rows[0].Dpr1 != 2.5 || rows[0].N_Spire != 22.5 ||
      fabs(rows[0].M3 - 1363.54) > 0.01)
    failed = 1;

  /* From the default tables: without them no wire would have a strength
     and the search would keep nothing. */
  in = WorkedExample();
  code = ECTQNPROJEKT(sizeof in, in, rows, 0);
  printf("default tables: code %d, wire %.2f mm, %.1f coils, M3 %.2f N*mm, T3 %.2f deg\n", code,
         rows[0].Dpr1, rows[0].N_Spire, rows[0].M3, rows[0].T3);
  if (code != TORSVIT_PROJEKT_OK || !(rows[0].Dpr1 > 0) || !(rows[0].M3 > in.M2) ||
      !(rows[0].T3 <= 360))
    failed = 1;

  puts(failed ? "consumer: FAILED" : "consumer: ok");
  return failed;
}
