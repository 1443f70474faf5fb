/* SPDX-License-Identifier: MIT */
/*
 * The handbook's worked examples through the five functions of a built
 * library, as a host calls them: design, verification, the three user
 * calculations and a saved parameter file, every figure the handbook
 * prints compared to the digits it prints.
 *
 *   torsvit_worked LIBRARY
 *
 * The library must lie in a folder of its own: this program writes the
 * examples' small wire catalogue and strength table beside it (a strength
 * of 1600 N/mm² for 2 mm wire and 1800 for 2.5 mm in class 2) and saves
 * its parameter file into the current folder. Exit status 0 when every
 * figure matches, 1 otherwise, 2 when the library cannot be used.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host.h"
#include "support/worked_example.h"

static int gFailures;

/* ---- The examples' tables, written as dBase III ----------------------------- */

static void Put16(unsigned char* p, unsigned v) {
  p[0] = (unsigned char)(v & 0xFF);
  p[1] = (unsigned char)(v >> 8);
}

/* A table of numeric fields of width 8 with 3 decimals: nFields names,
   nRecords records of texts, already right-aligned to 8 characters. */
static int WriteTable(const char* path, int nFields, const char* const* names, int nRecords,
                      const char* const* texts) {
  unsigned char header[32 + 2 * 32 + 1];
  const unsigned headerLength = 32u + 32u * (unsigned)nFields + 1u;
  const unsigned recordLength = 1u + 8u * (unsigned)nFields;
  FILE* f;
  int i, k;
  memset(header, 0, sizeof header);
  header[0] = 0x03;
  header[1] = 125; /* 2025-01-01 */
  header[2] = 1;
  header[3] = 1;
  header[4] = (unsigned char)nRecords;
  Put16(header + 8, headerLength);
  Put16(header + 10, recordLength);
  for (i = 0; i < nFields; ++i) {
    unsigned char* d = header + 32 + 32 * i;
    memcpy(d, names[i], strlen(names[i]));
    d[11] = 'N';
    d[16] = 8;
    d[17] = 3;
  }
  header[headerLength - 1] = 0x0D;
  f = fopen(path, "wb");
  if (f == NULL) return 0;
  fwrite(header, 1, headerLength, f);
  for (k = 0; k < nRecords; ++k) {
    fputc(' ', f);
    for (i = 0; i < nFields; ++i) fwrite(texts[k * nFields + i], 1, 8, f);
  }
  fputc(0x1A, f);
  return fclose(f) == 0;
}

static void WriteTables(const char* dir) {
  static const char* const dpr[] = {"DPR"};
  static const char* const dprRm[] = {"DPR", "RM"};
  static const char* const catalogue[] = {"   1.600", "   1.800", "   2.000", "   2.200",
                                          "   2.500", "   2.800", "   3.000", "   3.200"};
  /* Class 2 uses half of RM. */
  static const char* const strength[] = {"   1.600", "3800.000", "   2.000", "3200.000",
                                         "   2.500", "3600.000", "   3.200", "3300.000"};
  char path[1024];
  if (snprintf(path, sizeof path, "%sspces000.DBF", dir) >= (int)sizeof path ||
      !WriteTable(path, 1, dpr, 8, catalogue))
    goto fail;
  if (snprintf(path, sizeof path, "%sspces001.DBF", dir) >= (int)sizeof path ||
      !WriteTable(path, 2, dprRm, 4, strength))
    goto fail;
  return;
fail:
  fprintf(stderr, "worked: cannot write %s\n", path);
  exit(2);
}

/* ---- Checks --------------------------------------------------------------- */

/* value as printed with `decimals` decimals: within half a unit of the
   last printed digit (and a hair more for the binary value). */
static void Near(const char* example, const char* field, double got, double printed, int decimals) {
  const double tolerance = 0.5 * pow(10.0, -decimals) * (1 + 1e-9);
  if (fabs(got - printed) <= tolerance) return;
  ++gFailures;
  printf("FAIL %s: %s is %.17g, printed %.*f\n", example, field, got, decimals, printed);
}

