/* SPDX-License-Identifier: MIT */
/*
 * torsvit.h — calculation library for cylindrical helical torsion springs
 * wound from round wire.
 *
 * A host program loads torsvit.dll (32-bit Windows, stdcall exports) or
 * libtorsvit.so (Linux, C linkage) and calls five functions:
 *
 *   ECTQNPROJEKT   design: up to 20 candidate springs, walking up the
 *                  catalogue of standard wire diameters
 *   ECTQNVERIFY    verify a spring whose geometry is given
 *   ECTQNUSER      complete a spring from what the designer fixed
 *                  (mode 0: wire given, 1: pitch given, 2: limit moment and
 *                  its angle given)
 *   ECTQNPSAVETMP  save a spring record as "torsvit.tmp" beside the library
 *   ECTQNPSAVEUSE  save a spring record under a file name the caller gives
 *
 * Units everywhere: lengths and diameters in mm, moments in N·mm, angles in
 * degrees of twist, stresses and moduli in N/mm², stiffness in N·mm per
 * degree. The library converts no units.
 *
 * Material data come from dBase tables beside the library: the wire
 * catalogue spces000.DBF (field DPR) and the strength tables spces001.DBF to
 * spces004.DBF (fields DPR and RM).
 *
 * Threading: the library keeps one set of working records for the whole
 * process. Call it from one thread at a time and never re-enter it.
 *
 * Floating point: every function masks floating-point exceptions for its own
 * duration and restores the caller's control words on return; no C++
 * exception leaves the library. An internal fault that is not a result of
 * the calculation answers with the function's "input not processed" code
 * (see the result codes below), never with 0.
 *
 * Worked example (design, on the shipped wire catalogue):
 *
 *   TInputRec in;  TSpringRec rows[20];
 *   memset(&in, 0, sizeof in);
 *   in.M1 = 500; in.M2 = 1000; in.AngleN = 90;     working angle 90°
 *   in.D1 = 20;  in.rGhd = 1000;                   outer Ø 20 mm, 1000 N/mm²
 *   in.E = 200000; in.Ro = 7850; in.Clearance = 0.5;
 *   in.Klass_Spring = 1; in.Typ_Spring = 1; in.ScrolBarNs = 3;  half coils
 *   in.UseInpTau = 1; in.InpTau = 1800;            strength given, no table
 *   if (ECTQNPROJEKT(sizeof in, in, rows, 0) == TORSVIT_PROJEKT_OK)
 *     rows[0] is the thinnest admissible wire: 2.5 mm with M3 = 1363.54 N·mm,
 *     22.5 coils, T1/T2/T3 = 92.647°/185.294°/252.656°, body length 67.5 mm.
 *   With UseInpTau = 0 the strength comes from the shipped tables by class
 *   and type instead, and the first candidate is a 3.5 mm wire.
 */
#ifndef TORSVIT_TORSVIT_H
#define TORSVIT_TORSVIT_H

#include <stddef.h>
#include <stdint.h>

/* TORSVIT_VERSION_MAJOR/MINOR/PATCH, TORSVIT_VERSION ("1.2.3") */
#include <torsvit/version.h>

/* ---- Export and calling convention ------------------------------------ */

#if defined(_WIN32)
#define TORSVIT_CALL __stdcall
#if defined(TORSVIT_BUILDING)
#define TORSVIT_EXPORT __declspec(dllexport)
#else
#define TORSVIT_EXPORT __declspec(dllimport)
#endif
#else
#define TORSVIT_CALL
#if defined(TORSVIT_BUILDING)
#define TORSVIT_EXPORT __attribute__((visibility("default")))
#else
#define TORSVIT_EXPORT
#endif
#endif

#ifdef __cplusplus
#define TORSVIT_API extern "C" TORSVIT_EXPORT
#else
#define TORSVIT_API extern TORSVIT_EXPORT
#endif

/* A compile-time check that works in C99 and C++ alike. */
#define TORSVIT_CHECK(name, cond) typedef char torsvit_check_##name[(cond) ? 1 : -1]

/* ---- Record string ----------------------------------------------------- */

/* 256 bytes: a length byte (0..255) and up to 255 Windows-1251 characters.
   Only the first Length characters count; the bytes behind them are ignored
   on input. */
typedef struct TRecString {
  uint8_t Length;
  uint8_t Chars[255];
} TRecString;

/* ---- TSpringRec: 1104 bytes -------------------------------------------- */

/* The record of every result and of every save. "Filled by" says which step
   gives a field its value in a record that a calculation returns:
   transfer = copied from TInputRec (doubles of 0.0001 or less become 0),
   calc = computed, none = always 0 in a returned record (the host's value
   only travels through the saves). */
