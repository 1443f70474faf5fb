/* SPDX-License-Identifier: MIT */
/*
 * torsvit/context.h — the context interface of the torsion spring library,
 * for new hosts: libtorsvitctx.so (Linux) and torsvitctx.dll (Win32).
 *
 * It computes what the five classic functions of torsvit.h compute, on the
 * same records (TInputRec in, TSpringRec out) and with the same figures, byte
 * for byte, but without their limits:
 *
 *   - every call works in a context that the host makes and frees; a
 *     context has its own tables folder and its own working records, so a
 *     process may hold any number of them, each used from its own thread;
 *   - the design search says how many candidates it found and writes only
 *     those rows;
 *   - a table the library cannot open is reported as data (the warnings of
 *     the context's last call), never in a message box or on stderr;
 *   - saves go to a path the caller names in UTF-8, never beside the library;
 *   - every result code has a text (torsvit_message), and the library's
 *     version can be asked at run time (torsvit_version).
 *
 * Units everywhere: lengths and diameters in mm, moments in N·mm, angles in
 * degrees of twist, stresses and moduli in N/mm², stiffness in N·mm per
 * degree, density in kg/m³. The record fields, their units and which step
 * fills them are documented in torsvit.h.
 *
 * Result codes: every function that can fail returns an int; 0 (or a count,
 * for torsvit_design) means success, a negative TORSVIT_E_* code failure.
 * The codes are the same for every function; torsvit_message(code) gives
 * the text.
 *
 * Ownership: the host owns every record it passes; the library reads input
 * records and writes output records only during the call and keeps no
 * pointer to them. Texts the library returns (const char *) belong to the
 * library: those of torsvit_version and torsvit_message live as long as
 * the library stays loaded, those of a context until the next call on that
 * context or its torsvit_context_free.
 *
 * Threads: a context is used by one thread at a time (the host keeps two
 * threads off the same context); different contexts may be used from
 * different threads at the same time, with no lock between them.
 * torsvit_version and torsvit_message may be called from any thread.
 *
 * Floating point: every call masks the floating-point exceptions for its
 * own duration and gives the caller's control words back; no C++ exception
 * and no trap leaves the library. A fault inside a call answers
 * TORSVIT_E_INTERNAL (or TORSVIT_E_NO_MEMORY).
 *
 * Calling convention: the platform's C convention (cdecl on 32-bit
 * Windows), exported by name.
 *
 * Worked example (design, strength given, catalogue from the shipped tables
 * beside the library):
 *
 *   torsvit_context *ctx;
 *   TInputRec in;  TSpringRec rows[TORSVIT_DESIGN_ROWS];
 *   if (torsvit_context_new(NULL, &ctx) != TORSVIT_OK) return 1;
 *   memset(&in, 0, sizeof in);
 *   in.M1 = 500; in.M2 = 1000; in.AngleN = 90; in.D1 = 20; in.rGhd = 1000;
 *   in.E = 200000; in.Ro = 7850; in.Clearance = 0.5; in.ScrolBarNs = 3;
 *   in.Klass_Spring = 1; in.Typ_Spring = 1; in.UseInpTau = 1; in.InpTau = 1800;
 *   int n = torsvit_design(ctx, &in, rows);
 *     n is 2: rows[0] a 2.5 mm wire with 22.5 coils and M3 = 1363.54 N·mm,
 *     rows[1] a 2.8 mm wire with 35.5 coils; rows[2..19] are not written.
 *   if (n < 0) puts(torsvit_message(n));
 *   torsvit_context_free(ctx);
 */
#ifndef TORSVIT_CONTEXT_H
#define TORSVIT_CONTEXT_H

#include "torsvit/torsvit.h"
#include "torsvit/version.h"

#if defined(_WIN32)
#if defined(TORSVIT_CTX_BUILDING)
#define TORSVIT_CTX_EXPORT __declspec(dllexport)
#else
#define TORSVIT_CTX_EXPORT __declspec(dllimport)
#endif
#else
#if defined(TORSVIT_CTX_BUILDING)
#define TORSVIT_CTX_EXPORT __attribute__((visibility("default")))
#else
#define TORSVIT_CTX_EXPORT
#endif
#endif