static void Code(const char* example, unsigned got, unsigned expected) {
  if (got == expected) return;
  ++gFailures;
  printf("FAIL %s: result %u, expected %u\n", example, got, expected);
}

static TInputRec Material(void) {
  TInputRec in;
  memset(&in, 0, sizeof in);
  in.E = 200000;
  in.Ro = 7850;
  in.Klass_Spring = 2;
  in.Typ_Spring = 1;
  in.ResursN = 1000000;
  HostSetName(&in.Mat_Spring, "65\xC3"); /* 65Г */
  return in;
}

static void Design(const TTorsvit* lib) {
  static TSpringRec rows[TORSVIT_DESIGN_ROWS];
  const char* const ex = "design";
  TInputRec in = Material();
  const TSpringRec* r = &rows[0];
  TorsvitWorkedTask(&in);
  Code(ex, lib->Projekt(TORSVIT_INPUT_REC_SIZE, in, rows, 0), TORSVIT_PROJEKT_OK);
  Near(ex, "Dpr1", r->Dpr1, 2.5, 3);
  Near(ex, "Ghd", r->Ghd, 1000, 3);
  Near(ex, "M3", r->M3, 1363.54, 2);
  Near(ex, "C_Spring", r->C_Spring, 121.4286, 4);
  Near(ex, "T", r->T, 3.0, 3);
  Near(ex, "N_Spire", r->N_Spire, 22.5, 3);
  Near(ex, "Coef_Z", r->Coef_Z, 5.39683, 5);
  Near(ex, "T1", r->T1, 92.647, 3);
  Near(ex, "T2", r->T2, 185.294, 3);
  Near(ex, "T3", r->T3, 252.656, 3);
  Near(ex, "Ho", r->Ho, 67.5, 3);
  Near(ex, "Lr_Spring", r->Lr_Spring, 1260, 3);
  Near(ex, "Mass_Spring", r->Mass_Spring, 0.0247275, 7);
  Near(ex, "SpringN", r->SpringN, 9, 0);
  /* The next catalogue wire is the next row. */
  Near(ex, "row 1 Dpr1", rows[1].Dpr1, 2.8, 3);
}

static void Verify(const TTorsvit* lib) {
  TSpringRec r;
  const char* const ex = "verify";
  TInputRec in = Material();
  TorsvitVerifyExample(&in);
  in.M1 = 200; /* replaced by M0 */
  in.M2 = 700; /* cleared */
  in.AngleN = 45;
  Code(ex, lib->Verify(TORSVIT_INPUT_REC_SIZE, in, &r), TORSVIT_VERIFY_OK);
  Near(ex, "T", r.T, 2.5, 3);
  Near(ex, "N_Spire", r.N_Spire, 10, 3);
  Near(ex, "C_Spring", r.C_Spring, 48.3556, 4);
  Near(ex, "Coef_Z", r.Coef_Z, 4.83556, 5);
  Near(ex, "Ho", r.Ho, 25, 3);
  Near(ex, "Lr_Spring", r.Lr_Spring, 576, 3);
  Near(ex, "T0", r.T0, 103.401, 3);
  Near(ex, "T1", r.T1, 103.401, 3);
  Near(ex, "M1", r.M1, 500, 3);
  Near(ex, "M3", r.M3, 718.111, 3);
  Near(ex, "T3", r.T3, 148.506, 3);
  Near(ex, "M2", r.M2, 0, 3);
  Near(ex, "T2", r.T2, 0, 3);
  Near(ex, "T2p", r.T2p, 0, 3);
  Near(ex, "Mass_Spring", r.Mass_Spring, 0.0090432, 7);
  Near(ex, "SpringN", r.SpringN, 9, 0);
}