typedef struct TSpringRec {
  double Tau;            /*    0 stress value of the task, N/mm²; carried (transfer) */
  double RTau;           /*    8 stress value of the task, N/mm²; carried (transfer) */
  double InpTau;         /*   16 strength the designer entered, N/mm² (transfer) */
  double G;              /*   24 shear modulus, N/mm²; carried (transfer) */
  double Ro;             /*   32 density of the mass formula, kg/m³ (transfer) */
  double E;              /*   40 elastic modulus, N/mm² (transfer) */
  double Mu;             /*   48 material constant; carried (transfer) */
  double rGhd;           /*   56 allowable stress the designer gives, N/mm² (transfer) */
  double Ghd;            /*   64 allowable stress used / stress reported, N/mm² (transfer, calc) */
  double Coef_Z;         /*   72 stiffness of the whole spring, N·mm/° (calc) */
  int32_t Klass_Spring;  /*   80 spring class 1..3 (transfer) */
  int32_t Typ_Spring;    /*   84 spring type 1..4 (transfer) */
  int32_t UserMaterial;  /*   88 host's field, saved only (none) */
  int32_t typCalc;       /*   92 host's kind of calculation; carried (transfer) */
  uint8_t Unused1[256];  /*   96 never read or written but in whole copies (none) */
  double Clearance;      /*  352 gap between neighbouring coils, mm (transfer) */
  double T;              /*  360 pitch, Dpr1 + Clearance, mm (transfer, calc) */
  double Dpr1;           /*  368 wire diameter, mm (transfer; design and mode 1 compute it) */
  double D1;             /*  376 outer diameter of the spring, mm (transfer) */
  double AngleN;         /*  384 working angle as given, ° (transfer) */
  double SpringN;        /*  392 service figure round(ResursN/100000 - 1) (calc) */
  double ResursN;        /*  400 required number of load cycles (transfer) */
  double Ho;             /*  408 body length in the free state, N_Spire·T, mm (calc) */
  int32_t AngleI;        /*  416 host's field, saved only (none) */
  uint8_t Pad1[4];       /*  420 padding (none) */
  double M0;             /*  424 working moment the verification starts from, N·mm (transfer) */
  double M1;             /*  432 first working moment, N·mm (transfer; verify replaces it by M0) */
  double M2;             /*  440 second working moment, N·mm (transfer; verify clears it) */
  double M3;             /*  448 limit moment, N·mm (transfer, calc) */
  double T0;             /*  456 twist at M0, ° (transfer; verify computes it) */
  double T1;             /*  464 twist at M1, ° (transfer, calc) */
  double T2;             /*  472 twist at M2, ° (calc) */
  double T3;             /*  480 twist at M3, ° (transfer, calc) */
  double T2p;            /*  488 working angle between M1 and M2, ° (transfer from AngleN) */
  double N_Spire;        /*  496 number of coils (transfer, calc) */
  double N_SpireA;       /*  504 additional coils (transfer) */
  double N_SpireX;       /*  512 additional coils (transfer) */
  double Mass_Spring;    /*  520 mass figure, Lr·Dpr1·Ro/10⁹ (calc) */
  double Lr_Spring;      /*  528 wire length figure, (D1-Dpr1)·3.2·N_Spire, mm (calc) */
  double C_Spring;       /*  536 stiffness of one coil, N·mm/° (calc) */
  TRecString Mat_Spring; /*  544 material name, Windows-1251 (transfer) */
  TRecString InpMat_Spring; /*  800 material name the designer entered (transfer) */
  uint8_t Other_Material;   /* 1056 host's flag, saved only (none) */
  uint8_t Pad2[3];          /* 1057 padding (none) */
  int32_t ScrolBarNs; /* 1060 coil fraction of the design: 1→0, 2→¼, 3→½, 4→¾ (transfer) */
  uint8_t Unused2[40]; /* 1064 never read or written but in whole copies (none) */
} TSpringRec;

/* ---- TInputRec: 1480 bytes --------------------------------------------- */

