/* SPDX-License-Identifier: MIT */
/*
 * A host that runs one fixed set of tasks through the five functions of a
 * torsvit library on the shipped tables and writes everything that came
 * back (result codes, the returned records, the parameter files written)
 * as hex lines. The native library and the Win32 DLL under wine must write
 * the same lines, and so must every run whatever rounding mode the host
 * has set for its own arithmetic.
 *
 *   torsvit_crossbuild LIBRARY OUTPUT MODE
 *
 * LIBRARY is the library file (loaded by that path, so it reads the
 * tables beside it and writes torsvit.tmp there), OUTPUT the file for the
 * lines, MODE the host's rounding mode during the calls: nearest, upward,
 * downward or towardzero. The parameter files are written into the
 * current folder under relative names and removed again.
 */
#include <fenv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host.h"
#include "support/worked_example.h"

static TTorsvit gLib;
static FILE* gOut;
static int gRounding = FE_TONEAREST;
static char gTmpPath[1024];

/* ---- Output ---------------------------------------------------------------- */

static void Hex(const void* data, size_t size) {
  const unsigned char* p = (const unsigned char*)data;
  size_t at, i;
  for (at = 0; at < size; at += 48) {
    fprintf(gOut, "  %04x ", (unsigned)at);
    for (i = at; i < at + 48 && i < size; ++i) fprintf(gOut, "%02x", p[i]);
    fputc('\n', gOut);
  }
}

static void Record(const char* what, const TSpringRec* r) {
  fprintf(gOut, " %s\n", what);
  Hex(r, sizeof *r);
}

/* A file as it lies on disk, then gone, so that the next save starts
   afresh; "absent" when there is none. */
static void FileBytes(const char* label, const char* pathUtf8) {
  FILE* f = HostOpenUtf8(pathUtf8);
  unsigned char buf[8192];
  size_t n;
  if (f == NULL) {
    fprintf(gOut, " file %s absent\n", label);
    return;
  }
  n = fread(buf, 1, sizeof buf, f);
  fclose(f);
  fprintf(gOut, " file %s %u bytes\n", label, (unsigned)n);
  Hex(buf, n);
  HostRemoveUtf8(pathUtf8);
}

/* ---- Calls, each with the host's rounding mode in force ------------------- */

static void Design(const char* name, int32_t size, TInputRec in) {
  static TSpringRec rows[TORSVIT_DESIGN_ROWS];
  uint8_t code;
  int i;
  char what[32];
  memset(rows, 0xA5, sizeof rows); /* what the library does not write shows */
  fesetround(gRounding);
  code = gLib.Projekt(size, in, rows, 0);
  fesetround(FE_TONEAREST);
  fprintf(gOut, "design %s: %u\n", name, code);
  for (i = 0; i < TORSVIT_DESIGN_ROWS; ++i) {
    sprintf(what, "row %d", i);
    Record(what, &rows[i]);
  }
}

static TSpringRec gLastRow; /* the last verified or completed spring */

static void Check(const char* name, int32_t size, TInputRec in) {
  TSpringRec row;
  uint8_t code;
  memset(&row, 0xA5, sizeof row);
  fesetround(gRounding);
  code = gLib.Verify(size, in, &row);
  fesetround(FE_TONEAREST);
  fprintf(gOut, "verify %s: %u\n", name, code);
  Record("row", &row);
  if (code == 0) gLastRow = row;
}

static void Complete(const char* name, int32_t size, TInputRec in, int32_t mode) {
  TSpringRec row;
  uint8_t code;
  memset(&row, 0xA5, sizeof row);
  fesetround(gRounding);
  code = gLib.User(size, in, mode, &row);
  fesetround(FE_TONEAREST);
  fprintf(gOut, "user %s (mode %d): %u\n", name, (int)mode, code);
  Record("row", &row);
  if (code == 0) gLastRow = row;
}

static void SaveTemp(const char* name, int32_t size, const TSpringRec* r) {
  uint8_t ok;
  fesetround(gRounding);
  ok = gLib.SaveTmp(size, *r, 7);
  fesetround(FE_TONEAREST);
  fprintf(gOut, "savetmp %s: %u\n", name, ok);
  FileBytes("torsvit.tmp", gTmpPath);
}

/* file1251 as the host passes it, fileUtf8 the same name as the system
   spells it. */
static void SaveAs(const char* name, int32_t size, const TSpringRec* r, const char* file1251,
                   const char* fileUtf8) {
  TRecString fileName;
  uint8_t ok;
  HostSetName(&fileName, file1251);
  fesetround(gRounding);
  ok = gLib.SaveUse(size, *r, 7, &fileName);
  fesetround(FE_TONEAREST);
  fprintf(gOut, "saveuse %s: %u\n", name, ok);
  if (fileUtf8[0] != '\0') FileBytes(name, fileUtf8);
}