#ifdef __cplusplus
#define TORSVIT_CTX_API extern "C" TORSVIT_CTX_EXPORT
#else
#define TORSVIT_CTX_API extern TORSVIT_CTX_EXPORT
#endif

/* ---- Result codes ------------------------------------------------------- */

#define TORSVIT_OK 0
/* A required pointer is NULL. */
#define TORSVIT_E_ARGUMENT (-1)
/* The library ran out of memory; nothing was computed or written. */
#define TORSVIT_E_NO_MEMORY (-2)
/* An internal fault; the input was not processed (classic code 2 of
   ECTQNPROJEKT and ECTQNVERIFY). */
#define TORSVIT_E_INTERNAL (-3)
/* The tables folder given to torsvit_context_new is not a folder. */
#define TORSVIT_E_TABLES_DIR (-4)
/* No allowable stress: rGhd is 0.0001 or less (classic code 4 of
   ECTQNPROJEKT, 6 of ECTQNVERIFY). */
#define TORSVIT_E_NO_STRESS (-5)
/* Spring index above 10 (classic code 4 of ECTQNVERIFY). */
#define TORSVIT_E_INDEX_HIGH (-6)
/* Spring index below 3 (classic code 5 of ECTQNVERIFY). */
#define TORSVIT_E_INDEX_LOW (-7)
/* No stress correction factor for the index (classic code 7 of
   ECTQNVERIFY). */
#define TORSVIT_E_NO_FACTOR (-8)
/* The twist-angle test failed: the twist at the limit moment is too large
   for the number of coils (classic code 8 of ECTQNVERIFY). */
#define TORSVIT_E_TWIST (-9)
/* The user calculation found the spring inadmissible, or could not process
   the input (classic code 1 of ECTQNUSER with a valid mode). */
#define TORSVIT_E_INADMISSIBLE (-10)
/* The user calculation's mode is not TORSVIT_USER_MODE_WIRE, _PITCH or
   _COILS. */
#define TORSVIT_E_MODE (-11)
/* A save was given an empty path. */
#define TORSVIT_E_PATH (-12)
/* The parameter file could not be written; an earlier file at the path is
   left as it was. */
#define TORSVIT_E_WRITE (-13)

/* ---- Version ------------------------------------------------------------ */

/* The version of the loaded library as "MAJOR.MINOR.PATCH", e.g. "1.0.0".
   Compare it with TORSVIT_VERSION, the version the host was built against:
   a host runs with any library of the same major version and at least its
   minor version. The text is static. Any thread. */
TORSVIT_CTX_API const char* torsvit_version(void);

/* The text of a result code in English, e.g. "spring index above 10 (the
   wire is too thin for the outer diameter)" for TORSVIT_E_INDEX_HIGH;
   "success" for TORSVIT_OK and for a count (any code above 0); "unknown
   result code" for a negative code not defined above. The text is static.
   Any thread. */
TORSVIT_CTX_API const char* torsvit_message(int code);

/* ---- Contexts ----------------------------------------------------------- */

typedef struct torsvit_context torsvit_context;

/* Makes a context whose calculations read their material tables
   (spces000.DBF, the wire catalogue, and spces001.DBF to spces004.DBF, the
   strength tables) from the folder `tables`, a UTF-8 path with or without
   a trailing separator. A relative path is taken from the current
   directory once, here: a later change of directory does not move it.
   NULL or "" means the folder of the library file itself, where the
   shipped tables lie. The folder must exist when the context is made; the
   tables are read afresh in every call, so a table edited between two
   calls shows in the second, and a missing table gives a warning in the
   call that needs it (the calculation goes on as the classic one does).
   On TORSVIT_OK *out holds the new context, to be freed with
   torsvit_context_free. Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT (out is
   NULL); TORSVIT_E_TABLES_DIR (tables names no folder);
   TORSVIT_E_NO_MEMORY. On failure *out is NULL (when out is not NULL).
   Any thread. */
TORSVIT_CTX_API int torsvit_context_new(const char* tables, torsvit_context** out);

/* Frees a context and every text it gave out. NULL is allowed and does
   nothing. No call may be running on the context. */
