/* SPDX-License-Identifier: MIT */
/* A host that links torsvit.dll through its import library and the public
   header, as a C program built with mingw does: the header's declarations
   (dllimport, stdcall) and the import library's decorated symbols must
   meet, and each call must reach its function. Only calls whose answer the
   boundary alone decides. */
#include <stdio.h>
#include <string.h>

#include "torsvit/torsvit.h"

int main(void) {
  static TInputRec in;
  static TSpringRec row, spring;
  static TSpringRec rows[TORSVIT_DESIGN_ROWS];
  int failures = 0;
  memset(&row, 0xA5, sizeof row);
  if (ECTQNPROJEKT(0, in, rows, 0) != TORSVIT_PROJEKT_SIZE) ++failures;
  if (ECTQNVERIFY(0, in, &row) != TORSVIT_VERIFY_SIZE) ++failures;
  if (ECTQNUSER(0, in, 0, &row) != TORSVIT_USER_SIZE) ++failures;
  if (ECTQNUSER(TORSVIT_INPUT_REC_SIZE, in, 3, &row) != TORSVIT_USER_FAILED) ++failures;
  if (ECTQNPSAVETMP(0, spring, 0) != 0) ++failures;
  if (ECTQNPSAVEUSE(0, spring, 0, NULL) != 0) ++failures;
  printf("%d of 6 calls through the import library answered wrongly\n", failures);
  return failures == 0 ? 0 : 1;
}