/* ---- The tasks ------------------------------------------------------------- */

/* Windows-1251 names of the materials with tables of their own. */
#define B2 "\xCF\xF0\xEE\xE2\xEE\xEB\xEE\xEA\xE0\x20\xC1\x2D\x32" /* Проволока Б-2 */
#define B2A B2 "\xC0\x2D\xCF"                                     /* Проволока Б-2А-П */
#define HFA "\x35\x31\xD5\xD4\xC0\x2D\xD8"                        /* 51ХФА-Ш */

static TInputRec Material(int32_t klass, int32_t type, const char* name) {
  TInputRec in;
  memset(&in, 0, sizeof in);
  in.E = 206000;
  in.G = 81500;
  in.Ro = 7850;
  in.Mu = 0.3;
  in.Klass_Spring = klass;
  in.Typ_Spring = type;
  in.ResursN = 1000000;
  in.typCalc = 2;
  HostSetName(&in.Mat_Spring, name);
  HostSetName(&in.InpMat_Spring, "\xD1\xF2\xE0\xEB\xFC"); /* Сталь */
  return in;
}

static TInputRec DesignTask(void) {
  TInputRec in = Material(1, 1, TORSVIT_WORKED_MATERIAL);
  TorsvitWorkedTask(&in);
  return in;
}

static void DesignTasks(void) {
  TInputRec in = DesignTask();
  Design("worked example", TORSVIT_INPUT_REC_SIZE, in);
  in.AngleN = 20;
  Design("small angle, many rows", TORSVIT_INPUT_REC_SIZE, in);
  in.AngleN = 90;
  Design("worked example again, fewer rows", TORSVIT_INPUT_REC_SIZE, in);

  in = DesignTask();
  in.Klass_Spring = 2;
  in.Typ_Spring = 2;
  HostSetName(&in.Mat_Spring, B2);
  in.D1 = 14;
  in.M1 = 200;
  in.M2 = 450;
  in.AngleN = 60;
  in.rGhd = 1400;
  in.ScrolBarNs = 2;
  Design("class 2, B-2 wire", TORSVIT_INPUT_REC_SIZE, in);
  HostSetName(&in.Mat_Spring, B2A);
  in.ScrolBarNs = 4;
  in.N_SpireX = 1.5;
  Design("class 2, B-2A-P wire, extra coils", TORSVIT_INPUT_REC_SIZE, in);

  in = DesignTask();
  in.Typ_Spring = 2;
  HostSetName(&in.Mat_Spring, HFA);
  in.D1 = 40;
  in.M1 = 3000;
  in.M2 = 9000;
  in.AngleN = 120;
  in.rGhd = 900;
  in.ScrolBarNs = 1;
  Design("class 1, 51HFA-Sh", TORSVIT_INPUT_REC_SIZE, in);

  in = DesignTask();
  in.Klass_Spring = 3;
  in.Typ_Spring = 3;
  in.D1 = 60;
  in.M1 = 10000;
  in.M2 = 30000;
  in.AngleN = 45;
  in.rGhd = 800;
  in.ResursN = 250000;
  Design("class 3, type 3, thick wire", TORSVIT_INPUT_REC_SIZE, in);
  /* Up to the catalogue's largest wire, which is then offered again. */
  in.D1 = 120;
  in.M1 = 50000;
  in.M2 = 76700;
  in.AngleN = 10;
  in.rGhd = 700;
  Design("to the end of the catalogue", TORSVIT_INPUT_REC_SIZE, in);

  in = DesignTask();
  in.Klass_Spring = 0;
  in.UseInpTau = 1;
  in.InpTau = 1500;
  in.D1 = 8;
  in.M1 = 20;
  in.M2 = 60;
  in.AngleN = 30;
  Design("own strength, fine wire", TORSVIT_INPUT_REC_SIZE, in);

  in = DesignTask();
  in.rGhd = 0;
  Design("no allowable stress", TORSVIT_INPUT_REC_SIZE, in);
  in = DesignTask();
  in.M1 = in.M2;
  Design("no moment range", TORSVIT_INPUT_REC_SIZE, in);
  in = DesignTask();
  in.AngleN = 0;
  in.N_SpireX = 0.5;
  in.ScrolBarNs = 9;
  Design("no coils, unknown fraction", TORSVIT_INPUT_REC_SIZE, in);
  Design("wrong size", 1104, DesignTask());
}

static TInputRec VerifyTask(void) {
  TInputRec in = Material(2, 1, TORSVIT_WORKED_MATERIAL);
  in.E = 200000;
  TorsvitVerifyExample(&in);
  in.M1 = 200;
  in.M2 = 700;
  in.AngleN = 45;
  return in;
}