static void UserWireOrPitch(const TTorsvit* lib, int32_t mode) {
  TSpringRec r;
  const char* const ex = mode == TORSVIT_USER_MODE_WIRE ? "user, wire given" : "user, pitch given";
  TInputRec in = Material();
  TorsvitUserWireExample(&in);
  if (mode == TORSVIT_USER_MODE_PITCH) {
    in.Dpr1 = 0;
    in.T = 2.5;
  }
  Code(ex, lib->User(TORSVIT_INPUT_REC_SIZE, in, mode, &r), TORSVIT_USER_OK);
  Near(ex, "Dpr1", r.Dpr1, 2, 3);
  Near(ex, "M3", r.M3, 718.111, 3);
  Near(ex, "C_Spring", r.C_Spring, 48.3556, 4);
  Near(ex, "Coef_Z", r.Coef_Z, 4.83556, 5);
  Near(ex, "T1", r.T1, 41.3603, 4);
  Near(ex, "T2", r.T2, 103.401, 3);
  Near(ex, "T3", r.T3, 148.506, 3);
  Near(ex, "T", r.T, 2.5, 3);
  Near(ex, "Ho", r.Ho, 25, 3);
  Near(ex, "Lr_Spring", r.Lr_Spring, 576, 3);
  Near(ex, "Mass_Spring", r.Mass_Spring, 0.0090432, 7);
  Near(ex, "Ghd", r.Ghd, 1000, 3);
  in.M2 = 720; /* above the limit moment */
  Code("user, working moment above the limit", lib->User(TORSVIT_INPUT_REC_SIZE, in, mode, &r),
       TORSVIT_USER_FAILED);
}

static void UserCoils(const TTorsvit* lib) {
  TSpringRec r;
  const char* const ex = "user, limit moment given";
  TInputRec in = Material();
  TorsvitUserCoilsExample(&in);
  Code(ex, lib->User(TORSVIT_INPUT_REC_SIZE, in, TORSVIT_USER_MODE_COILS, &r), TORSVIT_USER_OK);
  Near(ex, "Coef_Z", r.Coef_Z, 5, 3);
  Near(ex, "T1", r.T1, 40, 3);
  Near(ex, "T2", r.T2, 80, 3);
  Near(ex, "Ghd", r.Ghd, 835.525, 3);
  Near(ex, "C_Spring", r.C_Spring, 48.3556, 4);
  Near(ex, "N_Spire", r.N_Spire, 10, 3);
  Near(ex, "Ho", r.Ho, 25, 3);
  Near(ex, "Lr_Spring", r.Lr_Spring, 576, 3);
  Near(ex, "Mass_Spring", r.Mass_Spring, 0.0090432, 7);
  in.rGhd = 1000; /* below the material's limit of 1140 */
  Code("user, allowable stress below the material's",
       lib->User(TORSVIT_INPUT_REC_SIZE, in, TORSVIT_USER_MODE_COILS, &r), TORSVIT_USER_FAILED);
}

/* The parameter file's example lines, written where the regional decimal
   separator is a point. */
static void ParamFile(const TTorsvit* lib) {
  static const char* const lines[] = {"typCalc 2\r\n",         "Tau 0,000\r\n",
                                      "Ro 7850\r\n",           "Mu 0,300\r\n",
                                      "Clearance 0.5\r\n",     "Mass_Spring 0,02473\r\n",
                                      "Mat_Spring 65\xC3\r\n", "Other_Material 0\r\n"};
  const char* const name = "worked-example.txt";
  TSpringRec r;
  TRecString fileName;
  char text[4096];
  size_t n = 0, i;
  FILE* f;
  memset(&r, 0, sizeof r);
  r.typCalc = 2;
  r.Ro = 7850;
  r.Mu = 0.3;
  r.Clearance = 0.5;
  r.Mass_Spring = 0.0247275;
  HostSetName(&r.Mat_Spring, "65\xC3");
  HostSetName(&fileName, name);
  Code("parameter file", lib->SaveUse(TORSVIT_SPRING_REC_SIZE, r, 0, &fileName), 1);
  f = HostOpenUtf8(name);
  if (f != NULL) {
    n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    HostRemoveUtf8(name);
  }
  text[n] = '\0';
  for (i = 0; i < sizeof lines / sizeof lines[0]; ++i) {
    /* Each line whole: at the start of the file or after a line end. */
    const char* at = strstr(text, lines[i]);
    while (at != NULL && at != text && at[-1] != '\n') at = strstr(at + 1, lines[i]);
    if (at == NULL) {
      ++gFailures;
      printf("FAIL parameter file: no line \"%.*s\"\n", (int)strlen(lines[i]) - 2, lines[i]);
    }
  }
}