/* The designer's task. Areas named NotReadN are never looked at. */
typedef struct TInputRec {
  double Tau;               /*    0 */
  double RTau;              /*    8 */
  double InpTau;            /*   16 own strength, N/mm²; used as it stands when UseInpTau */
  double G;                 /*   24 */
  double Ro;                /*   32 density, kg/m³ */
  double E;                 /*   40 elastic modulus, N/mm² */
  double Mu;                /*   48 */
  double rGhd;              /*   56 allowable stress, N/mm² */
  double Ghd;               /*   64 */
  uint8_t NotRead1[8];      /*   72 */
  TRecString Mat_Spring;    /*   80 material name, Windows-1251 */
  uint8_t NotRead2[256];    /*  336 */
  int32_t typCalc;          /*  592 */
  uint8_t NotRead3[260];    /*  596 */
  int32_t Klass_Spring;     /*  856 spring class 1..3 */
  int32_t Typ_Spring;       /*  860 spring type 1..4 */
  uint8_t UseInpTau;        /*  864 nonzero: strength = InpTau, no table is read */
  uint8_t NotRead4[7];      /*  865 */
  double Clearance;         /*  872 gap between coils, mm */
  double Dpr1;              /*  880 wire diameter, mm (verify, user modes 0 and 2) */
  uint8_t NotRead5[8];      /*  888 */
  double D1;                /*  896 outer diameter, mm */
  uint8_t NotRead6[16];     /*  904 */
  double AngleN;            /*  920 working angle between M1 and M2, ° (also gives T2p) */
  double N_Spire;           /*  928 number of coils (verify, user modes 0 and 1) */
  double T;                 /*  936 pitch, mm (user mode 1) */
  double ResursN;           /*  944 required load cycles */
  uint8_t NotRead7[8];      /*  952 */
  double M0;                /*  960 working moment of the verification, N·mm */
  double M1;                /*  968 first working moment, N·mm */
  double M2;                /*  976 second working moment, N·mm */
  double M3;                /*  984 limit moment, N·mm (user mode 2) */
  double T0;                /*  992 */
  double T1;                /* 1000 */
  uint8_t NotRead8[8];      /* 1008 */
  double T3;                /* 1016 twist at M3, ° (user mode 2) */
  uint8_t NotRead9[88];     /* 1024 */
  TRecString InpMat_Spring; /* 1112 */
  uint8_t NotRead10[24];    /* 1368 */
  double N_SpireX;          /* 1392 additional coils (design, verify) */
  uint8_t NotRead11[8];     /* 1400 */
  double N_SpireA;          /* 1408 additional coils (verify) */
  uint8_t NotRead12[12];    /* 1416 */
  int32_t ScrolBarNs;       /* 1428 coil fraction choice 1..4 (design) */
  uint8_t NotRead13[48];    /* 1432 */
} TInputRec;

#define TORSVIT_SPRING_REC_SIZE 1104
#define TORSVIT_INPUT_REC_SIZE 1480
#define TORSVIT_DESIGN_ROWS 20

/* ---- Result codes ------------------------------------------------------- */

/* ECTQNPROJEKT */
#define TORSVIT_PROJEKT_OK 0        /* Rows holds all 20 rows of the search state */
#define TORSVIT_PROJEKT_NONE 1      /* the search kept no candidate */
#define TORSVIT_PROJEKT_TRANSFER 2  /* input not processed (also: internal fault) */
#define TORSVIT_PROJEKT_SIZE 3      /* Size is not 1480 */
#define TORSVIT_PROJEKT_NO_STRESS 4 /* rGhd is 0.0001 or less; no trial made */

/* ECTQNVERIFY */
#define TORSVIT_VERIFY_OK 0         /* the spring is admissible; Row holds it */
#define TORSVIT_VERIFY_TRANSFER 2   /* input not processed (also: internal fault) */
#define TORSVIT_VERIFY_SIZE 3       /* Size is not 1480 */
#define TORSVIT_VERIFY_INDEX_HIGH 4 /* spring index above 10 */
#define TORSVIT_VERIFY_INDEX_LOW 5  /* spring index below 3 */
#define TORSVIT_VERIFY_NO_STRESS 6  /* rGhd below 0.0001 */
#define TORSVIT_VERIFY_NO_FACTOR 7  /* no stress correction factor for the index */
#define TORSVIT_VERIFY_TWIST 8      /* the twist-angle test failed */

/* ECTQNUSER */
#define TORSVIT_USER_OK 0 /* the spring is admissible; Row holds it */
#define TORSVIT_USER_FAILED                                               \
  1                         /* input not processed, Mode not 0..2, spring \
                               inadmissible (also: internal fault) */
#define TORSVIT_USER_SIZE 2 /* Size is not 1480 */

/* ECTQNUSER modes */
#define TORSVIT_USER_MODE_WIRE 0  /* D1, Dpr1, N_Spire given */
#define TORSVIT_USER_MODE_PITCH 1 /* D1, T, N_Spire given; Dpr1 = T - Clearance */
#define TORSVIT_USER_MODE_COILS 2 /* D1, Dpr1, M3 and T3 given */