static void VerifyTasks(void) {
  TInputRec in = VerifyTask();
  Check("worked example", TORSVIT_INPUT_REC_SIZE, in);
  in.rGhd = 5000;
  in.Typ_Spring = 2;
  HostSetName(&in.Mat_Spring, HFA);
  Check("51HFA-Sh, the material's limit", TORSVIT_INPUT_REC_SIZE, in);
  in = VerifyTask();
  in.D1 = 8;
  Check("index exactly 3", TORSVIT_INPUT_REC_SIZE, in);
  in.D1 = 22;
  Check("index exactly 10", TORSVIT_INPUT_REC_SIZE, in);
  in.D1 = 24;
  Check("index 11", TORSVIT_INPUT_REC_SIZE, in);
  in.D1 = 6;
  Check("index 2", TORSVIT_INPUT_REC_SIZE, in);
  in = VerifyTask();
  in.rGhd = 0;
  Check("no allowable stress", TORSVIT_INPUT_REC_SIZE, in);
  in = VerifyTask();
  in.Dpr1 = 0;
  Check("no wire", TORSVIT_INPUT_REC_SIZE, in);
  in.D1 = 0;
  Check("no wire, no diameter", TORSVIT_INPUT_REC_SIZE, in);
  in = VerifyTask();
  in.E = 10000;
  Check("twist too large", TORSVIT_INPUT_REC_SIZE, in);
  in.E = 0;
  Check("no modulus", TORSVIT_INPUT_REC_SIZE, in);
  in = VerifyTask();
  in.Klass_Spring = 3;
  Check("no strength", TORSVIT_INPUT_REC_SIZE, in);
  /* A material without a table: one warning (on standard error, or a box
     that returns at once where wine has no display) and no strength. */
  in = VerifyTask();
  in.Typ_Spring = 2;
  HostSetName(&in.Mat_Spring,
              "51\xD5\xD4"
              "A-\xD8"); /* 51ХФA-Ш, a Latin A */
  Check("unknown material", TORSVIT_INPUT_REC_SIZE, in);
  Check("wrong size", 1479, VerifyTask());
}

static TInputRec UserWireTask(void) {
  TInputRec in = Material(2, 1, TORSVIT_WORKED_MATERIAL);
  in.E = 200000;
  TorsvitUserWireExample(&in);
  in.M2 = 300;
  return in;
}

static TInputRec UserCoilsTask(void) {
  TInputRec in = Material(2, 1, TORSVIT_WORKED_MATERIAL);
  in.E = 200000;
  TorsvitUserCoilsExample(&in);
  in.M3 = 400;
  return in;
}

static void UserTasks(void) {
  TInputRec in = UserWireTask();
  Complete("wire given", TORSVIT_INPUT_REC_SIZE, in, TORSVIT_USER_MODE_WIRE);
  in.M2 = 720;
  Complete("working moment above the limit", TORSVIT_INPUT_REC_SIZE, in, TORSVIT_USER_MODE_WIRE);
  in = UserWireTask();
  in.rGhd = 599.9996;
  in.Typ_Spring = 3;
  in.ResursN = 250000;
  Complete("stress rounded, type 3", TORSVIT_INPUT_REC_SIZE, in, TORSVIT_USER_MODE_WIRE);
  in = UserWireTask();
  in.Dpr1 = 0;
  in.T = 2.5;
  Complete("pitch given", TORSVIT_INPUT_REC_SIZE, in, TORSVIT_USER_MODE_PITCH);
  in.D1 = 8;
  Complete("pitch given, index 3", TORSVIT_INPUT_REC_SIZE, in, TORSVIT_USER_MODE_PITCH);
  in = UserCoilsTask();
  Complete("limit moment given", TORSVIT_INPUT_REC_SIZE, in, TORSVIT_USER_MODE_COILS);
  in.T3 = 5600;
  Complete("limit moment given, coils capped", TORSVIT_INPUT_REC_SIZE, in, TORSVIT_USER_MODE_COILS);
  in = UserCoilsTask();
  in.rGhd = 600;
  Complete("allowable stress below the material's", TORSVIT_INPUT_REC_SIZE, in,
           TORSVIT_USER_MODE_COILS);
  in = UserCoilsTask();
  in.Klass_Spring = 3;
  in.Typ_Spring = 2;
  in.D1 = 22;
  Complete("class 3, index exactly 10", TORSVIT_INPUT_REC_SIZE, in, TORSVIT_USER_MODE_COILS);
  Complete("unknown mode", TORSVIT_INPUT_REC_SIZE, UserWireTask(), 3);
  Complete("wrong size", 1104, UserWireTask(), TORSVIT_USER_MODE_WIRE);
}