/* Before any calculation has told the library where it lies: the
   temporary file still goes beside it, and a wrong size writes none. */
static void SaveTmpFirst(const TTorsvit* lib, const char* dir) {
  static const char zeroFile[] =
      "typCalc 0\r\nTau 0,000\r\nRTau 0,000\r\nInpTau 0,000\r\nGhd 0,000\r\nrGhd 0,000\r\n"
      "Coef_Z 0,000\r\nRo 0\r\nG 0\r\nE 0\r\nMu 0,000\r\nKlass_Spring 0\r\nTyp_Spring 0\r\n"
      "UserMaterial 0\r\nClearance 0\r\nT 0\r\nDpr1 0\r\nD1 0\r\nAngleN 0\r\nSpringN 0\r\n"
      "ResursN 0\r\nHo 0\r\nAngleI 0\r\nM0 0,000\r\nM1 0,000\r\nM2 0,000\r\nM3 0,000\r\n"
      "T0 0,000\r\nT1 0,000\r\nT2 0,000\r\nT2p 0,000\r\nT3 0,000\r\nN_Spire 0\r\n"
      "N_SpireA 0\r\nN_SpireX 0\r\nMass_Spring 0,00000\r\nLr_Spring 0,000\r\nC_Spring 0,000\r\n"
      "Mat_Spring \r\nInpMat_Spring \r\nOther_Material 0\r\nScrolBarNs 0\r\n#\r\n";
  TSpringRec zero;
  char path[1024], text[1024];
  size_t n = 0;
  FILE* f;
  memset(&zero, 0, sizeof zero);
  if (snprintf(path, sizeof path, "%storsvit.tmp", dir) >= (int)sizeof path) {
    fprintf(stderr, "worked: folder name too long: %s\n", dir);
    exit(2);
  }
  HostRemoveUtf8(path);
  Code("temporary file, wrong size", lib->SaveTmp(TORSVIT_INPUT_REC_SIZE, zero, 0), 0);
  f = HostOpenUtf8(path);
  if (f != NULL) {
    fclose(f);
    ++gFailures;
    printf("FAIL temporary file, wrong size: %s written\n", path);
  }
  Code("temporary file", lib->SaveTmp(TORSVIT_SPRING_REC_SIZE, zero, 0), 1);
  f = HostOpenUtf8(path);
  if (f != NULL) {
    n = fread(text, 1, sizeof text, f);
    fclose(f);
    HostRemoveUtf8(path);
  }
  if (n != sizeof zeroFile - 1 || memcmp(text, zeroFile, n) != 0) {
    ++gFailures;
    printf("FAIL temporary file: %s holds %u bytes, not the all-zero record's 43 lines\n", path,
           (unsigned)n);
  }
}

int main(int argc, char** argv) {
  char dir[1024];
  const char* cut;
  TTorsvit lib;
  if (argc != 2) {
    fprintf(stderr, "usage: torsvit_worked LIBRARY\n");
    return 2;
  }
  cut = strrchr(argv[1], '/');
#ifdef _WIN32
  if (strrchr(argv[1], '\\') > cut) cut = strrchr(argv[1], '\\');
#endif
  snprintf(dir, sizeof dir, "%.*s", cut == NULL ? 0 : (int)(cut - argv[1] + 1), argv[1]);
  WriteTables(dir);
  lib = HostLoad(argv[1]);
  SaveTmpFirst(&lib, dir);
  Design(&lib);
  Verify(&lib);
  UserWireOrPitch(&lib, TORSVIT_USER_MODE_WIRE);
  UserWireOrPitch(&lib, TORSVIT_USER_MODE_PITCH);
  UserCoils(&lib);
  ParamFile(&lib);
  if (gFailures != 0) {
    printf("%d figures differ from the worked examples\n", gFailures);
    return 1;
  }
  printf("every figure of the worked examples as printed\n");
  return 0;
}