/* ---- The five functions ------------------------------------------------ */

/* Design. Reads Input (see TInputRec); on a good Size clears the first
   record of Rows, on code 0 writes all 20 records of Rows (rows the search
   did not write this time keep what earlier searches put there). Unused is
   not read. Codes: TORSVIT_PROJEKT_*. The callee removes 1492 bytes. */
TORSVIT_API uint8_t TORSVIT_CALL ECTQNPROJEKT(int32_t Size, TInputRec Input, TSpringRec* Rows,
                                              int32_t Unused);

/* Verification. On code 0 Row holds the completed spring; on codes 4..8
   Row is all zeros; on codes 2 and 3 Row is untouched. The callee removes
   1488 bytes. */
TORSVIT_API uint8_t TORSVIT_CALL ECTQNVERIFY(int32_t Size, TInputRec Input, TSpringRec* Row);

/* User calculation in the given Mode (TORSVIT_USER_MODE_*). On a good Size
   Row is cleared; on code 0 it holds the spring. The callee removes 1492
   bytes. */
TORSVIT_API uint8_t TORSVIT_CALL ECTQNUSER(int32_t Size, TInputRec Input, int32_t Mode,
                                           TSpringRec* Row);

/* The two saves write the 43-line parameter file, lines ended by CR LF.
   Its general-format numbers carry the regional decimal separator, its
   fixed-format ones a comma. The regional separator is, on Windows, the
   user's regional settings when the DLL was loaded; on Linux, the numeric
   locale the environment names when the save runs (LC_ALL, else
   LC_NUMERIC, else LANG), whatever the host passed to setlocale and
   whether it linked the library or opened it with dlopen. A locale the
   system lacks, or a separator that is not one ASCII character, gives a
   point. */

/* Save Spring as "torsvit.tmp" in the library's directory. Returns 1 when
   Size is 1104 and the whole file was written; 0 otherwise (an earlier file
   of that name is then left as it was). Extra is not read. The callee
   removes 1112 bytes. */
TORSVIT_API uint8_t TORSVIT_CALL ECTQNPSAVETMP(int32_t Size, TSpringRec Spring, int32_t Extra);

/* Save Spring under FileName (a record string; a relative path is relative
   to the current directory). Returns 1 when Size is 1104 and the whole
   file was written; 0 otherwise, also for an empty name (an earlier file
   is then left as it was). The callee removes 1116 bytes. */
TORSVIT_API uint8_t TORSVIT_CALL ECTQNPSAVEUSE(int32_t Size, TSpringRec Spring, int32_t Extra,
                                               const TRecString* FileName);

/* ---- Layout checks ------------------------------------------------------ */

#define TORSVIT_AT(T, f, off) TORSVIT_CHECK(T##_##f, offsetof(T, f) == (off))

TORSVIT_CHECK(string_size, sizeof(TRecString) == 256);
TORSVIT_CHECK(spring_size, sizeof(TSpringRec) == TORSVIT_SPRING_REC_SIZE);
TORSVIT_CHECK(input_size, sizeof(TInputRec) == TORSVIT_INPUT_REC_SIZE);