/* A record whose numbers sit on the edges of the file's number formats. */
static TSpringRec Awkward(void) {
  TSpringRec r;
  memset(&r, 0x3C, sizeof r); /* the unused areas must not show */
  r.typCalc = -2147483647 - 1;
  r.Tau = 0.0625;
  r.RTau = -0.0625;
  r.InpTau = 1.0005;
  r.Ghd = 123456789012345.0625;
  r.rGhd = 0.9995;
  r.Coef_Z = -0.0004;
  r.Ro = 999999999999999.9;
  r.G = 0.00005;
  r.E = 1.5e-7;
  r.Mu = 1234567.8;
  r.Klass_Spring = -1;
  r.Typ_Spring = 2147483647;
  r.UserMaterial = 0;
  r.Clearance = 0.0001;
  r.T = 0.00009999999999999999;
  r.Dpr1 = 0.6666666666666666;
  r.D1 = 1e15;
  r.AngleN = 12345678901234.25;
  r.SpringN = -0.0;
  r.ResursN = 1e300;
  r.Ho = 4.9406564584124654e-324;
  r.AngleI = -90;
  r.M0 = -12.3456;
  r.M1 = 145046.9185;
  r.M2 = 9.9996;
  r.M3 = 1e20;
  r.T0 = 0.0005;
  r.T1 = -0.0005;
  r.T2 = 2.5;
  r.T2p = 0.3333333333333333;
  r.T3 = 9.481271205446415;
  r.N_Spire = 1e-300;
  r.N_SpireA = 0.1;
  r.N_SpireX = 1.7976931348623157e308;
  r.Mass_Spring = 0.000005;
  r.Lr_Spring = 1e-20;
  r.C_Spring = -999.9999;
  HostSetName(&r.Mat_Spring, B2A);
  HostSetName(&r.InpMat_Spring, "");
  r.Other_Material = 2;
  r.ScrolBarNs = 4;
  return r;
}

static void SaveTasks(void) {
  TSpringRec zero, awkward = Awkward();
  memset(&zero, 0, sizeof zero);
  SaveTemp("last spring", TORSVIT_SPRING_REC_SIZE, &gLastRow);
  SaveTemp("all zeros", TORSVIT_SPRING_REC_SIZE, &zero);
  SaveTemp("wrong size", TORSVIT_INPUT_REC_SIZE, &awkward);
  SaveAs("edges of the formats", TORSVIT_SPRING_REC_SIZE, &awkward, "crossbuild-edges.txt",
         "crossbuild-edges.txt");
  SaveAs("Cyrillic name", TORSVIT_SPRING_REC_SIZE, &gLastRow,
         "\xEF\xF0\xF3\xE6\xE8\xED\xE0.txt", /* пружина.txt */
         "\xD0\xBF\xD1\x80\xD1\x83\xD0\xB6\xD0\xB8\xD0\xBD\xD0\xB0.txt");
  SaveAs("empty name", TORSVIT_SPRING_REC_SIZE, &awkward, "", "");
  SaveAs("missing folder", TORSVIT_SPRING_REC_SIZE, &awkward, "no-such-folder/x.txt",
         "no-such-folder/x.txt");
  SaveAs("wrong size", 1103, &awkward, "crossbuild-size.txt", "crossbuild-size.txt");
}

int main(int argc, char** argv) {
  const char* cut;
  if (argc != 4) {
    fprintf(stderr,
            "usage: torsvit_crossbuild LIBRARY OUTPUT nearest|upward|downward|towardzero\n");
    return 2;
  }
  if (strcmp(argv[3], "nearest") == 0) {
    gRounding = FE_TONEAREST;
  } else if (strcmp(argv[3], "upward") == 0) {
    gRounding = FE_UPWARD;
  } else if (strcmp(argv[3], "downward") == 0) {
    gRounding = FE_DOWNWARD;
  } else if (strcmp(argv[3], "towardzero") == 0) {
    gRounding = FE_TOWARDZERO;
  } else {
    fprintf(stderr, "crossbuild: unknown rounding mode %s\n", argv[3]);
    return 2;
  }
  /* torsvit.tmp lies beside the library. */
  cut = strrchr(argv[1], '/');
#ifdef _WIN32
  if (strrchr(argv[1], '\\') > cut) cut = strrchr(argv[1], '\\');
#endif
  snprintf(gTmpPath, sizeof gTmpPath, "%.*storsvit.tmp", cut == NULL ? 0 : (int)(cut - argv[1] + 1),
           argv[1]);
  remove(gTmpPath);

  gLib = HostLoad(argv[1]);
  gOut = fopen(argv[2], "wb");
  if (gOut == NULL) {
    fprintf(stderr, "crossbuild: cannot write %s\n", argv[2]);
    return 2;
  }
  DesignTasks();
  VerifyTasks();
  UserTasks();
  SaveTasks();
  if (fclose(gOut) != 0) {
    fprintf(stderr, "crossbuild: cannot write %s\n", argv[2]);
    return 2;
  }
  return 0;
}