TORSVIT_CTX_API void torsvit_context_free(torsvit_context* ctx);

/* The tables folder of the context as a UTF-8 path with its trailing
   separator ("/" on Linux, "\" on Windows), as the calls use it. Owned by
   the context, valid until it is freed. NULL when ctx is NULL. */
TORSVIT_CTX_API const char* torsvit_context_tables(const torsvit_context* ctx);

/* ---- Calculations ------------------------------------------------------- */

/* Design search: walks up the wire catalogue of the context's tables from
   the wire the task needs, and keeps up to 20 candidate springs for the
   working moments M1 < M2 (N·mm), the working angle AngleN between them
   (°) and the outer diameter D1 (mm) of *input; the strength of the wire
   comes from Klass_Spring and Typ_Spring (strength tables or fixed
   figures) or from InpTau when UseInpTau is nonzero, and the allowable
   stress is capped by rGhd. Reads the same fields of TInputRec as
   ECTQNPROJEKT (see torsvit.h).
   Returns the number n of candidates found, 0 to TORSVIT_DESIGN_ROWS, and
   writes rows[0] to rows[n-1], each byte for byte the row ECTQNPROJEKT
   gives for the same task and tables; rows[n] and beyond are not written,
   and neither is any row when n is 0 or the result is negative. rows must
   have room for TORSVIT_DESIGN_ROWS records. Codes: n >= 0;
   TORSVIT_E_ARGUMENT (a NULL pointer); TORSVIT_E_NO_STRESS (rGhd 0.0001
   or less, no trial made); TORSVIT_E_INTERNAL; TORSVIT_E_NO_MEMORY.
   Warnings: those of this call (torsvit_warning_count). Ownership: input
   and rows are the caller's and only used during the call. Threads: one
   call at a time on ctx; other contexts may run meanwhile. */
TORSVIT_CTX_API int torsvit_design(torsvit_context* ctx, const TInputRec* input, TSpringRec* rows);

/* Verification of a spring of given geometry: wire Dpr1 and outer
   diameter D1 (mm), N_Spire coils plus N_SpireX and N_SpireA, working
   moment M0 (N·mm), rGhd, E, Ro, the strength as for the design. Reads the
   same fields as ECTQNVERIFY. On TORSVIT_OK writes *row, byte for byte the
   record ECTQNVERIFY gives; on failure *row is not written. Codes:
   TORSVIT_OK; TORSVIT_E_ARGUMENT; TORSVIT_E_INDEX_HIGH; TORSVIT_E_INDEX_LOW;
   TORSVIT_E_NO_STRESS; TORSVIT_E_NO_FACTOR; TORSVIT_E_TWIST;
   TORSVIT_E_INTERNAL; TORSVIT_E_NO_MEMORY. Warnings, ownership and
   threads as for torsvit_design. */
TORSVIT_CTX_API int torsvit_verify(torsvit_context* ctx, const TInputRec* input, TSpringRec* row);

/* User calculation: completes a spring from what the designer fixed, by
   mode: TORSVIT_USER_MODE_WIRE (D1, Dpr1, N_Spire given),
   TORSVIT_USER_MODE_PITCH (D1, pitch T, Clearance, N_Spire given; the wire
   is T - Clearance) or TORSVIT_USER_MODE_COILS (D1, Dpr1, limit moment M3
   and its twist T3 given), each with M1, M2, rGhd, E, Ro and the strength
   as for the design. Reads the same fields as ECTQNUSER. On TORSVIT_OK
   writes *row, byte for byte the record ECTQNUSER gives in that mode; on
   failure *row is not written. Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT;
   TORSVIT_E_MODE (checked first: nothing is computed);
   TORSVIT_E_INADMISSIBLE; TORSVIT_E_INTERNAL; TORSVIT_E_NO_MEMORY.
   Warnings, ownership and threads as for torsvit_design. */
TORSVIT_CTX_API int torsvit_user(torsvit_context* ctx, const TInputRec* input, int mode,
                                 TSpringRec* row);

/* ---- Saving ------------------------------------------------------------- */