TORSVIT_AT(TSpringRec, Tau, 0);
TORSVIT_AT(TSpringRec, RTau, 8);
TORSVIT_AT(TSpringRec, InpTau, 16);
TORSVIT_AT(TSpringRec, G, 24);
TORSVIT_AT(TSpringRec, Ro, 32);
TORSVIT_AT(TSpringRec, E, 40);
TORSVIT_AT(TSpringRec, Mu, 48);
TORSVIT_AT(TSpringRec, rGhd, 56);
TORSVIT_AT(TSpringRec, Ghd, 64);
TORSVIT_AT(TSpringRec, Coef_Z, 72);
TORSVIT_AT(TSpringRec, Klass_Spring, 80);
TORSVIT_AT(TSpringRec, Typ_Spring, 84);
TORSVIT_AT(TSpringRec, UserMaterial, 88);
TORSVIT_AT(TSpringRec, typCalc, 92);
TORSVIT_AT(TSpringRec, Unused1, 96);
TORSVIT_AT(TSpringRec, Clearance, 352);
TORSVIT_AT(TSpringRec, T, 360);
TORSVIT_AT(TSpringRec, Dpr1, 368);
TORSVIT_AT(TSpringRec, D1, 376);
TORSVIT_AT(TSpringRec, AngleN, 384);
TORSVIT_AT(TSpringRec, SpringN, 392);
TORSVIT_AT(TSpringRec, ResursN, 400);
TORSVIT_AT(TSpringRec, Ho, 408);
TORSVIT_AT(TSpringRec, AngleI, 416);
TORSVIT_AT(TSpringRec, Pad1, 420);
TORSVIT_AT(TSpringRec, M0, 424);
TORSVIT_AT(TSpringRec, M1, 432);
TORSVIT_AT(TSpringRec, M2, 440);
TORSVIT_AT(TSpringRec, M3, 448);
TORSVIT_AT(TSpringRec, T0, 456);
TORSVIT_AT(TSpringRec, T1, 464);
TORSVIT_AT(TSpringRec, T2, 472);
TORSVIT_AT(TSpringRec, T3, 480);
TORSVIT_AT(TSpringRec, T2p, 488);
TORSVIT_AT(TSpringRec, N_Spire, 496);
TORSVIT_AT(TSpringRec, N_SpireA, 504);
TORSVIT_AT(TSpringRec, N_SpireX, 512);
TORSVIT_AT(TSpringRec, Mass_Spring, 520);
TORSVIT_AT(TSpringRec, Lr_Spring, 528);
TORSVIT_AT(TSpringRec, C_Spring, 536);
TORSVIT_AT(TSpringRec, Mat_Spring, 544);
TORSVIT_AT(TSpringRec, InpMat_Spring, 800);
TORSVIT_AT(TSpringRec, Other_Material, 1056);
TORSVIT_AT(TSpringRec, Pad2, 1057);
TORSVIT_AT(TSpringRec, ScrolBarNs, 1060);
TORSVIT_AT(TSpringRec, Unused2, 1064);

TORSVIT_AT(TInputRec, Tau, 0);
TORSVIT_AT(TInputRec, RTau, 8);
TORSVIT_AT(TInputRec, InpTau, 16);
TORSVIT_AT(TInputRec, G, 24);
TORSVIT_AT(TInputRec, Ro, 32);
TORSVIT_AT(TInputRec, E, 40);
TORSVIT_AT(TInputRec, Mu, 48);
TORSVIT_AT(TInputRec, rGhd, 56);
TORSVIT_AT(TInputRec, Ghd, 64);
TORSVIT_AT(TInputRec, NotRead1, 72);
TORSVIT_AT(TInputRec, Mat_Spring, 80);
TORSVIT_AT(TInputRec, NotRead2, 336);
TORSVIT_AT(TInputRec, typCalc, 592);
TORSVIT_AT(TInputRec, NotRead3, 596);
TORSVIT_AT(TInputRec, Klass_Spring, 856);
TORSVIT_AT(TInputRec, Typ_Spring, 860);
TORSVIT_AT(TInputRec, UseInpTau, 864);
TORSVIT_AT(TInputRec, NotRead4, 865);
TORSVIT_AT(TInputRec, Clearance, 872);
TORSVIT_AT(TInputRec, Dpr1, 880);
TORSVIT_AT(TInputRec, NotRead5, 888);
TORSVIT_AT(TInputRec, D1, 896);
TORSVIT_AT(TInputRec, NotRead6, 904);
TORSVIT_AT(TInputRec, AngleN, 920);
TORSVIT_AT(TInputRec, N_Spire, 928);
TORSVIT_AT(TInputRec, T, 936);
TORSVIT_AT(TInputRec, ResursN, 944);
TORSVIT_AT(TInputRec, NotRead7, 952);
TORSVIT_AT(TInputRec, M0, 960);
TORSVIT_AT(TInputRec, M1, 968);
TORSVIT_AT(TInputRec, M2, 976);
TORSVIT_AT(TInputRec, M3, 984);
TORSVIT_AT(TInputRec, T0, 992);
TORSVIT_AT(TInputRec, T1, 1000);
TORSVIT_AT(TInputRec, NotRead8, 1008);
TORSVIT_AT(TInputRec, T3, 1016);
TORSVIT_AT(TInputRec, NotRead9, 1024);
TORSVIT_AT(TInputRec, InpMat_Spring, 1112);
TORSVIT_AT(TInputRec, NotRead10, 1368);
TORSVIT_AT(TInputRec, N_SpireX, 1392);
TORSVIT_AT(TInputRec, NotRead11, 1400);
TORSVIT_AT(TInputRec, N_SpireA, 1408);
TORSVIT_AT(TInputRec, NotRead12, 1416);
TORSVIT_AT(TInputRec, ScrolBarNs, 1428);
TORSVIT_AT(TInputRec, NotRead13, 1432);

#endif /* TORSVIT_TORSVIT_H */