/* Writes *spring as the 43-line parameter file (Windows-1251, CR LF line
   ends, the general-format numbers with the user's regional decimal
   separator), the same bytes as ECTQNPSAVEUSE writes for that record, to
   `path`, a UTF-8 path (relative to the current directory when not
   absolute; a name with characters Windows-1251 lacks is fine). The file
   is written whole under a temporary name in the same folder and then put
   in place of path, so path holds either the earlier file or the whole new
   one, never a part, and no temporary file is left behind. Nothing is
   ever written beside the library. Codes: TORSVIT_OK (the whole file was
   written and closed); TORSVIT_E_ARGUMENT (a NULL pointer); TORSVIT_E_PATH (an empty path);
   TORSVIT_E_WRITE (the file could not be written, e.g. a missing folder); TORSVIT_E_NO_MEMORY.
   Warnings: none; the save clears those of the call before it. Threads:
   one call at a time on ctx. Saves of two contexts to one path at the
   same time leave one whole file or the other; on Windows one of them may
   then fail with TORSVIT_E_WRITE. */
TORSVIT_CTX_API int torsvit_save(torsvit_context* ctx, const TSpringRec* spring, const char* path);

/* ---- The engineer's verdict (EN 13906-3) --------------------------------- */

/* Beside the library's own answer, and never mixed with it: the figures
   of a spring by EN 13906-3 and the checks a designer makes before
   ordering it, worked with their own formulas (the library's index
   window, stress table and length and mass figures play no part). */

/* What a spring record does not hold. All zero (or a NULL pointer) is a
   bare spring with no legs, arbor or space given. */
typedef struct torsvit_standard_task {
  double Leg1; /* leg lengths from the body to the load point, mm; 0: none */
  double Leg2;
  double Arbor;       /* arbor diameter, mm; 0: not given, not checked */
  double BodySpace;   /* body length available, mm; 0: not given, not checked */
  double Rm;          /* tensile strength of the wire, N/mm²; 0: the "RM" of the
                         strength table the record's class, type and material
                         pick, read from the context's folder */
  int32_t ShotPeened; /* nonzero: shot-peened wire, for the fatigue check */
  int32_t Winding;    /* TORSVIT_WINDING_*; carried, no figure depends on it */
  int32_t LimitGiven; /* nonzero: the record's M3 and T3 are the designer's
                         limit moment and its angle (user mode coils) */
  int32_t Reserved;   /* 0 */
} torsvit_standard_task;

#define TORSVIT_WINDING_UNKNOWN 0
#define TORSVIT_WINDING_LEFT 1
#define TORSVIT_WINDING_RIGHT 2

#define TORSVIT_VERDICT_PASS 0        /* every check asked for ran and passed */
#define TORSVIT_VERDICT_FAIL 1        /* a check failed */
#define TORSVIT_VERDICT_NOT_CHECKED 2 /* none failed, but one asked for could not run */

#define TORSVIT_CHECK_PASS 0
#define TORSVIT_CHECK_FAIL 1
#define TORSVIT_CHECK_WARNING 2
#define TORSVIT_CHECK_NOT_CHECKED 3

/* The figures; NaN where one cannot be formed (no tensile strength, no
   fatigue data). */
typedef struct torsvit_standard_result {
  double MeanDiameter;       /* D = D1 - d, mm */
  double Index;              /* w = D/d */
  double Coils;              /* body coils used */
  double ActiveCoils;        /* with the legs' share */
  double Rate;               /* N·mm per degree */
  double StressFactor;       /* q */
  double Allowable;          /* static allowable 0.7·Rm, N/mm² */
  double LimitMoment;        /* moment at the allowable, N·mm */
  double InnerFree;          /* inner diameter unloaded, mm */
  double BodyFree;           /* body length unloaded at the record's Clearance, mm */
  double BodyCloseWound;     /* the same body close-wound, mm */
  double WireLength;         /* developed wire length, mm */
  double Mass;               /* kg */
  double FatiguePermissible; /* permissible stroke for the life, N/mm² */
  int32_t Verdict;           /* TORSVIT_VERDICT_* */
  int32_t Winding;           /* TORSVIT_WINDING_* as given */
  int32_t PointCount;        /* working points: torsvit_standard_point */
  int32_t CheckCount;        /* checks, failures first: torsvit_standard_check */
} torsvit_standard_result;

/* One working point ("M0" to "M3") with its figures. */
typedef struct torsvit_standard_point {
  const char* Name;
  double Moment;        /* N·mm */
  double Angle;         /* twist from free, ° */
  double Stress;        /* corrected bending stress, N/mm² */
  double Ratio;         /* stress over the allowable */
  double InnerDiameter; /* mm, at that twist */
  double BodyLength;    /* mm, at that twist */
} torsvit_standard_point;

/* One check: Name (e.g. "stress at M1"), Value against Limit by Relation
   ("<=", "<", ">=", "inside") in Unit, its Status (TORSVIT_CHECK_*),
   Reason (why not checked, or what a failure means), Sentence (the check
   in one line, e.g. "stress at M1 1043 N/mm² is within 1120 N/mm²"), and
   Asked (0 for a check the task does not call for, whose "not checked"
   leaves the verdict alone). Texts in UTF-8; Value NaN when not checked. */
typedef struct torsvit_standard_check {
  const char* Name;
  const char* Relation;
  const char* Unit;
  const char* Reason;
  const char* Sentence;
  double Value;
  double Limit;
  int32_t Status;
  int32_t Asked;
} torsvit_standard_check;

/* The engineer's verdict on *spring, any spring record (a design row, a
   verified or completed spring, or one the host filled in): wire Dpr1,
   outer diameter D1, N_Spire body coils, E, Ro, Clearance and ResursN of
   the record; its working moments M0, M1 and M2 where above 0.0001 (a
   moment equal to one before it is the same working point, as M1 = M0 in
   a verified record, and is not repeated), and M3 with T3 when
   task->LimitGiven (the body coils then follow from them, not from
   N_Spire). task may be NULL. On TORSVIT_OK writes *out; its
   points and checks are read with torsvit_standard_point_at and
   torsvit_standard_check_at, owned by the context until its next call.
   Codes: TORSVIT_OK; TORSVIT_E_ARGUMENT; TORSVIT_E_INTERNAL;
   TORSVIT_E_NO_MEMORY. Warnings: none (a strength table that cannot be
   read shows in the checks' reasons). Threads as for torsvit_design. */
TORSVIT_CTX_API int torsvit_standard(torsvit_context* ctx, const TSpringRec* spring,
                                     const torsvit_standard_task* task,
                                     torsvit_standard_result* out);

/* Point or check `index` (0 to PointCount or CheckCount - 1) of the last
   torsvit_standard call on ctx; NULL out of range or after another call. */
TORSVIT_CTX_API const torsvit_standard_point* torsvit_standard_point_at(const torsvit_context* ctx,
                                                                        int index);
TORSVIT_CTX_API const torsvit_standard_check* torsvit_standard_check_at(const torsvit_context* ctx,
                                                                        int index);

/* ---- Warnings of the last call ------------------------------------------ */

/* What the context's last call (calculation or save) had to tell the user:
   each table it could not open, once per call, in the order met. Nothing
   is shown or printed; the host decides what to do with them. The count
   is 0 after a call that met no trouble and for a new context; -1 when
   ctx is NULL. These four functions read what the last call left: call
   them from the thread that uses ctx, before its next call. */
TORSVIT_CTX_API int torsvit_warning_count(const torsvit_context* ctx);

/* Warning `index` (0 to count - 1) of the last call, as the classic
   library would have shown it, in UTF-8, e.g. "База SPCES001.DBF не
   доступна". NULL for an index out of range or a NULL ctx. Owned by the
   context, valid until its next call or its free. */
TORSVIT_CTX_API const char* torsvit_warning_text(const torsvit_context* ctx, int index);

/* The same warning in English, e.g. "table SPCES001.DBF is not available".
   Ownership and NULL as torsvit_warning_text. */
TORSVIT_CTX_API const char* torsvit_warning_english(const torsvit_context* ctx, int index);

/* The same warning in its original Windows-1251 bytes, NUL-terminated (the
   texts hold no NUL byte). Ownership and NULL as torsvit_warning_text. */
TORSVIT_CTX_API const char* torsvit_warning_cp1251(const torsvit_context* ctx, int index);

#endif /* TORSVIT_CONTEXT_H */
